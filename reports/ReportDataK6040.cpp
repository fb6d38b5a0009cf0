// The detector's part of a report data file: "detector" (its parameters as the panel shows them, and the
// register digits beside them) and "scan" (the two scan lists and the part of the chart on view).
#include "reports/ReportData.h"

#include "panels/core/K6040Values.h"
#include "util/StrUtils.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// One row per detector parameter: its JSON key, the shown text and raw digit fields it fills, and
// how the shown value relates to register counts.
struct TParamField
{
    const char* Name;
    QString TK6040_Params::*Shown;
    QString TK6040_Params::TRaw::*Raw;
    int Digits;   // of the register
    int Decimals; // of the shown value
    double Scale; // register counts per shown unit
};

// For u16_Integration_Time, a shown 12.5 with Scale 10 stands for 125 register counts;
// u32_Runtime_D2 shows its counts divided by 3600, to one decimal. The same names serve as keys
// under "detector" and under "detector.raw".
const TParamField ParamFields[] = {
    {"u16_DAC_Offset_Zero_1", &TK6040_Params::u16_DAC_Offset_Zero_1,
     &TK6040_Params::TRaw::u16_DAC_Offset_Zero_1, 4, 0, 1.0},
    {"u16_DAC_Offset_Zero_2", &TK6040_Params::u16_DAC_Offset_Zero_2,
     &TK6040_Params::TRaw::u16_DAC_Offset_Zero_2, 4, 0, 1.0},
    {"u16_DAC_Offset_Span_1", &TK6040_Params::u16_DAC_Offset_Span_1,
     &TK6040_Params::TRaw::u16_DAC_Offset_Span_1, 4, 0, 1.0},
    {"u16_DAC_Offset_Span_2", &TK6040_Params::u16_DAC_Offset_Span_2,
     &TK6040_Params::TRaw::u16_DAC_Offset_Span_2, 4, 0, 1.0},
    {"u16_Integration_Time", &TK6040_Params::u16_Integration_Time, &TK6040_Params::TRaw::u16_Integration_Time,
     4, 1, 10.0},
    {"u16_FilterWL", &TK6040_Params::u16_FilterWL, &TK6040_Params::TRaw::u16_FilterWL, 4, 0, 1.0},
    {"u32_Runtime_D2", &TK6040_Params::u32_Runtime_D2, &TK6040_Params::TRaw::u32_Runtime_D2, 8, 1, 3600.0},
    {"u32_Ignitions_D2", &TK6040_Params::u32_Ignitions_D2, &TK6040_Params::TRaw::u32_Ignitions_D2, 8, 0, 1.0},
    {"u32_Energy_D2", &TK6040_Params::u32_Energy_D2, &TK6040_Params::TRaw::u32_Energy_D2, 8, 0, 1.0},
};

// The part of the chart a view may show: bounds beyond any scan value (32 bits) or wavelength are no view of
// the scan, and a view at least a thousandth wide keeps the chart's ticks stepping on.
constexpr double ViewLimit = 1e10;
constexpr double NarrowestView = 1e-3;

