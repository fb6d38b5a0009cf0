#include "autosampler/core/SequenceRun.h"

#include "autosampler/core/TypedValues.h"
#include "util/NumberFormat.h"
#include "util/StrUtils.h"

namespace {

constexpr double FullSyringeSpeed = 3000000.0 / 179.0;

const std::array<const char*, 8> ProgramReads{
    "u32_Depth_NI",
    "u32_Depth_NA",
    "u16_WaitTime",
    "u16_InjectionVolume",
    "u16_AnalysisTime",
    "u16_WashProgram",
    "u16_Syringe_Speed_Sample",
    "u16_Syringe_Speed_Wash",
};

TTypedField IntegerField(const char* caption, bool wide)
{
    TTypedField field{QString::fromLatin1(caption), QString(), TConversion::Plain, true, 0, wide};
    return field;
}

bool Write(TCommandPlan& plan, const char* field, const QString& text, const TTypedField& typed, int digits,
           const QLocale& locale)
{
    const TTypedValue value = ConvertTyped(text, typed, locale);
    if (!value) {
        plan.Refusal =
            value.TypingError ? value.Refusal : value.Refusal + QLatin1Char(' ') + WhatWasSent(plan.Writes());
        return false;
    }
    plan.Write(QString::fromLatin1(field), Dec2Hex(static_cast<std::int32_t>(value.Value), digits));
    return true;
}

} // namespace

std::int32_t WashWord(const TWashCounts& counts)
{
    return (counts.AfterWP & 0xF) * 4096 + (counts.BeforeWP & 0xF) * 256 + (counts.AfterIP & 0xF) * 16 +
           (counts.BeforeIP & 0xF);
}

TWashCounts WashCounts(std::int32_t word)
{
    return {(word >> 12) & 0xF, (word >> 8) & 0xF, (word >> 4) & 0xF, word & 0xF};
}

std::optional<QString> CappedWashText(const QString& text, const QLocale& locale)
{
    const std::optional<qint64> value = ParseInteger(text, locale);
    if (!value)
        return std::nullopt;
    return *value > 15 ? QStringLiteral("15") : text;
}

qint64 SyringeSpeedRegister(double percent)
{
    return RoundHalfEven(percent * FullSyringeSpeed / 100.0);
}

QString SyringeSpeedShown(qint64 registerValue, const QLocale& locale)
{
    return FormatFixed(double(registerValue) / FullSyringeSpeed * 100.0, 4, 1, locale);
}

TCommandPlan PlanProgramRead(int number)
{
    TCommandPlan plan;
    plan.Write(QStringLiteral("K7180CmdsUser_LoadProgram"), Dec2Hex(number, 4));
    for (const char* field : ProgramReads)
        plan.Read(QString::fromLatin1(field));
    return plan;
}

TCommandPlan PlanSequenceStart(const TSequenceInput& input, const QLocale& locale)
{
    TCommandPlan plan;
    const bool written =
        Write(plan, "u32_ProgNumber", input.Program, IntegerField("Analysis Program-#:", true), 8, locale) &&
        Write(plan, "u16_Vial_Start", input.StartVial, IntegerField("Start Vial:", false), 4, locale) &&
        Write(plan, "u16_Vial_End", input.EndVial, IntegerField("End Vial", false), 4, locale) &&
        Write(plan, "u16_Injections", input.Injections, IntegerField("# of Injections:", false), 4, locale);
    if (!written)
        return plan;
    for (const char* field : {"u16_Vial_Start", "u16_Vial_End", "u16_Injections"})
        plan.Read(QString::fromLatin1(field));
    plan.Write(QStringLiteral("K7180CmdsUser_StartProgram"), QStringLiteral("0000"));
    return plan;
}

QString ProgramStateText(std::int32_t state)
{
    switch (state) {
    case 0:
        return QStringLiteral("IDLE");
    case 1:
        return QStringLiteral("BUSY");
    case 3:
        return QStringLiteral("ERROR");
    default:
        return QStringLiteral("???");
    }
}

void TVialErrorList::Add(std::int32_t vial)
{
    if (vial <= 0 || vial == OldVial)
        return;
    OldVial = vial;
    Text += QString::number(vial) + QLatin1Char(' ');
}
