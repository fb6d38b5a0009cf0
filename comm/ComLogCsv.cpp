/*
 * Turns log rows into CSV records and back. Writing takes each cell of ComLogCells as saved text,
 * adds the time, and joins the header and the records with CsvRecord; ExportComLogCsv writes the
 * result as UTF-8. Reading checks the event number, the time and the "Tx: [ ... ]" wrapping of the
 * String cell, and restores control characters in the frame. It finds the kind of a reply from the
 * notes that ComLogCells puts in Raw Data and Description.
 */
#include "comm/ComLogCsv.h"

#include "comm/ComLogText.h"
#include "util/Csv.h"
#include "util/SaveFile.h"

namespace {

// These match the String cell as ComLogCells builds it ("Tx: [", then " frame ", then "]"), so
// they bracket the frame exactly.
const QString TxLabel = QStringLiteral("Tx: [ ");
const QString RxLabel = QStringLiteral("Rx: [ ");
const QString FrameEnd = QStringLiteral(" ]");

// A cell quoted in a message: one line, and short enough to read.
QString Quoted(const QString& text)
{
    constexpr int Longest = 40;
    // A 50-character cell shows its first 40 characters followed by "...". Line feeds become
    // symbols too, so the message stays on one line.
    const QString shown = text.size() > Longest ? text.left(Longest) + QStringLiteral("...") : text;
    return QLatin1Char('"') + VisibleControlCharacters(shown, false) + QLatin1Char('"');
}

std::optional<TComLogKind> ReplyKind(const QStringList& fields, const QString& frame)
{
    // Unmatched is tested first: its row has no Field, and its Description cell holds the
    // generated unmatched note rather than row data.
    if (fields[lcField].isEmpty() && fields[lcDescription].startsWith(QLatin1String(UnmatchedNote)))
        return TComLogKind::Unmatched;
    const QString& raw = fields[lcRawData];
    // The notes are the exact texts MissingAnswerNote writes in place of Raw Data. An exception
    // answer carries "refused: ..." there instead and falls through to Rx by its frame.
    if (raw == QLatin1String(NoAnswerNote))
        return TComLogKind::Timeout;
    if (raw == QLatin1String(NotSentNote))
        return TComLogKind::NotSent;
    if (raw == QLatin1String(AbandonedNote))
        return TComLogKind::Abandoned;
    if (raw == QLatin1String(CancelledNote))
        return TComLogKind::Cancelled;
    if (!frame.isEmpty())
        return TComLogKind::Rx;
    return std::nullopt;
}

// The function code of a request, ":0F03..." or ":0F10...".
TModBusAccess RequestAccess(const QString& frame)
{
    // Skips ":" and the two slave digits: ":0F10..." gives "10" and reads as a write, as does
    // "06"; every other code reads as a read.
    const QString function = frame.mid(3, 2);
    return function == QLatin1String("06") || function == QLatin1String("10") ? mbaWrite : mbaRead;
}

} // namespace

const QStringList& ComLogCsvHeaders()
{
    static const QStringList headers = ComLogHeaders() + QStringList{QStringLiteral("Time [ms]")};
    return headers;
}

QStringList ComLogCsvFields(const TComLogRow& row, int event)
{
    QStringList fields;
    fields.reserve(ComLogCsvColumnCount);
    for (const TComLogText& cell : ComLogCells(row, event))
        fields.append(ComLogSavedText(cell));
    fields.append(QString::number(row.TimeMs));
    return fields;
}

std::optional<TComLogCsvRecord> ComLogRecordFromCsvFields(const QStringList& fields, QString* why)
{
    const auto refuse = [why](const QString& reason) -> std::optional<TComLogCsvRecord> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // Fewer than 12 cells is refused; more is let through here, and the reader compares the count
    // with the header.
    if (fields.size() < ComLogCsvColumnCount)
        return refuse(QStringLiteral("%1 cells instead of %2").arg(fields.size()).arg(ComLogCsvColumnCount));
    TComLogCsvRecord record;
    bool ok = false;
    record.Event = fields[lcEvent].toInt(&ok);
    if (!ok || record.Event < 1)
        return refuse(QStringLiteral("the event %1 is not a number from 1").arg(Quoted(fields[lcEvent])));
    TComLogRow& row = record.Row;
    row.TimeMs = fields[ComLogCsvTimeColumn].toLongLong(&ok);
    if (!ok || row.TimeMs < 0)
        return refuse(QStringLiteral("the time %1 is not a whole number of milliseconds")
                          .arg(Quoted(fields[ComLogCsvTimeColumn])));
    const QString& text = fields[lcString];
    const bool sent = text.startsWith(TxLabel);
    // Both labels are 6 characters and FrameEnd is 2, so the shortest accepted cell is "Tx: [  ]".
    // "Tx: [ ]" starts and ends right, but only by overlap, and the size test refuses it.
    if ((!sent && !text.startsWith(RxLabel)) || !text.endsWith(FrameEnd) ||
        text.size() < TxLabel.size() + FrameEnd.size())
        return refuse(QStringLiteral("the String cell %1 is neither \"Tx: [ ... ]\" nor \"Rx: [ ... ]\"")
                          .arg(Quoted(text)));
    // "Tx: [ :0103 ]" gives ":0103", with symbols turned back into the control characters they
    // stood for.
    row.Frame = ControlCharactersFromSymbols(
        text.mid(TxLabel.size(), text.size() - TxLabel.size() - FrameEnd.size()));
    row.Field = fields[lcField];
    row.Description = fields[lcDescription];
    if (sent) {
        if (!row.Frame.startsWith(QLatin1Char(':')))
            return refuse(QStringLiteral("the request %1 does not start with \":\"").arg(Quoted(row.Frame)));
        row.Kind = TComLogKind::Tx;
        // Is32Bit stays false, as the cells do not tell it.
        row.Access = RequestAccess(row.Frame);
        return record;
    }
    // A reply keeps mbaRead here; the reader copies the access of the request it follows.
    const std::optional<TComLogKind> kind = ReplyKind(fields, row.Frame);
    if (!kind)
        return refuse(QStringLiteral("an answer without a frame and without a note saying why"));
    row.Kind = *kind;
    if (row.Kind == TComLogKind::Unmatched)
        row.Description.clear();
    return record;
}

QString ComLogToCsv(const TComLog& log)
{
    QString csv = CsvRecord(ComLogCsvHeaders());
    for (int index = 0; index < log.Count(); ++index)
        csv += CsvRecord(ComLogCsvFields(log.Row(index), index + 1));
    return csv;
}

bool ExportComLogCsv(const TComLog& log, const QString& path, QString* error)
{
    return SaveFileAtomically(path, ComLogToCsv(log).toUtf8(), error);
}
