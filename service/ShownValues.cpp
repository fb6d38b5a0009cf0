/*
 * Converts raw register hex digits into the text an instrument panel would show. PanelShownText
 * dispatches on the map name to pump, gas-sensor, device-parameter, detector or autosampler rules,
 * and an empty result means the panel shows nothing special. RegisterShownValue splits a register
 * line into words (reassembling 32-bit values), records the digits, the numbers and their decimal
 * text, and adds panel text only where it differs. String registers pass their decoded text
 * through.
 */
#include "service/ShownValues.h"

#include "autosampler/core/SequenceRun.h"
#include "autosampler/core/SettingsTables.h"
#include "autosampler/core/TeachPositions.h"
#include "modbus/DeviceData.h"
#include "panels/core/K2040Parameters.h"
#include "panels/core/K3370Parameters.h"
#include "panels/core/K5530Parameters.h"
#include "panels/core/K6040Parameters.h"
#include "panels/core/K6040Values.h"
#include "util/StrUtils.h"

#include <QJsonArray>

namespace {

// The first table that has the field wins; when none has it, the result is an empty string.
QString FromTables(std::initializer_list<TParameterTable> tables, const QString& field, int value)
{
    for (const TParameterTable& table : tables) {
        if (const TParameterRow* row = FindParameter(table, field))
            return ShownValueText(*row, value);
    }
    return {};
}

QString PumpShown(const QString& field, int value)
{
    using namespace K2040Parameters;
    // The vacuum readout is a single row, wrapped as a table of length one so it is searched like
    // the others.
    return FromTables({PumpSettings, DegasserSettings, StatusReadout, TParameterTable(&VacuumReadout, 1)},
                      field, value);
}

// The lamp's counters: the panel's labels put the unit behind the value.
QString DetectorShown(const QString& field, int value)
{
    if (field == QLatin1String("u32_Runtime_D2"))
        return K6040::RuntimeHoursText(value) + QStringLiteral(" h");
    if (field == QLatin1String("u32_Ignitions_D2"))
        return QString::number(value) + QStringLiteral(" x");
    if (field == QLatin1String("u32_Energy_D2"))
        return QString::number(value) + QStringLiteral(" %");
    return FromTables({K6040Parameters::Settings, K6040Parameters::SignalAnalysis}, field, value);
}

// Numeric kinds get the setting text plus its suffix, and list kinds get the item at the decoded
// index. Record-only rows give an empty text.
QString SettingShown(const TSettingRow& row, const QString& digits)
{
    switch (row.Kind) {
    case TSettingKind::Number:
    case TSettingKind::Integer:
    case TSettingKind::Speed:
        return SettingText(row, digits) + row.SuffixText();
    case TSettingKind::StepMode:
    case TSettingKind::ListIndex:
    case TSettingKind::SyringeVolume:
    case TSettingKind::SyringeType:
        // An index that cannot be decoded falls back to -1, and QStringList::value returns an
        // empty string for it.
        return SettingItems(row).value(SettingIndex(row, digits, -1));
    case TSettingKind::Flag:
        return SettingChecked(digits) ? QStringLiteral("checked") : QStringLiteral("unchecked");
    case TSettingKind::RecordOnly:
        break;
    }
    return {};
}

// The units of the analysis program page's number fields.
QString ProgramUnit(const QString& field)
{
    if (field.startsWith(QLatin1String("u32_Depth_")))
        return QStringLiteral(" mm");
    if (field == QLatin1String("u16_InjectionVolume"))
        return QString::fromUtf8(" µl");
    if (field == QLatin1String("u16_WaitTime") || field == QLatin1String("u16_AnalysisTime"))
        return QStringLiteral(" min.");
    // Any other field, such as the syringe speeds, is shown as a percentage.
    return QStringLiteral(" %");
}

QString AutosamplerShown(const QString& field, const QString& digits)
{
    const int value = Hex2Dec(digits);
    if (const TSettingRow* row = FindSetting(field); row && row->Kind != TSettingKind::RecordOnly)
        return SettingShown(*row, digits);
    // The loop runs through the position types until TeachRegisters returns an empty optional.
    for (int posType = 0; const auto registers = TeachRegisters(posType); ++posType) {
        for (const char* name : {registers->X, registers->Y, registers->DepthNI, registers->DepthNA}) {
            if (field == QLatin1String(name))
                return TeachShown(*TeachEditOf(field), value) + QStringLiteral(" mm");
        }
    }
    if (field == QLatin1String("u16_WashProgram")) {
        // The one wash program value decomposes into four counts, each shown under its port and
        // timing.
        const TWashCounts counts = WashCounts(value);
        return QStringLiteral("WP after %1, WP before %2, IP after %3, IP before %4")
            .arg(counts.AfterWP)
            .arg(counts.BeforeWP)
            .arg(counts.AfterIP)
            .arg(counts.BeforeIP);
    }
    if (const QString shown = ProgramFieldText(field, value); !shown.isEmpty())
        return shown + ProgramUnit(field);
    return {};
}

} // namespace

