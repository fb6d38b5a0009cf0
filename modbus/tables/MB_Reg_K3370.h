// Column oven registers.
#pragma once

#include "modbus/RegisterRow.h"

// clang-format off
// Field, Length, Type, Data, Address, Description

inline constexpr std::array<TModBusRegisterRow, 3> K3370_DeviceParams_Reg{{
    {"u16_GasSensorAlarmThresholdPPM",       2, mbrtHolding, mbdt16Bit,   520, "Gas-Sensor Threshold [ppm]"},
    {"u16_GasSensorCalibrationResistance",   2, mbrtHolding, mbdt16Bit,   521, "Gas-Sensor Calibration Resistance [Ohm]"},
    {"u16_GasSensorAlarmEnabled",            2, mbrtHolding, mbdt16Bit,   522, "Gas-Sensor Enabled"},
}};

// Holds this device's one input row, at address 200, apart from the holding rows at 520–522 above.
// Its length and data columns give 2 and 16-bit, whatever the u32 prefix on its field name says.
inline constexpr std::array<TModBusRegisterRow, 1> K3370_StatusIntern_Reg{{
    {"u32_GasSensorCurrentResistance",   2, mbrtInput,   mbdt16Bit,   200, "Gas-Sensor Resistance [Ohm]"},
}};
// clang-format on
