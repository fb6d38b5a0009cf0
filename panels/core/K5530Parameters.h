// The degasser's parameters, in the order they are read and written.
#pragma once

#include "panels/core/ParameterTable.h"

namespace K5530Parameters {

// Every row is an integer with scale 1 and no decimals, so its shown text is the register value
// itself, followed by its unit and its default hint. The vacuum-fail time, hysteresis and vacuum
// level reuse the control names and captions of the pump's degasser rows, under other fields. The
// vacuum-fail default here is 1800 rather than 180.
inline constexpr TParameterRow Parameters[9] = {
    {"u16_OperationMode", "EOperationMode", "Operation Mode:", TValueKind::Integer, 1, 0, "", "(default: 1)"},
    {"u16_MotorSpeed_Low", "ESpeedLow", "Speed (Low):", TValueKind::Integer, 1, 0, "", "(default: 400)"},
    {"u16_MotorSpeed_Medium", "ESpeedMedium", "Speed (Medium):", TValueKind::Integer, 1, 0, "",
     "(default: 800)"},
    {"u16_MotorSpeed_High", "ESpeedHigh", "Speed (High):", TValueKind::Integer, 1, 0, "", "(default: 1200)"},
    {"u16_MotorAcc", "EAcceleration", "Acceleration:", TValueKind::Integer, 1, 0, "", "(default: 32)"},
    {"u16_VacuumFailTime", "EVacFailTime", "Vacuum-Fail Time:", TValueKind::Integer, 1, 0, " sec.",
     "(default: 1800)"},
    {"u16_Hysteresis", "EHysteresis", "Hysteresis:", TValueKind::Integer, 1, 0, " mbar", "(default: 20)"},
    {"u16_VacuumLevel", "EVacLevel", "Vacuum Level:", TValueKind::Integer, 1, 0, " mbar", "(default: 800)"},
    {"u16_SelectedSpeed", "ESelectedSpeed", "Selected Speed:", TValueKind::Integer, 1, 0, "", "(default: 1)"},
};

} // namespace K5530Parameters
