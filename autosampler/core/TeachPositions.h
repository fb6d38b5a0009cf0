// The fixed positions a technician teaches (rack start and end vials, reagent rack, wash and injection
// port, needle service station): which registers hold each, what the teach dialog's buttons send, and
// how an answer is shown. The dialog only binds these to its edits.
#pragma once

#include "autosampler/core/CommandPlan.h"
#include "autosampler/core/VialMapLayout.h"

#include <QLocale>
#include <QString>

#include <optional>

struct TTeachRegisters
{
    const char* X;
    const char* Y;
    const char* DepthNI; // injection needle
    const char* DepthNA; // air needle
};

// The registers of a position; nothing for a value outside the nine types.
std::optional<TTeachRegisters> TeachRegisters(int posType);

// The dialog's four edits.
enum class TTeachEdit : std::uint8_t
{
    PosX,
    PosY,
    DepthNI,
    DepthNA,
};

// The typed texts of the four edits, and the registers whose edits nobody changed since they were read:
// a position or depth "Write" sends those back as read. Moves always take the typed texts.
struct TTeachInput
{
    QString PosX;
    QString PosY;
    QString DepthNI;
    QString DepthNA;
    TUntouchedDigits Untouched = {};
};

TCommandPlan PlanTeachPositionRead(int posType);
TCommandPlan PlanTeachDepthRead(int posType);
TCommandPlan PlanTeachPositionWrite(int posType, const TTeachInput& input, const QLocale& locale = QLocale());
TCommandPlan PlanTeachDepthWrite(int posType, const TTeachInput& input, const QLocale& locale = QLocale());
TCommandPlan PlanTeachXYMove(const TTeachInput& input, const QLocale& locale = QLocale());
TCommandPlan PlanTeachXYHome();
// `airNeedle`: the air needle with its depth edit, else the injection needle.
TCommandPlan PlanTeachNeedleMove(bool airNeedle, const TTeachInput& input, const QLocale& locale = QLocale());
TCommandPlan PlanTeachNeedleHome(bool airNeedle);

// The edit an answer goes to, chosen by the last character of the register name (X, Y, I, A).
std::optional<TTeachEdit> TeachEditOf(const QString& field);
// The shown text of a register value for that edit: "100.0".
QString TeachShown(TTeachEdit edit, qint64 registerValue, const QLocale& locale = QLocale());
