/*
 * Turns the typed fields of the program and sequence pages into command plans of register writes
 * and reads, and turns register values back into page text. Each field either goes through a typed
 * write or, when it is listed as untouched, is written back with its read digits. The builders
 * chain these writes and stop at the first one that fails, returning the plan as it stands. The
 * store and start commands therefore go out only after every earlier write succeeded. The wash
 * word and the syringe speed have their own conversions here, shared by writing and showing.
 */
#include "autosampler/core/SequenceRun.h"

#include "autosampler/core/TypedValues.h"
#include "util/NumberFormat.h"
#include "util/StrUtils.h"

#include <cmath>

namespace {

// Register value at 100 % speed, about 16759.78, so 100 % rounds to register 16760.
constexpr double FullSyringeSpeed = 3000000.0 / 179.0;

// The eight registers read after the load command of PlanProgramRead, in the order they are read.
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

// An integer field with no unit, no conversion and no decimals; `wide` is passed as true only for
// the u32 registers below.
TTypedField IntegerField(const char* caption, bool wide)
{
    TTypedField field{QString::fromLatin1(caption), QString(), TConversion::Plain, true, 0, wide};
    return field;
}

// Passes `field` on with its register width in hex digits. With the default empty `untouched`, the
// text is always parsed and never replaced by read digits.
bool Write(TCommandPlan& plan, const char* field, const QString& text, const TTypedField& typed, int digits,
           const QLocale& locale, const TUntouchedDigits& untouched = {})
{
    return WriteTypedOrRead(plan, QString::fromLatin1(field), text, typed, digits, untouched, locale);
}

// Eleven registers that SequenceStatusFields returns in exactly this order.
const char* const SequenceStatusReads[] = {
    "u16_ProgramState",        "u16_CurrentVial",        "u16_CurrentInjection", "u16_CurrentWashCycle",
    "u16_CurrentAnalysisTime", "u16_Temperature",        "u16_SetTemp",          "u16_AP_AnalysisTime",
    "u16_AP_RackTemperature",  "u16_AP_InjectionVolume", "u16_VialError",
};

QStringList Fields(std::initializer_list<const char*> names)
{
    QStringList fields;
    for (const char* name : names)
        fields << QString::fromLatin1(name);
    return fields;
}

// A decimal field with one decimal place, shown with `unit` and converted to its register value by
// `conversion`.
TTypedField NumberField(const char* caption, const char* unit, TConversion conversion, bool wide)
{
    return {QString::fromUtf8(caption), QString::fromUtf8(unit), conversion, false, 1, wide};
}

// Builds the refusal text. For the first wash field with text " 20", it gives the FieldCaption of
// the caption in quotes, then "20 x is out of range (0 to 15 x).". The text is trimmed and the
// unit repeats after the upper bound.
QString OutOfRange(const char* caption, const QString& text, const QString& unit, const QString& low,
                   const QString& high)
{
    return QStringLiteral("\"%1\": %2%3 is out of range (%4 to %5%3).")
        .arg(FieldCaption(QString::fromUtf8(caption)), text.trimmed(), unit, low, high);
}

// A wash count: an integer from 0 to 15, as the word has four bits for it.
std::optional<int> WashCount(TCommandPlan& plan, const char* caption, const QString& text,
                             const QLocale& locale)
{
    // A text that is not an integer and one outside 0 to 15 are refused with different flags, and
    // both return nullopt so the caller stops.
    const std::optional<qint64> value = ParseInteger(text, locale);
    if (!value) {
        RefusePlan(plan, NotAnIntegerMessage(text), true);
        return std::nullopt;
    }
    if (*value < 0 || *value > 15) {
        RefusePlan(plan,
                   OutOfRange(caption, text, QStringLiteral(" x"), QStringLiteral("0"), QStringLiteral("15")),
                   false);
        return std::nullopt;
    }
    return int(*value);
}

bool WriteSpeed(TCommandPlan& plan, const char* field, const char* caption, const QString& text,
                const QLocale& locale, const TUntouchedDigits& untouched)
{
    // An untouched speed is written back with its read digits, neither parsed nor range-checked.
    if (const auto read = untouched.constFind(QString::fromLatin1(field)); read != untouched.constEnd()) {
        plan.Write(QString::fromLatin1(field), *read);
        return true;
    }
    const std::optional<double> percent = ParseFloat(text, locale);
    if (!percent) {
        RefusePlan(plan, NotAFloatMessage(text), true);
        return false;
    }
    constexpr qint64 max = 0xFFFF;
    // The percent bounds are tested before the register range. 391 % gives register 65531 and
    // fits, while 392 % gives about 65698 and exceeds 0xFFFF.
    const bool fits = *percent > -1.0 && *percent < 1000.0 && SyringeSpeedRegister(*percent) >= 0 &&
                      SyringeSpeedRegister(*percent) <= max;
    if (!fits) {
        // Rounded down, so that the largest value named still fits.
        const double highest = std::floor(double(max) / FullSyringeSpeed * 1000.0) / 10.0;
        RefusePlan(plan,
                   OutOfRange(caption, text, QStringLiteral(" %"), FormatFixed(0, 4, 1, locale),
                              FormatFixed(highest, 4, 1, locale)),
                   false);
        return false;
    }
    // The rounded register goes out in four hex digits; 100 % writes the digits of 16760.
    plan.Write(QString::fromLatin1(field),
               Dec2Hex(static_cast<std::int32_t>(SyringeSpeedRegister(*percent)), 4));
    return true;
}

bool WriteWash(TCommandPlan& plan, const TWashCountsText& wash, const QLocale& locale)
{
    TWashCounts counts;
    // Captions and targets run in bit order from high to low. The first count that fails ends the
    // loop before the wash word is written, so no partial word goes out.
    const std::pair<const char*, std::pair<const QString*, int*>> washes[] = {
        {"Wash After Injection (WP):", {&wash.AfterWP, &counts.AfterWP}},
        {"Wash Before Injection (WP):", {&wash.BeforeWP, &counts.BeforeWP}},
        {"Wash After Injection (IP):", {&wash.AfterIP, &counts.AfterIP}},
        {"Wash Before Injection (IP):", {&wash.BeforeIP, &counts.BeforeIP}},
    };
    for (const auto& [caption, field] : washes) {
        const std::optional<int> count = WashCount(plan, caption, *field.first, locale);
        if (!count)
            return false;
        *field.second = *count;
    }
    plan.Write(QStringLiteral("u16_WashProgram"), Dec2Hex(WashWord(counts), 4));
    return true;
}

} // namespace

