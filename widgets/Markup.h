// The inline markup of the TMS components (grid cells, status-bar panels, title strips) turned into Qt rich
// text. Known tags: <b> <i> <u> and their closing tags (any case), <FONT color="..."> ... </FONT>, <br>.
// Everything else, including a lone "<" or "&" in instrument data, is shown as it stands.
// Carriage return + line feed (or a single CR or LF) is a line break; runs of blanks are kept.
#pragma once

#include <QColor>
#include <QString>

// Qt rich text for a QLabel or a QTextDocument.
QString MarkupToHtml(const QString& markup);

// The text without tags; every line break becomes "\n".
QString MarkupToPlainText(const QString& markup);

// The plain text as assistive technology should read it: control characters (a NUL of an instrument's
// padded string), which the screen shows as boxes and which would cut the text on its way to a screen
// reader, become their visible symbols (U+2400 "␀" and following); line breaks and tabs stay.
QString MarkupToAccessibleText(const QString& markup);

// A colour as the markup names it: Delphi names (clBlue, clNavy, ...), Qt/SVG names, #RRGGBB.
// Invalid QColor for a name nobody knows.
QColor MarkupColor(const QString& name);
