// How physical quantities are held in the instruments' registers.
// Registers carry integers, so every quantity has a fixed scale factor; a typed value is multiplied by
// its factor and rounded half to even (RoundHalfEven), a register value is divided by it for showing.
#pragma once

namespace Units {

// Pump flow is held in µl/min; the panels show ml/min.
inline constexpr double FlowPerMlMin = 1000.0;
// Percentages (gradient compositions, corrections) are held in tenths of a percent.
inline constexpr double TenthsPerUnit = 10.0;
// Firmware versions are held as version × 100 (123 is 1.23).
inline constexpr double VersionScale = 100.0;
// Autosampler X and Y axes: 91.5 motor steps per millimetre.
inline constexpr double StepsPerMmXY = 91.5;
// Autosampler injection and air needles: 4027.7 motor steps per millimetre.
inline constexpr double StepsPerMmNeedle = 4027.7;
// A calibration plot's x axis runs in minutes of the millisecond tick count.
inline constexpr double MsPerMinute = 60000.0;

} // namespace Units