std::int32_t WashWord(const TWashCounts& counts)
{
    // Each count fills one hex digit: counts 2, 1, 3, 0 give 8192 + 256 + 48 = 8496, hex 2130.
    // Counts are masked to four bits, so 17 would be stored as 1.
    return (counts.AfterWP & 0xF) * 4096 + (counts.BeforeWP & 0xF) * 256 + (counts.AfterIP & 0xF) * 16 +
           (counts.BeforeIP & 0xF);
}

TWashCounts WashCounts(std::int32_t word)
{
    // Inverse of WashWord: hex 2130 gives 2, 1, 3, 0, and bits above 15 are ignored.
    return {(word >> 12) & 0xF, (word >> 8) & 0xF, (word >> 4) & 0xF, word & 0xF};
}

std::optional<QString> CappedWashText(const QString& text, const QLocale& locale)
{
    const std::optional<qint64> value = ParseInteger(text, locale);
    if (!value)
        return std::nullopt;
    // Only the upper bound is applied: "20" becomes "15", while "-3" or "7" come back as typed.
    return *value > 15 ? QStringLiteral("15") : text;
}

qint64 SyringeSpeedRegister(double percent)
{
    // Rounds half to even; 50 % is about 8379.89 and gives 8380.
    return RoundHalfEven(percent * FullSyringeSpeed / 100.0);
}

QString SyringeSpeedShown(qint64 registerValue, const QLocale& locale)
{
    // Register 16760 shows as 100.0, with the locale's decimal sign.
    return FormatFixed(double(registerValue) / FullSyringeSpeed * 100.0, 4, 1, locale);
}

TCommandPlan PlanProgramRead(int number)
{
    TCommandPlan plan;
    // The load write sits before the reads in the plan, so the reads see the program just loaded.
    plan.Write(QStringLiteral("K7180CmdsUser_LoadProgram"), Dec2Hex(number, 4));
    for (const char* field : ProgramReads)
        plan.Read(QString::fromLatin1(field));
    return plan;
}

