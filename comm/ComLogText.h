// The cell texts of a communication-log row, made from what the row holds when a cell is shown or exported.
// A cell is a short list of runs in the grid's markup vocabulary: plain, bold, blue or red text and line
// breaks. The same runs give the grid what it draws, the inline markup the panels always wrote
// ("Tx: [<b> :0F030000000A?? </b>]", `<FONT color="clBlue">` ... `</FONT>`, CR LF) and the plain text of
// the CSV, so the three can never disagree. Instrument data in a cell is text, never markup.
#pragma once

#include "comm/ComLog.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

enum class TComLogStyle : std::uint8_t
{
    Plain,
    Bold,
    Blue, // what a value means: a command's name, a count in decimal, data read as text
    Red,  // a note where there is no answer, or where a frame answered nothing
    LineBreak,
};

struct TComLogRun
{
    TComLogStyle Style = TComLogStyle::Plain;
    QString Text; // empty for a line break

    friend bool operator==(const TComLogRun&, const TComLogRun&) = default;
};

using TComLogText = QList<TComLogRun>;
using TComLogCells = std::array<TComLogText, ComLogColumnCount>;

// The 11 cells of `row`; `event` is the number shown in its first column.
TComLogCells ComLogCells(const TComLogRow& row, int event);

// The text with the grid's inline markup, exactly as the panels wrote their cells.
QString ComLogMarkup(const TComLogText& text);
// The text without markup; every line break, also one inside instrument data, becomes "\n".
QString ComLogPlainText(const TComLogText& text);
// The plain text as a saved log holds it: every other control character (the NUL padding of an instrument's
// string, a tab, an escape) becomes its visible symbol, as the grid's accessible text shows it, so the file
// stays plain text that every tool can read.
QString ComLogSavedText(const TComLogText& text);

// Control characters as their visible symbols: U+2400 "␀" to U+241F for 0 to 31, U+2421 "␡" for DEL;
// line feeds stay when `keepLineFeeds`.
QString VisibleControlCharacters(QString text, bool keepLineFeeds);
// The control characters back from their symbols.
QString ControlCharactersFromSymbols(QString text);
