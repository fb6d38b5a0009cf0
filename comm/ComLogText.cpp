/*
 * Makes the 11 cells of a log row as lists of styled runs and renders them as grid markup, plain
 * text or saved text. ComLogCells reads the frame into tokens by the row's kind and access and
 * fills the columns from them. Red notes stand in where an answer is missing or refused, or the
 * frame was unmatched. VisibleControlCharacters and ControlCharactersFromSymbols swap control
 * characters and their symbols both ways, for writing and reading the CSV.
 */
#include "comm/ComLogText.h"

#include "modbus/ModbusCodec.h"
#include "util/StrUtils.h"

namespace {

// A control code c shows as FirstControlSymbol + c, e.g. 0x0D as 0x240D; 0x7F shows as
// DeleteSymbol.
constexpr char16_t FirstControlSymbol = 0x2400;
constexpr char16_t DeleteSymbol = 0x2421;

TComLogRun Run(TComLogStyle style, const QString& text)
{
    return {style, text};
}

const TComLogRun LineBreak{TComLogStyle::LineBreak, {}};

TComLogText PlainCell(const QString& text)
{
    // An empty text gives a cell with no runs at all.
    if (text.isEmpty())
        return {};
    return {Run(TComLogStyle::Plain, text)};
}

// "000A" over "Dec: 10".
TComLogText CountCell(const QString& digits)
{
    // A missing count gives an empty cell rather than "Dec: 0".
    if (digits.isEmpty())
        return {};
    return {Run(TComLogStyle::Plain, digits), LineBreak,
            Run(TComLogStyle::Blue, QStringLiteral("Dec: ") + QString::number(Hex2Dec(digits)))};
}

TComLogText NoteCell(const QString& note)
{
    return {Run(TComLogStyle::Red, note)};
}

// The fields of the frame as the panel read them when it logged the frame: a request by its own access,
// an answer only when it answers a read (the answer to a write decodes nothing).
TModBusTokens TokensOf(const TComLogRow& row)
{
    switch (row.Kind) {
    case TComLogKind::Tx:
        return row.Access == mbaWrite ? WriteTokenize(row.Frame, ttTx, row.Is32Bit)
                                      : ReadTokenize(row.Frame, ttTx, row.Is32Bit);
    case TComLogKind::Rx:
    case TComLogKind::Timeout:
        return row.Access == mbaRead ? ReadTokenize(row.Frame, ttRx, row.Is32Bit) : TModBusTokens{};
    case TComLogKind::Unmatched:
        // No request tells an unmatched frame's access, so it is always read as a 16-bit read
        // answer.
        return ReadTokenize(row.Frame, ttRx, false);
    case TComLogKind::NotSent:
    case TComLogKind::Abandoned:
    case TComLogKind::Cancelled:
        break;
    }
    return {};
}

// ComLogCsv.cpp's ReplyKind compares Raw Data with these same constants to recover the row's kind.
QString MissingAnswerNote(TComLogKind kind)
{
    switch (kind) {
    case TComLogKind::Timeout:
        return QLatin1String(NoAnswerNote);
    case TComLogKind::NotSent:
        return QLatin1String(NotSentNote);
    case TComLogKind::Abandoned:
        return QLatin1String(AbandonedNote);
    case TComLogKind::Cancelled:
        return QLatin1String(CancelledNote);
    case TComLogKind::Tx:
    case TComLogKind::Rx:
    case TComLogKind::Unmatched:
        break;
    }
    return {};
}

void AppendPlain(QString& out, const QString& text)
{
    if (!text.contains(QLatin1Char('\r'))) {
        out += text;
        return;
    }
    QString lines = text;
    // "a\r\nb\rc" becomes "a\nb\nc": CR LF is replaced first so that it yields one LF, not two.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out += lines;
}

} // namespace

