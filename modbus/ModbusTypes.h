// Wire-level enumerations of the register model; the values are those stored in the register tables.
#pragma once

#include <cstdint>

enum TModBusRegisterType : std::uint8_t {
    mbrtInput = 0,   // read-only, function 04
    mbrtHolding = 1, // read with 03, written with 06 or 10
};

enum TModBusDataType : std::uint8_t {
    mbdtString = 0,
    mbdt8Bit = 1,
    mbdt16Bit = 2,
    mbdt32Bit = 3,
    mbdtBlock = 4,
};

enum TModBusAccess : std::uint8_t {
    mbaRead = 0,
    mbaWrite = 1,
};

// Bit values of the common DeviceClass register.
enum TModBusDeviceClass : std::uint16_t {
    dcPump = 1,
    cdAutosampler = 2,
    dcFractionCollector = 4,
    dcColumnOven = 8,
    dcReactor = 16,
    dcDetector = 32,
    dcValve = 64,
    dcSuppressor = 128,
    dcDegasser = 256,
};

// Which side a frame comes from.
enum TTokenType : std::uint8_t {
    ttRx = 0, // an answer received from the instrument
    ttTx = 1, // a request this program sent
};

const char* RegisterTypeName(TModBusRegisterType type);
const char* DataTypeName(TModBusDataType type);
