/*
 * Converts the text typed into an edit to a register value and back, and adds those values to
 * command plans. ConvertTyped parses integer or decimal text, makes a rough range check in doubles
 * with CountsPerUnit, converts exactly with ToRegisterValue, and then checks the integer against
 * the 16- or 32-bit maximum. A failure carries a message that names the range through RangeEnd.
 * WriteTyped and WriteTypedOrRead add writes to a plan. When a value is refused, RefusePlan stores
 * the message and, unless it is a typing error, adds how many earlier writes of the plan were
 * sent.
 */
#include "autosampler/core/TypedValues.h"

#include "autosampler/core/AutosamplerUnits.h"
#include "util/NumberFormat.h"
#include "util/StrUtils.h"
#include "util/Units.h"

#include <cmath>

namespace {

// How many register counts one unit of the value is (approximately, for the range check).
double CountsPerUnit(TConversion conversion)
{
    switch (conversion) {
    case TConversion::Plain:
        return 1.0;
    case TConversion::XY:
        return Units::StepsPerMmXY;
    case TConversion::Needle:
    case TConversion::NeedleMove:
        return Units::StepsPerMmNeedle;
    case TConversion::Tenths:
        return Units::TenthsPerUnit;
    case TConversion::Speed:
        // One speed unit is the inverse of a register count's speed.
        return 1.0 / AutosamplerUnits::SpeedPerRegister;
    }
    return 1.0;
}

QString RangeEnd(const TTypedField& field, qint64 raw)
{
    // Rounding down keeps the named end inside the register. Rounding to the nearest value could
    // name one whose conversion exceeds `raw`.
    const double factor = std::pow(10.0, field.Decimals);
    // Rounded down, so that the largest value named still fits.
    const double shown = std::floor(double(raw) / CountsPerUnit(field.Conversion) * factor) / factor;
    return FormatFixed(shown, 15, field.Decimals);
}

} // namespace

qint64 ToRegisterValue(TConversion conversion, double value)
{
    switch (conversion) {
    case TConversion::Plain:
        // Plain values are rounded by RoundHalfEven; the other conversions round as
        // AutosamplerUnits and Units do.
        return RoundHalfEven(value);
    case TConversion::XY:
        return AutosamplerUnits::XYSteps(value);
    case TConversion::Needle:
        return AutosamplerUnits::NeedleSteps(value);
    case TConversion::NeedleMove:
        return AutosamplerUnits::NeedleMoveSteps(value);
    case TConversion::Tenths:
        return Units::ToRegister(value, Units::TenthsPerUnit);
    case TConversion::Speed:
        return AutosamplerUnits::SpeedRegister(value);
    }
    return 0;
}

double FromRegisterValue(TConversion conversion, double raw)
{
    switch (conversion) {
    case TConversion::Speed:
        // Speed has its own rounding for the shown value, so it does not use the division the
        // other conversions share.
        return double(AutosamplerUnits::SpeedShown(raw));
    default:
        return raw / CountsPerUnit(conversion);
    }
}

QString FieldCaption(const QString& caption)
{
    // Example: "Position (X-Axis):" becomes "Position (X-Axis)" for messages.
    QString name = caption.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}

QString WhatWasSent(int writesBefore)
{
    // `writesBefore` is the number of writes the plan already holds when the value is refused.
    if (writesBefore <= 0)
        return QStringLiteral("Nothing was sent.");
    if (writesBefore == 1)
        return QStringLiteral("The value before it was sent; this value and the ones after it were not.");
    return QStringLiteral("The %1 values before it were sent; this value and the ones after it were not.")
        .arg(writesBefore);
}

void RefusePlan(TCommandPlan& plan, const QString& refusal, bool typingError)
{
    // A typing error gets no note on what was sent.
    plan.Refusal = typingError ? refusal : refusal + QLatin1Char(' ') + WhatWasSent(plan.Writes());
}

bool WriteTyped(TCommandPlan& plan, const QString& field, const QString& text, const TTypedField& typed,
                int digits, const QLocale& locale)
{
    const TTypedValue value = ConvertTyped(text, typed, locale);
    if (!value) {
        RefusePlan(plan, value.Refusal, value.TypingError);
        return false;
    }
    // The cast keeps 32-bit values for the 8-digit writes; `digits` is 4 or 8 at the calls shown.
    plan.Write(field, Dec2Hex(static_cast<std::int32_t>(value.Value), digits));
    return true;
}

bool WriteTypedOrRead(TCommandPlan& plan, const QString& field, const QString& text, const TTypedField& typed,
                      int digits, const TUntouchedDigits& untouched, const QLocale& locale)
{
    // Read digits go back verbatim, with no parsing and no range check.
    if (const auto read = untouched.constFind(field); read != untouched.constEnd()) {
        plan.Write(field, *read);
        return true;
    }
    return WriteTyped(plan, field, text, typed, digits, locale);
}

TTypedValue ConvertTyped(const QString& text, const TTypedField& field, const QLocale& locale)
{
    TTypedValue result;
    double value = 0;
    // With IntegerText, a fraction fails ParseInteger and counts as a typing error.
    if (field.IntegerText) {
        const std::optional<qint64> typed = ParseInteger(text, locale);
        if (!typed) {
            result.Refusal = NotAnIntegerMessage(text);
            result.TypingError = true;
            return result;
        }
        value = double(*typed);
    } else {
        const std::optional<double> typed = ParseFloat(text, locale);
        if (!typed) {
            result.Refusal = NotAFloatMessage(text);
            result.TypingError = true;
            return result;
        }
        value = *typed;
    }
    const qint64 max = field.Wide ? AutosamplerUnits::MaxRegister32 : AutosamplerUnits::MaxRegister16;
    // Far outside the register the value is never rounded to an integer, which could not hold it.
    const double approximate = value * CountsPerUnit(field.Conversion);
    // Example with Plain and a 16-bit maximum of 65535: "65535.4" passes, rounds to 65535 and
    // fits, while "65535.6" passes here but rounds to 65536 and is refused below. A value like
    // 1e30 fails here and is never rounded.
    bool fits = approximate > -1.0 && approximate < double(max) + 1.0;
    if (fits) {
        result.Value = ToRegisterValue(field.Conversion, value);
        // A value such as -0.4 passes the first check and rounds to 0, so it fits.
        fits = result.Value >= 0 && result.Value <= max;
    }
    if (!fits) {
        result.Value = 0;
        // The message gives the caption, the trimmed text and the unit, and a range from 0 to the
        // maximum register, both shown in the field's unit.
        result.Refusal = QStringLiteral("\"%1\": %2%3 is out of range (%4 to %5%3).")
                             .arg(FieldCaption(field.Caption), text.trimmed(), field.Unit, RangeEnd(field, 0),
                                  RangeEnd(field, max));
    }
    return result;
}
