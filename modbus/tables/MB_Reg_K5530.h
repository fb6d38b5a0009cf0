// Vacuum degasser registers: its own identity block, no common tables.
#pragma once

#include "modbus/RegisterRow.h"

// clang-format off
// Field, Length, Type, Data, Address, Description

inline constexpr std::array<TModBusRegisterRow, 7> K5530_DeviceData_Reg{{
    {"ManufacturerDeviceID",  20, mbrtHolding, mbdtString,   50, "Manufacturer´s Device ID string"},
    {"ManufacturerID",        20, mbrtHolding, mbdtString,   60, "Manufacturer ID string"},
    {"OEMDeviceID",           20, mbrtHolding, mbdtString,   70, "OEM´s Device ID string"},
    {"OEMID",                 20, mbrtHolding, mbdtString,   80, "OEM´s ID string"},
    {"Serial",                 8, mbrtHolding, mbdtString,   90, "Device´s Serial Number string"},
    {"DeviceClass",            2, mbrtHolding, mbdt16Bit,    94, "Device class information"},
    {"Version",                2, mbrtHolding, mbdt16Bit,    95, "Device firmware version"},
}};

// Nine 16-bit holding registers at consecutive addresses, 200 to 208, one address per row, so the
// table covers a single span of nine addresses with no gaps. The three motor-speed rows share one
// description and differ only by field name.
inline constexpr std::array<TModBusRegisterRow, 9> K5530_DeviceParam_Reg{{
    {"u16_OperationMode",       2, mbrtHolding, mbdt16Bit,   200, "Operation Mode"},
    {"u16_MotorSpeed_Low",      2, mbrtHolding, mbdt16Bit,   201, "Vacuum pump motor speed"},
    {"u16_MotorSpeed_Medium",   2, mbrtHolding, mbdt16Bit,   202, "Vacuum pump motor speed"},
    {"u16_MotorSpeed_High",     2, mbrtHolding, mbdt16Bit,   203, "Vacuum pump motor speed"},
    {"u16_MotorAcc",            2, mbrtHolding, mbdt16Bit,   204, "Vacuum pump motor acceleration"},
    {"u16_VacuumFailTime",      2, mbrtHolding, mbdt16Bit,   205, "Vacuum buildup timeout"},
    {"u16_Hysteresis",          2, mbrtHolding, mbdt16Bit,   206, "Hysteresis [mbar]"},
    {"u16_VacuumLevel",         2, mbrtHolding, mbdt16Bit,   207, "Vacuum level [mbar]"},
    {"u16_SelectedSpeed",       2, mbrtHolding, mbdt16Bit,   208, "Vacuum level [mbar]"},
}};

// Input registers. The 32-bit rows at 0, 2 and 4 start two addresses apart, which is one pair of
// 16-bit registers each. The 16-bit state row follows at 6, and the vacuum reading sits alone at
// 107, so the table does not cover one contiguous range.
inline constexpr std::array<TModBusRegisterRow, 6> K5530_Status_Reg{{
    {"u32_Device_ErrorBase",               2, mbrtInput,   mbdt32Bit,     0, "Base error code"},
    {"u32_Device_ErrorSub",                4, mbrtInput,   mbdt32Bit,     2, "Sub error code"},
    {"u32_Device_ErrorSub",                4, mbrtInput,   mbdt32Bit,     2, "Sub error code"},
    {"u32_Device_TotalRunTimeInSeconds",   4, mbrtInput,   mbdt32Bit,     4, "Total runtime"},
    {"u16_Device_State",                   2, mbrtInput,   mbdt16Bit,     6, "Current instrument state"},
    {"u16_Vacuum",                         2, mbrtInput,   mbdt16Bit,   107, "Current vacuum level"},
}};

// A single command row at holding register 151. K6040_UserCmds_Reg uses the same address and
// description for its save command, so saving is at 151 on both device types.
inline constexpr std::array<TModBusRegisterRow, 1> K5530_OwnerCmds_Reg{{
    {"CMD_Params_Orvan_Save",   2, mbrtHolding, mbdt16Bit,   151, "Save instrument information parameters"},
}};
// clang-format on
