/*
 * Reads a saved log back into rows, all or nothing. ReadComLogCsv decodes UTF-8, finding the first
 * bad line for the message, and drops a byte-order mark. It takes the separator from the character
 * after the first header name and lets TCsvScanner cut records, each with the line it starts on.
 * The header must match ComLogCsvHeaders name by name. Every other non-blank record must have the
 * header's cell count, parse through ComLogRecordFromCsvFields, and carry a rising event number.
 * Replies then take the access of the request before them.
 */
#include "comm/ComLogCsvReader.h"

#include "comm/ComLogCsv.h"
#include "comm/ComLogText.h"

#include <QFile>
#include <QStringDecoder>

namespace {

struct TRecord
{
    QStringList Fields;
    int Line = 0; // where the record starts, counted from 1
};

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + VisibleControlCharacters(text, false) + QLatin1Char('"');
}

// The first line that is not UTF-8, counted from 1; 0 when all are.
int FirstLineNotUtf8(const QByteArray& data)
{
    // Each line gets a fresh decoder, so the failing line can be counted. A UTF-8 multi-byte
    // sequence never contains the '\n' byte, so cutting at '\n' splits no character.
    int line = 1;
    qsizetype start = 0;
    // After a final '\n', start equals the size and one empty last line is decoded; without a
    // '\n', start passes the size and the loop ends.
    while (start <= data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        QStringDecoder decoder(QStringDecoder::Utf8);
        [[maybe_unused]] const QString text = decoder(data.mid(start, end - start));
        if (decoder.hasError())
            return line;
        start = end + 1;
        ++line;
    }
    return 0;
}

// RFC 4180 records with the given separator; a record ends at LF, CR LF or a lone CR outside quotes.
class TCsvScanner
{
public:
    // Only a reference to the text is kept, so the text must outlive the scanner.
    TCsvScanner(const QString& text, QChar separator) : FText(text), FSeparator(separator) {}

    bool AtEnd() const { return FPos >= FText.size(); }
    int Line() const { return FLine; }

    // The next record; false with `error` when it is malformed.
    bool Next(TRecord& record, QString& error)
    {
        // The record's line is set before any error, so a failing record still reports where it
        // began.
        record = {{}, FLine};
        QString field;
        bool quoted = false;     // the current field started with a quote
        bool afterQuote = false; // its closing quote was read
        // Kept for the message on an unclosed quote, which may be many lines back.
        int quoteLine = FLine;
        for (;;) {
            // The last record may end without a line break; only an open quote makes the end of
            // input an error.
            if (FPos >= FText.size()) {
                if (quoted && !afterQuote) {
                    error = QStringLiteral("a quoted cell opened on line %1 is not closed").arg(quoteLine);
                    return false;
                }
                record.Fields.append(field);
                return true;
            }
            const QChar c = FText.at(FPos++);
            if (quoted && !afterQuote) {
                if (c == QLatin1Char('"')) {
                    // A doubled quote inside quotes is one literal quote, and the scan skips both.
                    if (FPos < FText.size() && FText.at(FPos) == QLatin1Char('"')) {
                        field += c;
                        ++FPos;
                    } else {
                        afterQuote = true;
                    }
                } else if (c == QLatin1Char('\r')) {
                    if (FPos < FText.size() && FText.at(FPos) == QLatin1Char('\n'))
                        ++FPos;
                    field += QLatin1Char('\n');
                    ++FLine;
                } else {
                    if (c == QLatin1Char('\n'))
                        ++FLine;
                    field += c;
                }
                continue;
            }
            if (c == FSeparator) {
                record.Fields.append(field);
                field.clear();
                quoted = afterQuote = false;
                continue;
            }
            // CR LF counts as one line end and one line.
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                if (c == QLatin1Char('\r') && FPos < FText.size() && FText.at(FPos) == QLatin1Char('\n'))
                    ++FPos;
                ++FLine;
                record.Fields.append(field);
                return true;
            }
            // After a closing quote only a separator or a line end may follow, so "ab"c is
            // refused.
            if (afterQuote) {
                error = QStringLiteral("%1 after the closing quote of a cell").arg(Quoted(c));
                return false;
            }
            if (c == QLatin1Char('"')) {
                // A quote opens a cell only as its first character, so a"b is refused.
                if (!field.isEmpty()) {
                    error = QStringLiteral("a quote inside the unquoted cell %1").arg(Quoted(field));
                    return false;
                }
                quoted = true;
                quoteLine = FLine;
                continue;
            }
            field += c;
        }
    }

private:
    const QString& FText;
    QChar FSeparator;
    qsizetype FPos = 0;
    int FLine = 1;
};

bool IsBlank(const TRecord& record)
{
    // An empty line scans as one empty cell and is skipped.
    return record.Fields.size() == 1 && record.Fields.first().isEmpty();
}

