// The autosampler's seven motors and how its quantities are held in the controller's registers.
// Positions travel as motor steps: 91.5 steps per mm on the X and Y axes, 4027.7 on the needles and the
// syringe. Motor speeds are held as speed / 0.179, temperatures, volumes and pulse lengths in tenths.
#pragma once

#include <QString>

#include <cstdint>

// The axis code of a motor: the value a command that selects one motor carries, and the bit of the motor
// in the motor-state word of the status block.
enum TAxis : std::uint8_t
{
    axY = 0,
    axNA = 1, // air needle
    axNI = 2, // injection needle
    axX = 3,
    axVI = 4, // injection valve: 0 inject, 1 load
    axS = 5,  // syringe
    axVS = 6, // syringe valve: 0 wash, 1 needle
};
inline constexpr int AxisCount = 7;

// The motor-state word when all seven motors are idle and no other bit is set.
inline constexpr int AllMotorsIdle = 0x007F;

// "Y", "NA", "NI", "X", "VI", "S", "VS": the names of the script language and of the panel's controls.
QString AxisShortName(TAxis axis);
// The four digits a command carries for the axis ("0003" for X).
QString AxisCodeText(TAxis axis);

namespace AutosamplerUnits {

// The largest register values a typed value may become: 16-bit registers take 4 hex digits; 32-bit ones
// are read back as signed numbers, so their positive half is what a value may use.
inline constexpr qint64 MaxRegister16 = 0xFFFF;
inline constexpr qint64 MaxRegister32 = 0x7FFFFFFF;

// Steps per second of one unit of a speed register.
inline constexpr double SpeedPerRegister = 0.179;

qint64 XYSteps(double mm);
qint64 NeedleSteps(double mm);
// A needle or syringe move: the typed value is held in single precision, and so is the step count
// before it is rounded once more (60.0 mm: 241662 steps).
qint64 NeedleMoveSteps(double mm);
double XYMm(double steps);
double NeedleMm(double steps);

qint64 SpeedRegister(double stepsPerSecond);
qint64 SpeedShown(double registerValue);

} // namespace AutosamplerUnits
