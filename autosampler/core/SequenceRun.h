// Analysis programs and sample sequences without widgets: the wash word, the syringe speed percentage,
// what "Read" of a program and "Start" of a sequence send, and how the sequence status is shown.
#pragma once

#include "autosampler/core/CommandPlan.h"

#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The four wash counts of a program, 0 to 15 each.
struct TWashCounts
{
    int AfterWP = 0;  // bits 12-15
    int BeforeWP = 0; // bits 8-11
    int AfterIP = 0;  // bits 4-7
    int BeforeIP = 0; // bits 0-3
};

std::int32_t WashWord(const TWashCounts& counts);
TWashCounts WashCounts(std::int32_t word);
// A wash field on leaving it: an integer above 15 becomes "15"; nothing when the text is not an integer.
std::optional<QString> CappedWashText(const QString& text, const QLocale& locale = QLocale());

// Syringe speed: percent of the register value 3000000 / 179.
qint64 SyringeSpeedRegister(double percent);
QString SyringeSpeedShown(qint64 registerValue, const QLocale& locale = QLocale());

// "Read" of program `number` (1 to 10): load it into the working set, then the eight reads.
TCommandPlan PlanProgramRead(int number);

struct TSequenceInput
{
    QString StartVial;
    QString EndVial;
    QString Injections;
    QString Program;
};

// "Start": the program number, the three sequence values, their read-backs, then the start command.
TCommandPlan PlanSequenceStart(const TSequenceInput& input, const QLocale& locale = QLocale());

// "IDLE", "BUSY", "ERROR" or "???".
QString ProgramStateText(std::int32_t state);

// The vial-error list: a reported vial is added unless it is 0 or the same as the last one added.
struct TVialErrorList
{
    QString Text;
    std::int32_t OldVial = 0;

    void Add(std::int32_t vial);
    void Clear() { Text.clear(); } // the last vial is still remembered
};
