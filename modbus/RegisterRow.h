// One row of a register table, as constant data, and the same row as a register map hands it out.
#pragma once

#include "modbus/ModbusTypes.h"

#include <QString>

#include <array>
#include <string_view>

struct TModBusRegisterRow {
    std::string_view FField;
    std::uint16_t FLength; // bytes; a register is 2 bytes
    TModBusRegisterType FType;
    TModBusDataType FData;
    std::uint16_t FAddress;
    std::string_view FDescription; // UTF-8, verbatim
};

struct TModBusRegister {
    QString FField;
    std::uint16_t FLength = 0;
    TModBusRegisterType FType = mbrtInput;
    TModBusDataType FData = mbdt16Bit;
    std::uint16_t FAddress = 0;
    QString FDescription;

    int RegisterCount() const { return FLength / 2; }
};
