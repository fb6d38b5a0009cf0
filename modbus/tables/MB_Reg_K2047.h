// HPLC pump map (K 2040 / 2045 addresses). See MB_Reg_K2040.h for why the names cross.
#pragma once

#include "modbus/RegisterRow.h"

// clang-format off
// Field, Length, Type, Data, Address, Description

inline constexpr std::array<TModBusRegisterRow, 7> K2040_DeviceData_Reg{{
    {"ManufacturerDeviceID",  20, mbrtHolding, mbdtString,   50, "Manufacturer´s Device ID string"},
    {"ManufacturerID",        20, mbrtHolding, mbdtString,   60, "Manufacturer ID string"},
    {"OEMDeviceID",           20, mbrtHolding, mbdtString,   70, "OEM´s Device ID string"},
    {"OEMID",                 20, mbrtHolding, mbdtString,   80, "OEM´s ID string"},
    {"Serial",                 8, mbrtHolding, mbdtString,   90, "Device´s Serial Number string"},
    {"DeviceClass",            2, mbrtHolding, mbdt16Bit,    94, "Device class information"},
    {"Version",                2, mbrtHolding, mbdt16Bit,    95, "Device firmware version"},
}};

// Device parameters are single 16-bit holding registers at 200 to 213; 206 and 209 have no row, so
// no name reaches them through SelectField. A write sends four hex digits in the unit the
// description gives: a maximum pressure of 400 bar in 0.1 bar steps is 4000, sent as "0FA0" to
// address 201 (0x00C9).
inline constexpr std::array<TModBusRegisterRow, 12> K2040_DeviceParams_Reg{{
    {"Pump_Min_Pressure",            2, mbrtHolding, mbdt16Bit,   200, "Pump minimum pressure threshold in 0.1 bar"},
    {"Pump_Max_Pressure",            2, mbrtHolding, mbdt16Bit,   201, "Pump maximum pressure threshold in 0.1 bar"},
    {"Pump_Max_Pressure_Purge",      2, mbrtHolding, mbdt16Bit,   202, "Pump maximum purge pressure threshold in 0.1 bar"},
    {"Pump_Unit",                    2, mbrtHolding, mbdt16Bit,   203, "Pump pressure unit"},
    {"Pump_Compressibility",         2, mbrtHolding, mbdt16Bit,   204, "Pump eluent compressibility factor"},
    {"Pump_Runtime",                 2, mbrtHolding, mbdt16Bit,   205, "Pump total runtime in seconds"},
    {"Pump_Start_Ramp",              2, mbrtHolding, mbdt16Bit,   207, "Pump flow start ramp"},
    {"Pump_Stop_Ramp",               2, mbrtHolding, mbdt16Bit,   208, "Pump flow stop ramp"},
    {"Pump_Head_Installed",          2, mbrtHolding, mbdt16Bit,   210, "Pump head installed"},
    {"Pump_Head_Constant",           2, mbrtHolding, mbdt16Bit,   211, "Pump head constant"},
    {"Pump_Pressure_Compensation",   2, mbrtHolding, mbdt16Bit,   212, "Pump pressure compensation factor"},
    {"Pump_Pressure_Zero",           2, mbrtHolding, mbdt16Bit,   213, "Pump pressure sensor 0-offset"},
}};

