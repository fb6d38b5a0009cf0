// The pump's gradient program: 21 steps in holding registers from 332, read and written one step per
// request by address (no register row describes them). Step 0 starts at time 0 and has no time register:
// flow and the shares A to D, 5 registers; every later step has flow, time and A to D, 6 registers.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace K2040Gradient {

inline constexpr int Steps = 21;
inline constexpr int FirstAddress = 332;

// The grid's columns; the first holds the step number.
enum TColumn
{
    gcStep,
    gcFlow,
    gcTime,
    gcA,
    gcB,
    gcC,
    gcD,
    Columns
};

// The grid's column headers: "#", "Flow", "Time", "A-%", "B-%", "C-%", "D-%".
const QStringList& Headers();

// The holding register of the step's first value, and the step's number of registers.
int StepAddress(int step);
int StepRegisters(int step);

// "GRAD-3": names a step's request in the log and selects its decoder.
QString StepField(int step);
std::optional<int> StepOf(const QString& field);

// Register counts per shown unit of a column: flow in µl/min shown as ml/min, the rest in tenths.
double Scale(int column);
// The decimals a column is shown with.
int Decimals(int column);

// What the grid shows for a step's register digits (4 per register), for the columns Flow to D; step 0
// shows time 0.
QStringList StepTexts(int step, const QString& data);

} // namespace K2040Gradient
