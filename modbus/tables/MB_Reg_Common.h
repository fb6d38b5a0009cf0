// Identity, status and owner-command registers that every instrument but the degasser carries.
#pragma once

#include "modbus/RegisterRow.h"

// clang-format off
// Field, Length, Type, Data, Address, Description

inline constexpr std::array<TModBusRegisterRow, 8> OrvanDeviceData{{
    {"ManufacturerDeviceID",  20, mbrtHolding, mbdtString,    0, "Manufacturer´s Device ID string"},
    {"ManufacturerID",        20, mbrtHolding, mbdtString,   10, "Manufacturer ID string"},
    {"OEMDeviceID",           20, mbrtHolding, mbdtString,   20, "OEM´s Device ID string"},
    {"OEMID",                 20, mbrtHolding, mbdtString,   30, "OEM´s ID string"},
    {"Serial",                 8, mbrtHolding, mbdtString,   40, "Device´s Serial Number string"},
    {"DeviceClass",            2, mbrtHolding, mbdt16Bit,    44, "Device class information"},
    {"Version",                2, mbrtHolding, mbdt16Bit,    45, "Device firmware version"},
    {"Options",                2, mbrtHolding, mbdt16Bit,    46, "Device installed options"},
}};

// Input registers, read with function 04 and never written; this address space is separate from
// the holding registers, so address 0 here does not clash with the identity string at holding
// address 0. Lengths are bytes: the runtime counter spans 0-1, the sub codes 2-9, the base codes
// 10-17, the count 18, and the 50-byte error string 25 registers from 19 through 43, leaving
// DeviceState at 44. Reading the runtime counter gives eight digits, which ReadTokenize with
// Is32Bit reorders high word first.
inline constexpr std::array<TModBusRegisterRow, 20> CommonStatusData{{
    {"DeviceRuntimeCounter",      4, mbrtInput,   mbdt32Bit,     0, "Device total runtime [s]"},
    {"DeviceErrorCodeSW_Sub1",    2, mbrtInput,   mbdt16Bit,     2, "Device sub-error code #1"},
    {"DeviceErrorCodeSW_Sub2",    2, mbrtInput,   mbdt16Bit,     3, "Device sub-error code #2"},
    {"DeviceErrorCodeSW_Sub3",    2, mbrtInput,   mbdt16Bit,     4, "Device sub-error code #3"},
    {"DeviceErrorCodeSW_Sub4",    2, mbrtInput,   mbdt16Bit,     5, "Device sub-error code #4"},
    {"DeviceErrorCodeSW_Sub5",    2, mbrtInput,   mbdt16Bit,     6, "Device sub-error code #5"},
    {"DeviceErrorCodeSW_Sub6",    2, mbrtInput,   mbdt16Bit,     7, "Device sub-error code #6"},
    {"DeviceErrorCodeSW_Sub7",    2, mbrtInput,   mbdt16Bit,     8, "Device sub-error code #7"},
    {"DeviceErrorCodeSW_Sub8",    2, mbrtInput,   mbdt16Bit,     9, "Device sub-error code #8"},
    {"DeviceErrorCodeSW_Base1",   2, mbrtInput,   mbdt16Bit,    10, "Device base-error code #1"},
    {"DeviceErrorCodeSW_Base2",   2, mbrtInput,   mbdt16Bit,    11, "Device base-error code #2"},
    {"DeviceErrorCodeSW_Base3",   2, mbrtInput,   mbdt16Bit,    12, "Device base-error code #3"},
    {"DeviceErrorCodeSW_Base4",   2, mbrtInput,   mbdt16Bit,    13, "Device base-error code #4"},
    {"DeviceErrorCodeSW_Base5",   2, mbrtInput,   mbdt16Bit,    14, "Device base-error code #5"},
    {"DeviceErrorCodeSW_Base6",   2, mbrtInput,   mbdt16Bit,    15, "Device base-error code #6"},
    {"DeviceErrorCodeSW_Base7",   2, mbrtInput,   mbdt16Bit,    16, "Device base-error code #7"},
    {"DeviceErrorCodeSW_Base8",   2, mbrtInput,   mbdt16Bit,    17, "Device base-error code #8"},
    {"DeviceErrorCntSW",          2, mbrtInput,   mbdt16Bit,    18, "Device error count"},
    {"DeviceErrorStringSW",      50, mbrtInput,   mbdtString,   19, "Device error string"},
    {"DeviceState",               2, mbrtInput,   mbdt16Bit,    44, "Device current state"},
}};

// One 16-bit holding register, so a write goes out as a single-register write (function 06)
// carrying exactly four hex digits.
inline constexpr std::array<TModBusRegisterRow, 1> CommonRegisters{{
    {"DeviceActiveInterface",   2, mbrtHolding, mbdt16Bit,    50, "Device active interface"},
}};

inline constexpr std::array<TModBusRegisterRow, 7> CommonOwnerCommands{{
    {"CommonCmdsOwner_OrvanDeviceDataLoaded",       2, mbrtHolding, mbdt16Bit,   100, "Load Orvan Device parameters from FRAM to register bank"},
    {"CommonCmdsOwner_OrvanDeviceDataSave",         2, mbrtHolding, mbdt16Bit,   101, "store orvan device data to FRAM memory"},
    {"CommonCmdsOwner_ModbusSetSlaveAddress",       2, mbrtHolding, mbdt16Bit,   102, "set/overwrite the current modbus slave address"},
    {"CommonCmdsOwner_DeviceRunTimeCounterReset",   2, mbrtHolding, mbdt16Bit,   103, "resets device run time counter"},
    {"CommonCmdsOwner_ErrorCodeSW_ClearCurr",       2, mbrtHolding, mbdt16Bit,   104, "clears current software error pair (base and sub error) and error string from register bank"},
    {"CommonCmdsOwner_ErrorCodeSW_ClearAll",        2, mbrtHolding, mbdt16Bit,   105, "clears all base errors, sub errors and error strings from device status register bank"},
    {"CommonCmdsOwner_Enable_Write",                2, mbrtHolding, mbdt16Bit,   106, "Enable data write of device parameters"},
}};
// clang-format on
