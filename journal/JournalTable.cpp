/*
 * Turns journal entries into the texts of a table and its CSV export. The captions are indexed by
 * TJournalColumn, and JournalCellText picks each cell's text by column. A script-run entry leaves
 * the register, field and before cells blank and puts its run summary and how the run ended in the
 * Written and Outcome cells. JournalCsv writes the caption record first, then one record per
 * entry, and ExportJournalCsv saves that text in one piece.
 */
#include "journal/JournalTable.h"

#include "modbus/ModbusCodec.h"
#include "util/Csv.h"
#include "util/SaveFile.h"

namespace {

// The captions' order must follow TJournalColumn, because a column's number indexes this array.
const char* const Captions[JournalColumnCount] = {"Time",      "User Level", "Program", "Port",
                                                  "Device ID", "Serial",     "Kind",    "Register",
                                                  "Field",     "Before",     "Written", "Outcome"};

// Shown where an identity or before value was never read, so that an empty cell is not mistaken
// for an empty value.
const QString NotRead = QStringLiteral("not read");

// "1.500 ml/min (05DC)"; the digits alone where the value reads as nothing more.
QString ValueText(const TJournalValue& value)
{
    // The shown value comes first, then the digits in brackets. For example, Shown "1500" with
    // Digits "05DC" gives "1500 (05DC)". An empty Shown, or one equal to the digits, gives "05DC"
    // alone.
    if (value.Shown.isEmpty() || value.Shown == value.Digits)
        return value.Digits;
    return QStringLiteral("%1 (%2)").arg(value.Shown, value.Digits);
}

QString ScriptText(const TJournalScriptRun& run)
{
    // The counts pick singular or plural words. For example, a run of 1 line and 3 cycles reads
    // "name: 1 line, 3 cycles".
    return QStringLiteral("%1: %2 %3, %4 %5")
        .arg(run.File)
        .arg(run.Lines)
        .arg(run.Lines == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
        .arg(run.Cycles)
        .arg(run.Cycles == 1 ? QStringLiteral("cycle") : QStringLiteral("cycles"));
}

QString ScriptOutcomeText(const TJournalScriptRun& run)
{
    QString text;
    switch (run.End) {
    case TScriptRunEnd::Completed:
        text = QStringLiteral("Completed");
        break;
    case TScriptRunEnd::Stopped:
        text = QStringLiteral("Stopped");
        break;
    case TScriptRunEnd::Failed:
        text = QStringLiteral("Failed");
        break;
    }
    // A detail, when there is one, follows the end word after a colon.
    return run.Detail.isEmpty() ? text : QStringLiteral("%1: %2").arg(text, run.Detail);
}

QString OutcomeText(const TJournalEntry& entry)
{
    switch (entry.Outcome) {
    case TJournalOutcome::Confirmed:
        return QStringLiteral("Confirmed");
    case TJournalOutcome::Refused:
        // The code stored with the refused write is turned into its exception text.
        return QStringLiteral("Refused: %1").arg(ExceptionText(entry.ExceptionCode));
    case TJournalOutcome::NoAnswer:
        return QStringLiteral("No answer");
    }
    return {};
}

} // namespace

QString JournalColumnCaption(int column)
{
    // A column outside the range gives an empty caption, not a read past the array.
    return column >= 0 && column < JournalColumnCount ? QLatin1String(Captions[column]) : QString();
}

QString JournalKindText(TJournalKind kind)
{
    switch (kind) {
    case TJournalKind::Write:
        return QStringLiteral("Write");
    case TJournalKind::Command:
        return QStringLiteral("Command");
    case TJournalKind::ScriptRun:
        return QStringLiteral("Script Run");
    }
    return {};
}

QString JournalCellText(const TJournalEntry& entry, int column)
{
    const bool script = entry.Kind == TJournalKind::ScriptRun;
    switch (column) {
    case jcTime:
        return JournalTimeText(entry.Time);
    case jcUser:
        return entry.User;
    case jcProgram:
        // The version follows the program name after a space, but only when one was recorded.
        return entry.Version.isEmpty() ? entry.Program : entry.Program + QLatin1Char(' ') + entry.Version;
    case jcPort:
        return entry.Port;
    case jcDeviceId:
        return entry.DeviceId.value_or(NotRead);
    case jcSerial:
        return entry.Serial.value_or(NotRead);
    case jcKind:
        return JournalKindText(entry.Kind);
    case jcRegister:
        return script ? QString() : entry.Register;
    case jcField:
        return script ? QString() : entry.Caption;
    case jcBefore:
        // For a write, a before value that was never read shows as "not read" instead of staying
        // blank.
        return script ? QString() : entry.Before ? ValueText(*entry.Before) : NotRead;
    case jcWritten:
        return script ? ScriptText(entry.Script) : ValueText(entry.Written);
    case jcOutcome:
        return script ? ScriptOutcomeText(entry.Script) : OutcomeText(entry);
    default:
        break;
    }
    return {};
}

QString JournalCsv(std::span<const TJournalEntry* const> entries)
{
    QStringList fields;
    for (int column = 0; column < JournalColumnCount; ++column)
        fields << JournalColumnCaption(column);
    QString text = CsvRecord(fields);
    for (const TJournalEntry* entry : entries) {
        fields.clear();
        for (int column = 0; column < JournalColumnCount; ++column)
            fields << JournalCellText(*entry, column);
        text += CsvRecord(fields);
    }
    return text;
}

bool ExportJournalCsv(const QString& path, std::span<const TJournalEntry* const> entries, QString* error)
{
    return SaveFileAtomically(path, JournalCsv(entries).toUtf8(), error);
}