// Null is treated as absent throughout this file.
bool IsMissing(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

// The shown values that fit the field's register, in the shown unit and cut to its decimals: what a
// refusal names as the range.
QString ShownRange(const TParamField& field)
{
    // The lowest end is rounded up and the highest down to the field's decimals, so both printed
    // ends lie inside the register. With Scale 3600 and one decimal, a maximum of 1000 counts
    // would give 1000 / 3600 * 10 = 2.78, floored to 2, shown as 0.2.
    const double factor = std::pow(10.0, field.Decimals);
    const double lowest = std::ceil(double(K6040::RegisterMin(field.Digits)) / field.Scale * factor) / factor;
    const double highest =
        std::floor(double(K6040::RegisterMax(field.Digits)) / field.Scale * factor) / factor;
    return QStringLiteral("%1 to %2")
        .arg(QString::number(lowest, 'f', field.Decimals), QString::number(highest, 'f', field.Decimals));
}

// A shown value: empty (never read), or a number as the panel shows it that fits the register, so that the
// raw field rebuilt from it is the register's.
bool ReadShownValue(const TParamField& field, const QString& text, QString& error)
{
    const QString where = QStringLiteral("detector.") + QLatin1String(field.Name);
    // The printability check comes first, so a control character is named as such rather than
    // reported as a bad number.
    if (const QString problem = ReportTextProblem(text); !problem.isEmpty()) {
        error = where + QLatin1Char(' ') + problem;
        return false;
    }
    // An empty text stands for a value never read and passes before any number check.
    if (text.isEmpty())
        return true;
    if (!K6040::ShownNumber(text)) {
        error = QStringLiteral("%1 \"%2\" is not a number (decimals with a point or the system's separator)")
                    .arg(where, Printable(text));
        return false;
    }
    // The message gives the range through ShownRange, in the shown unit.
    if (!K6040::ShownRegisterValue(text, field.Scale, field.Digits)) {
        error =
            QStringLiteral("%1 \"%2\" is out of range (%3)").arg(where, Printable(text), ShownRange(field));
        return false;
    }
    return true;
}

bool ReadDetector(const QJsonObject& detector, TK6040_Params& params, QString& error)
{
    QStringList known;
    for (const TParamField& field : ParamFields)
        known << QLatin1String(field.Name);
    // "raw" is allowed only at this level; inside it only the parameter names are known, so a
    // nested "raw" fails.
    if (!OnlyKnownJsonKeys(detector, known + QStringList{QStringLiteral("raw")}, QStringLiteral("detector"),
                           error))
        return false;
    // Every shown value is checked and stored before the raw object is looked at; on a failure,
    // fields already stored stay in `params`, and ReadReportJson then returns nothing.
    for (const TParamField& field : ParamFields) {
        const QJsonValue value = detector.value(QLatin1String(field.Name));
        if (IsMissing(value))
            continue;
        if (!value.isString()) {
            error = QStringLiteral("detector.%1 must be a string").arg(QLatin1String(field.Name));
            return false;
        }
        if (!ReadShownValue(field, value.toString(), error))
            return false;
        // The text is stored exactly as given, not a value rebuilt from the register.
        params.*field.Shown = value.toString();
    }
    const QJsonValue raw = detector.value(QLatin1String("raw"));
    if (IsMissing(raw))
        return true;
    if (!raw.isObject()) {
        error = QStringLiteral("detector.raw must be a JSON object");
        return false;
    }
    const QJsonObject digits = raw.toObject();
    if (!OnlyKnownJsonKeys(digits, known, QStringLiteral("detector.raw"), error))
        return false;
    for (const TParamField& field : ParamFields) {
        const QJsonValue value = digits.value(QLatin1String(field.Name));
        if (IsMissing(value))
            continue;
        // Raw digits may be 1 up to the register's 4 or 8 digits and are stored upper-case, so
        // "ff" and "FF" print alike.
        if (!value.isString() || !IsRegisterDigits(value.toString(), 1, field.Digits)) {
            error = QStringLiteral("detector.raw.%1 must be 1 to %2 hex digits")
                        .arg(QLatin1String(field.Name))
                        .arg(field.Digits);
            return false;
        }
        params.Raw.*field.Raw = value.toString().toUpper();
    }
    return true;
}

bool ReadList(const QJsonValue& value, const QString& name, QStringList& list, QString& error)
{
    const QString expected =
        QStringLiteral("%1 must be an array of at most %2 texts of 8 hex digits (or \"\")")
            .arg(name)
            .arg(K6040::ScanValues);
    // Each entry is "" for a value never read or exactly 8 hex digits; entries are appended
    // upper-case in file order.
    if (!value.isArray() || value.toArray().size() > K6040::ScanValues) {
        error = expected;
        return false;
    }
    for (const QJsonValue& entry : value.toArray()) {
        if (!entry.isString() || !(entry.toString().isEmpty() || IsRegisterDigits(entry.toString(), 8, 8))) {
            error = expected;
            return false;
        }
        list << entry.toString().toUpper();
    }
    return true;
}

bool ReadRange(const QJsonValue& value, const QString& name, double& min, double& max, QString& error)
{
    // On a non-array toArray gives an empty array, so a missing or wrong-typed pair fails the size
    // test; once "view" is given, both x and y are required.
    const QJsonArray range = value.toArray();
    // A number too large for a double reads as infinite and fails the comparison.
    const auto within = [](const QJsonValue& bound) {
        return bound.isDouble() && std::abs(bound.toDouble()) <= ViewLimit;
    };
    // The width test is negated so that any comparison that does not hold fails: [400, 400.0005]
    // is refused, [400, 401] is taken.
    if (!value.isArray() || range.size() != 2 || !within(range[0]) || !within(range[1]) ||
        !(range[1].toDouble() - range[0].toDouble() >= NarrowestView)) {
        error = QStringLiteral("%1 must be [lowest, highest], two numbers from -1e10 to 1e10, the highest at "
                               "least 0.001 above the lowest")
                    .arg(name);
        return false;
    }
    min = range[0].toDouble();
    max = range[1].toDouble();
    return true;
}

bool ReadScan(const QJsonObject& scan, TK6040_Scan& data, QString& error)
{
    if (!OnlyKnownJsonKeys(scan,
                           {QStringLiteral("RefData"), QStringLiteral("SignalData"), QStringLiteral("view")},
                           QStringLiteral("scan"), error))
        return false;
    // Each list is read only when present; a missing one keeps what `data` held.
    for (const auto& [name, list] :
         {std::pair{"RefData", &data.RefData}, std::pair{"SignalData", &data.SignalData}}) {
        const QJsonValue value = scan.value(QLatin1String(name));
        if (!IsMissing(value) &&
            !ReadList(value, QStringLiteral("scan.") + QLatin1String(name), *list, error))
            return false;
    }
    const QJsonValue view = scan.value(QLatin1String("view"));
    if (IsMissing(view))
        return true;
    if (!view.isObject()) {
        error = QStringLiteral("scan.view must be a JSON object");
        return false;
    }
    const QJsonObject ranges = view.toObject();
    if (!OnlyKnownJsonKeys(ranges, {QStringLiteral("x"), QStringLiteral("y")}, QStringLiteral("scan.view"),
                           error))
        return false;
    // Both ranges go into a local view first, so data.View changes only when x and y both pass.
    TScanView shown;
    if (!ReadRange(ranges.value(QLatin1String("x")), QStringLiteral("scan.view.x"), shown.XMin, shown.XMax,
                   error) ||
        !ReadRange(ranges.value(QLatin1String("y")), QStringLiteral("scan.view.y"), shown.YMin, shown.YMax,
                   error))
        return false;
    data.View = shown;
    return true;
}

} // namespace

// ReadReportJson adds these to the keys it accepts at the top level.
QStringList DetectorJsonKeys()
{
    return {QStringLiteral("detector"), QStringLiteral("scan")};
}

bool ReadDetectorJson(const QJsonObject& root, TReportData& data, QString& error)
{
    const QJsonValue detector = root.value(QLatin1String("detector"));
    if (!IsMissing(detector)) {
        if (!detector.isObject()) {
            error = QStringLiteral("detector must be a JSON object");
            return false;
        }
        // The detector object is read before the scan, and the first failure stops the reading
        // with its message.
        if (!ReadDetector(detector.toObject(), data.K6040Params, error))
            return false;
    }
    const QJsonValue scan = root.value(QLatin1String("scan"));
    if (!IsMissing(scan)) {
        if (!scan.isObject()) {
            error = QStringLiteral("scan must be a JSON object");
            return false;
        }
        if (!ReadScan(scan.toObject(), data.K6040Scan, error))
            return false;
    }
    return true;
}
