/*
 * Builds the text of each cell in one communication-log row from a frame and its parsed tokens.
 * Hex fields get a second line in blue carrying a decimal value or a command name, using the
 * grid's inline font markup.
 */
#include "panels/ComLogRows.h"

#include "util/StrUtils.h"

namespace {

const QString LineBreak = QStringLiteral("\r\n");

QString Blue(const QString& text)
{
    return QStringLiteral("<FONT color=\"clBlue\">") + text + QStringLiteral("</FONT>");
}

// Empty digits leave the cell empty, so a frame without a register or byte count shows nothing
// there. Otherwise the digits are followed by a blue line holding Hex2Dec of them.
QString CountCell(const QString& digits)
{
    if (digits.isEmpty())
        return {};
    return digits + LineBreak + Blue(QStringLiteral("Dec: ") + QString::number(Hex2Dec(digits)));
}

} // namespace

TComLogCells MakeLogCells(int event, const QString& direction, const QString& buffer, const TModBusTokens& tokens,
                          const QString& field, const QString& description)
{
    TComLogCells cells;
    cells[lcEvent] = QString::number(event);
    cells[lcString] = direction + QStringLiteral(": [<b> ") + buffer + QStringLiteral(" </b>]");
    cells[lcSlave] = tokens.SlaveAddr;
    cells[lcCommand] = tokens.Command + LineBreak + Blue(CommandName(tokens.Command));
    cells[lcAddress] = tokens.Address;
    cells[lcNumRegisters] = CountCell(tokens.NumRegs);
    cells[lcNumBytes] = CountCell(tokens.Numbytes);
    // The raw-data cell gets text only when the frame carried data; otherwise it stays empty.
    if (!tokens.Data.isEmpty())
        cells[lcRawData] = tokens.Data + LineBreak + Blue(QStringLiteral("String: \"") + tokens.DataAsString + '"');
    cells[lcLRC] = tokens.LRC;
    cells[lcField] = field;
    cells[lcDescription] = description;
    return cells;
}
