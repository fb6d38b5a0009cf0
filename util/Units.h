// How physical quantities are held in the instruments' registers.
// Registers carry integers, so every quantity has a fixed scale factor: the register holds the shown
// value times its factor. A typed value becomes a register value with ToRegister (multiplied, then
// rounded half to even), a register value becomes a shown value with FromRegister (divided).
#pragma once

#include "util/NumberFormat.h"

namespace Units {

// Pump flow is held in µl/min; the panels show ml/min.
inline constexpr double FlowPerMlMin = 1000.0;
// The pump's head constant, pressure compensation, compressibility and mixing-cycle factor are held in
// thousandths.
inline constexpr double ThousandthsPerUnit = 1000.0;
// Percentages (gradient compositions, corrections), gradient times and pressures are held in tenths.
inline constexpr double TenthsPerUnit = 10.0;
// Firmware versions are held as version × 100 (123 is 1.23).
inline constexpr double VersionScale = 100.0;
// Autosampler X and Y axes: 91.5 motor steps per millimetre.
inline constexpr double StepsPerMmXY = 91.5;
// Autosampler injection and air needles: 4027.7 motor steps per millimetre.
inline constexpr double StepsPerMmNeedle = 4027.7;
// A calibration plot's x axis runs in minutes of the millisecond tick count.
inline constexpr double MsPerMinute = 60000.0;

// The register value of a shown value held with `perUnit` register counts per unit.
inline qint64 ToRegister(double shown, double perUnit)
{
    return RoundHalfEven(shown * perUnit);
}

// The shown value of a register value held with `perUnit` register counts per unit.
inline constexpr double FromRegister(double raw, double perUnit)
{
    return raw / perUnit;
}

} // namespace Units
