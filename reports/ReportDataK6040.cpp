// The detector's part of a report data file: "detector" (its parameters as the panel shows them, and the
// register digits beside them) and "scan" (the two scan lists and the part of the chart on view).
#include "reports/ReportData.h"

#include "panels/core/K6040Values.h"
#include "util/StrUtils.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

struct TParamField
{
    const char* Name;
    QString TK6040_Params::*Shown;
    QString TK6040_Params::TRaw::*Raw;
    int Digits; // of the register
};

const TParamField ParamFields[] = {
    {"u16_DAC_Offset_Zero_1", &TK6040_Params::u16_DAC_Offset_Zero_1,
     &TK6040_Params::TRaw::u16_DAC_Offset_Zero_1, 4},
    {"u16_DAC_Offset_Zero_2", &TK6040_Params::u16_DAC_Offset_Zero_2,
     &TK6040_Params::TRaw::u16_DAC_Offset_Zero_2, 4},
    {"u16_DAC_Offset_Span_1", &TK6040_Params::u16_DAC_Offset_Span_1,
     &TK6040_Params::TRaw::u16_DAC_Offset_Span_1, 4},
    {"u16_DAC_Offset_Span_2", &TK6040_Params::u16_DAC_Offset_Span_2,
     &TK6040_Params::TRaw::u16_DAC_Offset_Span_2, 4},
    {"u16_Integration_Time", &TK6040_Params::u16_Integration_Time, &TK6040_Params::TRaw::u16_Integration_Time,
     4},
    {"u16_FilterWL", &TK6040_Params::u16_FilterWL, &TK6040_Params::TRaw::u16_FilterWL, 4},
    {"u32_Runtime_D2", &TK6040_Params::u32_Runtime_D2, &TK6040_Params::TRaw::u32_Runtime_D2, 8},
    {"u32_Ignitions_D2", &TK6040_Params::u32_Ignitions_D2, &TK6040_Params::TRaw::u32_Ignitions_D2, 8},
    {"u32_Energy_D2", &TK6040_Params::u32_Energy_D2, &TK6040_Params::TRaw::u32_Energy_D2, 8},
};

bool IsMissing(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

bool OnlyKnown(const QJsonObject& object, const QStringList& known, const QString& where, QString& error)
{
    for (const QString& key : object.keys()) {
        if (!known.contains(key)) {
            error = QStringLiteral("%1: unknown key \"%2\" (known: %3)")
                        .arg(where, key, known.join(QLatin1String(", ")));
            return false;
        }
    }
    return true;
}

bool ReadDetector(const QJsonObject& detector, TK6040_Params& params, QString& error)
{
    QStringList known;
    for (const TParamField& field : ParamFields)
        known << QLatin1String(field.Name);
    if (!OnlyKnown(detector, known + QStringList{QStringLiteral("raw")}, QStringLiteral("detector"), error))
        return false;
    for (const TParamField& field : ParamFields) {
        const QJsonValue value = detector.value(QLatin1String(field.Name));
        if (IsMissing(value))
            continue;
        if (!value.isString()) {
            error = QStringLiteral("detector.%1 must be a string").arg(QLatin1String(field.Name));
            return false;
        }
        if (const QString problem = ReportTextProblem(value.toString()); !problem.isEmpty()) {
            error = QStringLiteral("detector.%1 %2").arg(QLatin1String(field.Name), problem);
            return false;
        }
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
    if (!OnlyKnown(digits, known, QStringLiteral("detector.raw"), error))
        return false;
    for (const TParamField& field : ParamFields) {
        const QJsonValue value = digits.value(QLatin1String(field.Name));
        if (IsMissing(value))
            continue;
        const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,%1}$").arg(field.Digits));
        if (!value.isString() || !hex.match(value.toString()).hasMatch()) {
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
    static const QRegularExpression valueText(QStringLiteral("^([0-9A-Fa-f]{8})?$"));
    const QString expected =
        QStringLiteral("%1 must be an array of at most %2 texts of 8 hex digits (or \"\")")
            .arg(name)
            .arg(K6040::ScanValues);
    if (!value.isArray() || value.toArray().size() > K6040::ScanValues) {
        error = expected;
        return false;
    }
    for (const QJsonValue& entry : value.toArray()) {
        if (!entry.isString() || !valueText.match(entry.toString()).hasMatch()) {
            error = expected;
            return false;
        }
        list << entry.toString().toUpper();
    }
    return true;
}

bool ReadRange(const QJsonValue& value, const QString& name, double& min, double& max, QString& error)
{
    const QJsonArray range = value.toArray();
    if (!value.isArray() || range.size() != 2 || !range[0].isDouble() || !range[1].isDouble() ||
        !(range[0].toDouble() < range[1].toDouble()) || !std::isfinite(range[0].toDouble()) ||
        !std::isfinite(range[1].toDouble())) {
        error = QStringLiteral("%1 must be [lowest, highest], two numbers, the first the smaller").arg(name);
        return false;
    }
    min = range[0].toDouble();
    max = range[1].toDouble();
    return true;
}

bool ReadScan(const QJsonObject& scan, TK6040_Scan& data, QString& error)
{
    if (!OnlyKnown(scan, {QStringLiteral("RefData"), QStringLiteral("SignalData"), QStringLiteral("view")},
                   QStringLiteral("scan"), error))
        return false;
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
    if (!OnlyKnown(ranges, {QStringLiteral("x"), QStringLiteral("y")}, QStringLiteral("scan.view"), error))
        return false;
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