// Pump_Valve_D_Correction and Pump_Degaser_Enabled both carry address 227, and Pump_Valve_Purge
// and Pump_Degaser_Mode both carry 228. Each name still finds its own row, so a write through
// either name of a pair goes to the same register. Every row is a holding register with function
// 06 writes; the addresses run from 219 to 237 with gaps at 230, 231, 235 and 236.
inline constexpr std::array<TModBusRegisterRow, 17> K2040_RunParams_Reg{{
    {"Pump_Valve_A",                    2, mbrtHolding, mbdt16Bit,   219, "Mixing Valve A %"},
    {"Pump_Valve_B",                    2, mbrtHolding, mbdt16Bit,   220, "Mixing Valve B %"},
    {"Pump_Valve_C",                    2, mbrtHolding, mbdt16Bit,   221, "Mixing Valve C %"},
    {"Pump_Valve_D",                    2, mbrtHolding, mbdt16Bit,   222, "Mixing Valve D %"},
    {"Pump_Flow",                       2, mbrtHolding, mbdt16Bit,   223, "Flow rate in µl"},
    {"Pump_Valve_A_Correction",         2, mbrtHolding, mbdt16Bit,   224, "Mixing Valve A correction factor"},
    {"Pump_Valve_B_Correction",         2, mbrtHolding, mbdt16Bit,   225, "Mixing Valve B correction factor"},
    {"Pump_Valve_C_Correction",         2, mbrtHolding, mbdt16Bit,   226, "Mixing Valve C correction factor"},
    {"Pump_Valve_D_Correction",         2, mbrtHolding, mbdt16Bit,   227, "Mixing Valve D correction factor"},
    {"Pump_Valve_Purge",                2, mbrtHolding, mbdt16Bit,   228, "Mixing Valve D correction factor"},
    {"Pump_Degaser_Enabled",            2, mbrtHolding, mbdt16Bit,   227, "Enable/Dsiable Degaser"},
    {"Pump_Degaser_Mode",               2, mbrtHolding, mbdt16Bit,   228, "Degaser Mode"},
    {"Pump_Degaser_Speed",              2, mbrtHolding, mbdt16Bit,   229, "Degaser Mode"},
    {"Pump_Degaser_VacuumLevel",        2, mbrtHolding, mbdt16Bit,   232, "Degaser Level"},
    {"Pump_Degaser_VacuumTime",         2, mbrtHolding, mbdt16Bit,   233, "Degaser Time"},
    {"Pump_Degaser_VacuumHysteresis",   2, mbrtHolding, mbdt16Bit,   234, "Degaser Mode"},
    {"Pump_MixCycle_Factor",            2, mbrtHolding, mbdt16Bit,   237, "Degaser Mode"},
}};

// Input registers only: BuildRequest refuses any write to them, and a read uses function 04 for
// one register per name. Pump_State and Pump_Status_Motor_Speed share address 100, so reading
// either returns the same value. Pump_Status_A to Pump_Status_D sit at consecutive addresses 117
// to 120, so they can also be read as one block of four registers with BuildReadFrame.
inline constexpr std::array<TModBusRegisterRow, 9> K2040_Status_Reg{{
    {"Pump_State",                2, mbrtInput,   mbdt16Bit,   100, "Pump Device state"},
    {"Pump_Status_Flow",          2, mbrtInput,   mbdt16Bit,   101, "Pump flow status"},
    {"Pump_Status_Pressure",      2, mbrtInput,   mbdt16Bit,   102, "Pump pressure"},
    {"Pump_Status_Motor_Speed",   2, mbrtInput,   mbdt16Bit,   100, "Pump Device state"},
    {"Pump_Status_A",             2, mbrtInput,   mbdt16Bit,   117, "Pump Gradient-A"},
    {"Pump_Status_B",             2, mbrtInput,   mbdt16Bit,   118, "Pump Gradient-B"},
    {"Pump_Status_C",             2, mbrtInput,   mbdt16Bit,   119, "Pump Gradient-C"},
    {"Pump_Status_D",             2, mbrtInput,   mbdt16Bit,   120, "Pump Gradient-D"},
    {"Vacuum_Level",              2, mbrtInput,   mbdt16Bit,   124, "Current Vacuum Level"},
}};

inline constexpr std::array<TModBusRegisterRow, 5> K2040_UserCmds_Reg{{
    {"CMD_Load_Default",    2, mbrtHolding, mbdt16Bit,   250, "Load Default"},
    {"CMD_Params_Save",     2, mbrtHolding, mbdt16Bit,   251, "Load Default"},
    {"CMD_Reset_Runtime",   2, mbrtHolding, mbdt16Bit,   253, "Load Default"},
    {"CMD_Pump_Start",      2, mbrtHolding, mbdt16Bit,   300, "Pump Start"},
    {"CMD_Pump_Stop",       2, mbrtHolding, mbdt16Bit,   301, "Pump Start"},
}};
// clang-format on