TComLogCells ComLogCells(const TComLogRow& row, int event)
{
    const TModBusTokens tokens = TokensOf(row);
    TComLogCells cells;
    cells[lcEvent] = PlainCell(QString::number(event));
    // The frame is bolded between spaces, so its saved text is "Tx: [ frame ]", which the CSV
    // reader strips by those labels.
    cells[lcString] = {Run(TComLogStyle::Plain,
                           row.Kind == TComLogKind::Tx ? QStringLiteral("Tx: [") : QStringLiteral("Rx: [")),
                       Run(TComLogStyle::Bold, QLatin1Char(' ') + row.Frame + QLatin1Char(' ')),
                       Run(TComLogStyle::Plain, QStringLiteral("]"))};
    cells[lcSlave] = PlainCell(tokens.SlaveAddr);
    // The Command cell always has its two runs and the break, even when the frame gave no command.
    cells[lcCommand] = {Run(TComLogStyle::Plain, tokens.Command), LineBreak,
                        Run(TComLogStyle::Blue, CommandName(tokens.Command))};
    cells[lcAddress] = PlainCell(tokens.Address);
    cells[lcNumRegisters] = CountCell(tokens.NumRegs);
    cells[lcNumBytes] = CountCell(tokens.Numbytes);
    const QString missing = MissingAnswerNote(row.Kind);
    // An exception answer goes first, then a missing-answer note, then decoded data. Without any
    // of these, Raw Data stays empty.
    if (row.Kind == TComLogKind::Rx && IsExceptionAnswer(row.Frame)) {
        cells[lcRawData] = NoteCell(QStringLiteral("refused: ") + ExceptionText(ExceptionCodeOf(row.Frame)));
    } else if (!missing.isEmpty()) {
        cells[lcRawData] = NoteCell(missing);
    } else if (!tokens.Data.isEmpty()) {
        cells[lcRawData] = {
            Run(TComLogStyle::Plain, tokens.Data), LineBreak,
            Run(TComLogStyle::Blue, QStringLiteral("String: \"") + tokens.DataAsString + QLatin1Char('"'))};
    }
    cells[lcLRC] = PlainCell(tokens.LRC);
    cells[lcField] = PlainCell(row.Field);
    // An unmatched row shows a fixed note in place of its own description.
    if (row.Kind == TComLogKind::Unmatched)
        cells[lcDescription] = NoteCell(QLatin1String(UnmatchedNote) +
                                        QStringLiteral(": not the answer to the request on the line"));
    else
        cells[lcDescription] = PlainCell(row.Description);
    return cells;
}

QString ComLogMarkup(const TComLogText& text)
{
    QString markup;
    for (const TComLogRun& run : text) {
        switch (run.Style) {
        case TComLogStyle::Plain:
            markup += run.Text;
            break;
        case TComLogStyle::Bold:
            markup += QStringLiteral("<b>") + run.Text + QStringLiteral("</b>");
            break;
        case TComLogStyle::Blue:
            markup += QStringLiteral("<FONT color=\"clBlue\">") + run.Text + QStringLiteral("</FONT>");
            break;
        case TComLogStyle::Red:
            markup += QStringLiteral("<FONT color=\"clRed\">") + run.Text + QStringLiteral("</FONT>");
            break;
        case TComLogStyle::LineBreak:
            // Markup breaks lines with CR LF, while plain text uses LF.
            markup += QStringLiteral("\r\n");
            break;
        }
    }
    return markup;
}

QString ComLogPlainText(const TComLogText& text)
{
    QString plain;
    for (const TComLogRun& run : text) {
        if (run.Style == TComLogStyle::LineBreak)
            plain += QLatin1Char('\n');
        else
            AppendPlain(plain, run.Text);
    }
    return plain;
}

QString ComLogSavedText(const TComLogText& text)
{
    // LF is kept for line breaks inside quoted CSV cells; every other control character is saved
    // as its symbol.
    return VisibleControlCharacters(ComLogPlainText(text), true);
}

QString VisibleControlCharacters(QString text, bool keepLineFeeds)
{
    for (QChar& c : text) {
        const char16_t code = c.unicode();
        // Only LF is ever exempt, so a CR always becomes its symbol.
        if (code < 0x20 && !(keepLineFeeds && code == u'\n'))
            c = QChar(char16_t(FirstControlSymbol + code));
        else if (code == 0x7F)
            c = QChar(DeleteSymbol);
    }
    return text;
}

QString ControlCharactersFromSymbols(QString text)
{
    for (QChar& c : text) {
        const char16_t code = c.unicode();
        // Any of these symbols becomes its control character, whatever produced it.
        if (code >= FirstControlSymbol && code < FirstControlSymbol + 0x20)
            c = QChar(char16_t(code - FirstControlSymbol));
        else if (code == DeleteSymbol)
            c = QChar(char16_t(0x7F));
    }
    return text;
}