QString PanelShownText(const QString& mapName, const QString& field, const QString& digits)
{
    // Version is handled before the map dispatch, so it applies to every map.
    if (field == QLatin1String("Version"))
        return VersionText(digits);
    const int value = Hex2Dec(digits);
    if (mapName == QLatin1String("K2040") || mapName == QLatin1String("K2047"))
        return PumpShown(field, value);
    if (mapName == QLatin1String("K3370"))
        return FromTables({K3370Parameters::GasSensorRows}, field, value);
    if (mapName == QLatin1String("K5530"))
        return FromTables({K5530Parameters::Parameters}, field, value);
    if (mapName == QLatin1String("K6040"))
        return DetectorShown(field, value);
    if (mapName == QLatin1String("K7180"))
        return AutosamplerShown(field, digits);
    return {};
}

QString DigitsAsString(const QString& digits)
{
    // The digits are wrapped in a response frame (a fixed prefix, the byte count as two hex
    // digits, then a trailing "00") and tokenized: 8 digits give a count of "04".
    return ReadTokenize(QStringLiteral("0F03") + Dec2Hex(int(digits.size() / 2), 2) + digits +
                            QStringLiteral("00"),
                        ttRx, false)
        .DataAsString;
}

TShownValue RegisterShownValue(const QString& mapName, const TModBusRegister& row, const QString& lineData,
                               const QString& dataAsString)
{
    TShownValue shown;
    // A string register keeps its upper-cased digits and shows its text as both value and value
    // text.
    if (row.FData == mbdtString) {
        shown.Digits = lineData.toUpper();
        shown.Value = dataAsString;
        shown.ValueText = dataAsString;
        return shown;
    }
    // 32-bit values arrive low word first; a row shorter than one such value stands as it came.
    const bool wide = row.FData == mbdt32Bit && lineData.size() >= 8;
    const qsizetype width = wide ? 8 : 4;
    QJsonArray numbers;
    QStringList texts;
    // A two-register 16-bit line "000A0014" gives the numbers 10 and 20 and the value text "10
    // 20", with Value as an array.
    for (qsizetype at = 0; at < lineData.size(); at += width) {
        QString digits = lineData.mid(at, width).toUpper();
        if (wide)
            digits = digits.mid(4) + digits.left(4);
        shown.Digits += digits;
        const std::int32_t value = Hex2Dec(digits);
        numbers.append(qint64(value));
        texts << QString::number(value);
    }
    shown.ValueText = texts.join(QLatin1Char(' '));
    // A single number is stored as a scalar, and several numbers as an array.
    shown.Value = numbers.size() == 1 ? numbers.first() : QJsonValue(numbers);
    const QString panel = PanelShownText(mapName, row.FField, shown.Digits);
    // Shown is assigned only when the panel text differs from the plain decimal text, so a field
    // the panel shows as its number leaves it unset.
    if (panel != shown.ValueText)
        shown.Shown = panel;
    return shown;
}
