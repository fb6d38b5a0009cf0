// Analysis programs and sample sequences without widgets: the wash word, the syringe speed percentage,
// what "Read" of a program and "Start" of a sequence send, and how the sequence status is shown.
#pragma once

#include "autosampler/core/CommandPlan.h"

#include <QLocale>
#include <QString>
#include <QStringList>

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

// The four wash fields as typed.
struct TWashCountsText
{
    QString AfterWP;
    QString BeforeWP;
    QString AfterIP;
    QString BeforeIP;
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

// The fields of the program page as typed.
struct TProgramInput
{
    int Number = 1; // 1 to 10
    QString DepthNI;
    QString DepthNA;
    QString WaitTime;
    QString InjectionVolume;
    QString AnalysisTime;
    TWashCountsText Wash;
    QString SpeedSample;
    QString SpeedWash;
    // Registers whose fields nobody changed since they were read (the wash word counts as one, for its
    // four fields): written back as read.
    TUntouchedDigits Untouched = {};
};

// "Write" of a program: the nine registers of the working set, then the command that stores them under
// the program number. A value that is not a number or does not fit its register ends the plan there, with
// the message that says so; the store command goes out only after all nine.
TCommandPlan PlanProgramWrite(const TProgramInput& input, const QLocale& locale = QLocale());

// How the program page shows an answer of one of its number registers (depths, tenths, speeds); empty for
// any other register.
QString ProgramFieldText(const QString& field, qint64 registerValue, const QLocale& locale = QLocale());

struct TSequenceInput
{
    QString StartVial;
    QString EndVial;
    QString Injections;
    QString Program;
    // Registers of the four fields that nobody changed since they were read: written back as read.
    TUntouchedDigits Untouched = {};
};

// "Start": the program number, the three sequence values, their read-backs, then the start command.
TCommandPlan PlanSequenceStart(const TSequenceInput& input, const QLocale& locale = QLocale());
// "Write" of the sequence page: start and end vial, injections, then the sequence's program number.
TCommandPlan PlanSequenceWrite(const TSequenceInput& input, const QLocale& locale = QLocale());
// "Read" of the sequence page, in its order.
QStringList SequenceReadFields();
// One round of the sequence status poll, in its order: each current value before its total.
QStringList SequenceStatusFields();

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