TCommandPlan PlanProgramWrite(const TProgramInput& input, const QLocale& locale)
{
    TCommandPlan plan;
    // The program number goes first, in eight hex digits, and is never taken from Untouched.
    plan.Write(QStringLiteral("u32_ProgNumber"), Dec2Hex(input.Number, 8));
    const TUntouchedDigits& untouched = input.Untouched;
    // The && chain stops at the first field that fails, leaving the plan with the writes so far
    // and no store command.
    const bool numbers =
        Write(plan, "u32_Depth_NI", input.DepthNI,
              NumberField("Depth (Injection Needle):", " mm", TConversion::Needle, true), 8, locale,
              untouched) &&
        Write(plan, "u32_Depth_NA", input.DepthNA,
              NumberField("Depth (Air Needle):", " mm", TConversion::Needle, true), 8, locale, untouched) &&
        Write(plan, "u16_WaitTime", input.WaitTime,
              NumberField("Wait Time:", " min.", TConversion::Tenths, false), 4, locale, untouched) &&
        Write(plan, "u16_InjectionVolume", input.InjectionVolume,
              NumberField("Injection Volume:", " µl", TConversion::Tenths, false), 4, locale, untouched) &&
        Write(plan, "u16_AnalysisTime", input.AnalysisTime,
              NumberField("Analysis Time:", " min.", TConversion::Tenths, false), 4, locale, untouched);
    if (!numbers)
        return plan;
    // An untouched wash word is written as read, and then the four wash texts are not parsed at
    // all.
    if (const auto read = untouched.constFind(QStringLiteral("u16_WashProgram"));
        read != untouched.constEnd())
        plan.Write(QStringLiteral("u16_WashProgram"), *read);
    else if (!WriteWash(plan, input.Wash, locale))
        return plan;
    if (!WriteSpeed(plan, "u16_Syringe_Speed_Sample", "Syringe Speed (Sample):", input.SpeedSample, locale,
                    untouched) ||
        !WriteSpeed(plan, "u16_Syringe_Speed_Wash", "Syringe Speed (Wash):", input.SpeedWash, locale,
                    untouched))
        return plan;
    // Reached only when all nine writes succeeded.
    plan.Write(QStringLiteral("K7180CmdsUser_SaveProgram"), QStringLiteral("0000"));
    return plan;
}

QString ProgramFieldText(const QString& field, qint64 registerValue, const QLocale& locale)
{
    // Depths use the needle conversion and the time and volume fields use tenths, all with one
    // decimal and precision 6.
    if (field == QLatin1String("u32_Depth_NI") || field == QLatin1String("u32_Depth_NA"))
        return FormatFixed(FromRegisterValue(TConversion::Needle, double(registerValue)), 6, 1, locale);
    if (field == QLatin1String("u16_WaitTime") || field == QLatin1String("u16_InjectionVolume") ||
        field == QLatin1String("u16_AnalysisTime"))
        return FormatFixed(FromRegisterValue(TConversion::Tenths, double(registerValue)), 6, 1, locale);
    if (field == QLatin1String("u16_Syringe_Speed_Sample") ||
        field == QLatin1String("u16_Syringe_Speed_Wash"))
        return SyringeSpeedShown(registerValue, locale);
    // Empty for any other field, including u16_WashProgram.
    return {};
}

TCommandPlan PlanSequenceWrite(const TSequenceInput& input, const QLocale& locale)
{
    TCommandPlan plan;
    const TUntouchedDigits& untouched = input.Untouched;
    // The chain stops at the first failed write. Its result is dropped because the plan, with any
    // refusal in it, is returned either way.
    static_cast<void>(
        Write(plan, "u16_Vial_Start", input.StartVial, IntegerField("Start Vial:", false), 4, locale,
              untouched) &&
        Write(plan, "u16_Vial_End", input.EndVial, IntegerField("End Vial", false), 4, locale, untouched) &&
        Write(plan, "u16_Injections", input.Injections, IntegerField("# of Injections:", false), 4, locale,
              untouched) &&
        Write(plan, "u32_SeqProgNumber", input.Program, IntegerField("Analysis Program-#:", true), 8, locale,
              untouched));
    return plan;
}

QStringList SequenceReadFields()
{
    return Fields({"u16_Vial_Start", "u16_Vial_End", "u16_Injections", "u32_SeqProgNumber"});
}

QStringList SequenceStatusFields()
{
    QStringList fields;
    for (const char* name : SequenceStatusReads)
        fields << QString::fromLatin1(name);
    return fields;
}

TCommandPlan PlanSequenceStart(const TSequenceInput& input, const QLocale& locale)
{
    TCommandPlan plan;
    const TUntouchedDigits& untouched = input.Untouched;
    const bool written =
        Write(plan, "u32_ProgNumber", input.Program, IntegerField("Analysis Program-#:", true), 8, locale) &&
        Write(plan, "u16_Vial_Start", input.StartVial, IntegerField("Start Vial:", false), 4, locale,
              untouched) &&
        Write(plan, "u16_Vial_End", input.EndVial, IntegerField("End Vial", false), 4, locale, untouched) &&
        Write(plan, "u16_Injections", input.Injections, IntegerField("# of Injections:", false), 4, locale,
              untouched);
    if (!written)
        return plan;
    // Read back the three sequence values, then send the start command; the program number is not
    // read back.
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
    // Non-positive vials and a repeat of the last one added are skipped: 5, 5, 7, 5 gives "5 7 5
    // ", each vial followed by a space.
    if (vial <= 0 || vial == OldVial)
        return;
    OldVial = vial;
    Text += QString::number(vial) + QLatin1Char(' ');
}