// The header names this format; the character after its first name separates the cells.
std::optional<QChar> Separator(const QString& text)
{
    const QString first = ComLogCsvHeaders().first();
    // "Event;String;..." gives ';'. Text that is only "Event", or anything else after it, is not
    // this format.
    if (!text.startsWith(first) || text.size() == first.size())
        return std::nullopt;
    const QChar separator = text.at(first.size());
    if (separator != QLatin1Char(',') && separator != QLatin1Char(';') && separator != QLatin1Char('\t'))
        return std::nullopt;
    return separator;
}

QString HeaderMismatch(const QStringList& names)
{
    const QStringList& expected = ComLogCsvHeaders();
    // Only the first 12 names are compared. More header names are allowed, but each row must then
    // have as many cells as the header.
    for (int column = 0; column < expected.size(); ++column) {
        if (column >= names.size())
            return QStringLiteral("the header ends before column %1, \"%2\"")
                .arg(column + 1)
                .arg(expected[column]);
        if (names[column] != expected[column])
            return QStringLiteral("column %1 is %2, not \"%3\"")
                .arg(column + 1)
                .arg(Quoted(names[column]), expected[column]);
    }
    return {};
}

} // namespace

std::optional<QList<TComLogRow>> ReadComLogCsv(const QByteArray& data, QString* error)
{
    const auto refuse = [error](const QString& reason) -> std::optional<QList<TComLogRow>> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    const QString notALog = QStringLiteral("line 1: not a communication log: ");
    // Empty data is refused before decoding.
    if (data.isEmpty())
        return refuse(QStringLiteral("the file is empty, not a communication log"));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(data);
    if (decoder.hasError())
        return refuse(QStringLiteral("line %1: not UTF-8 text").arg(FirstLineNotUtf8(data)));
    // The mark is removed after decoding, so Separator sees "Event" at the very start.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const std::optional<QChar> separator = Separator(text);
    if (!separator)
        return refuse(notALog + QStringLiteral("its header does not start with \"Event,String,\""));

    TCsvScanner scanner(text, *separator);
    TRecord header;
    QString reason;
    // The header comes from the same scanner, so the line numbers of the rows keep counting from
    // it.
    if (!scanner.Next(header, reason))
        return refuse(notALog + reason);
    const QString mismatch = HeaderMismatch(header.Fields);
    if (!mismatch.isEmpty())
        return refuse(notALog + mismatch);

    QList<TComLogRow> rows;
    int previousEvent = 0;
    // A reply reads its frame by the access of the request it answers.
    std::optional<TComLogRow> lastRequest;
    TRecord record;
    while (!scanner.AtEnd()) {
        // The row number counts only kept rows, so blank lines do not shift it. The lambda reads
        // `record` by reference and so gives the line of the record just scanned.
        const int number = int(rows.size()) + 1;
        const auto where = [&] { return QStringLiteral("row %1 (line %2): ").arg(number).arg(record.Line); };
        if (!scanner.Next(record, reason))
            return refuse(where() + reason);
        if (IsBlank(record))
            continue;
        if (record.Fields.size() != header.Fields.size())
            return refuse(
                where() +
                QStringLiteral("%1 cells instead of %2").arg(record.Fields.size()).arg(header.Fields.size()));
        const std::optional<TComLogCsvRecord> read = ComLogRecordFromCsvFields(record.Fields, &reason);
        if (!read)
            return refuse(where() + reason);
        // Events must strictly rise, but gaps are allowed: 1, 2, 5 is read, while 3 after 5 is
        // refused.
        if (read->Event <= previousEvent)
            return refuse(where() + QStringLiteral("event %1 follows event %2: the rows are out of order")
                                        .arg(read->Event)
                                        .arg(previousEvent));
        previousEvent = read->Event;
        TComLogRow row = read->Row;
        // An unmatched row neither takes the request's access nor replaces the remembered request.
        // A reply whose Field differs from the last request's keeps mbaRead.
        if (row.Kind == TComLogKind::Tx)
            lastRequest = row;
        else if (row.Kind != TComLogKind::Unmatched && lastRequest && lastRequest->Field == row.Field)
            row.Access = lastRequest->Access;
        rows.append(row);
    }
    return rows;
}

std::optional<QList<TComLogRow>> LoadComLogCsv(const QString& path, QString* error)
{
    QFile file(path);
    const auto refuse = [&](const QString& reason) -> std::optional<QList<TComLogRow>> {
        if (error)
            *error = path + QStringLiteral(": ") + reason;
        return std::nullopt;
    };
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    // One byte more than the limit is read, so a larger file is detected without reading all of
    // it.
    const qint64 maxBytes = MaxComLogCsvMiB * 1024 * 1024;
    const QByteArray data = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(file.errorString());
    if (data.size() > maxBytes)
        return refuse(
            QStringLiteral("larger than %1 MiB, not a saved communication log").arg(MaxComLogCsvMiB));
    QString reason;
    std::optional<QList<TComLogRow>> rows = ReadComLogCsv(data, &reason);
    if (!rows)
        return refuse(reason);
    return rows;
}
