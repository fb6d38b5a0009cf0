#include "util/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

qint64 RoundHalfEven(double value)
{
    // Beyond what an integer holds the conversion itself would be undefined; such values are refused
    // before they get here, and anything that slips through saturates instead.
    constexpr double Limit = 9.2e18;
    if (std::isnan(value))
        return 0;
    if (value >= Limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -Limit)
        return std::numeric_limits<qint64>::min();
    const double whole = std::floor(value);
    const double fraction = value - whole;
    double rounded = whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        rounded = whole + 1.0;
    return static_cast<qint64>(rounded);
}

QString FormatFixed(double value, int precision, int digits, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN")
                                 : (value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    precision = std::clamp(precision, 1, 18);
    // Rounding through the decimal text keeps 1.005 style values from drifting in binary.
    const double rounded = QString::number(value, 'e', precision - 1).toDouble();
    const double whole = std::fabs(std::trunc(rounded));
    // Counted as a double: near the largest double the rounding above can give infinity.
    const double wholeDigits = whole < 1.0 ? 0.0 : std::floor(std::log10(whole)) + 1.0;
    if (!(wholeDigits <= double(precision)))
        return plain.toString(std::isfinite(rounded) ? rounded : value, 'E', precision - 1);
    return plain.toString(rounded, 'f', digits);
}

std::optional<qint64> ParseInteger(const QString& text, const QLocale& locale)
{
    QLocale strict = locale;
    strict.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const qint64 value = strict.toLongLong(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<double> ParseFloat(const QString& text, const QLocale& locale)
{
    QLocale strict = locale;
    strict.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = strict.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString NotAnIntegerMessage(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value.").arg(text);
}

QString NotAFloatMessage(const QString& text)
{
    return QStringLiteral("'%1' is not a valid floating point value.").arg(text);
}
