// A saved communication log (ComLogCsv.h) read back into its rows: the CSV as "Save Log..." writes it, and
// the same with semicolons or tabs between the cells (a spreadsheet's "save as"), CRLF or LF line ends,
// with or without a byte-order mark. Anything else is refused whole, with one line naming the row.
#pragma once

#include "comm/ComLog.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Without rows, `error` says why: "row 12 (line 25): ..." or "line 1: not a communication log: ...".
std::optional<QList<TComLogRow>> ReadComLogCsv(const QByteArray& data, QString* error);

// The same from a file; `error` then starts with the path.
std::optional<QList<TComLogRow>> LoadComLogCsv(const QString& path, QString* error);

// A log larger than this is not one a panel saved (100 000 rows take about 25 MiB).
inline constexpr qint64 MaxComLogCsvMiB = 256;
