// The communication log written as CSV (RFC 4180): a header record, then one record per row with the
// 11 grid columns as plain text (no markup; a line break inside a cell kept inside its quotes; any other
// control character as its visible symbol) and the row's time in milliseconds since 1970-01-01 UTC as a
// 12th column "Time [ms]". A record is turned back into its row here too, beside the writing, so a saved
// log and its reader (ComLogCsvReader.h) always agree on what each cell means.
#pragma once

#include "comm/ComLog.h"

#include <QString>
#include <QStringList>

#include <optional>

inline constexpr int ComLogCsvTimeColumn = ComLogColumnCount;
inline constexpr int ComLogCsvColumnCount = ComLogCsvTimeColumn + 1;

// "Event", ..., "Description", "Time [ms]".
const QStringList& ComLogCsvHeaders();

// The cells of `row` saved as event number `event`.
QStringList ComLogCsvFields(const TComLogRow& row, int event);

struct TComLogCsvRecord
{
    int Event = 0;
    TComLogRow Row;
};

// The row the cells were saved from. What the cells do not tell is left as a new row has it: Is32Bit, and
// the access of a reply (the request before it tells). Without a row, `why` says what is wrong.
std::optional<TComLogCsvRecord> ComLogRecordFromCsvFields(const QStringList& fields, QString* why);

QString ComLogToCsv(const TComLog& log);

// Written atomically (QSaveFile) in UTF-8; false and the reason in `error` when it cannot be written.
bool ExportComLogCsv(const TComLog& log, const QString& path, QString* error = nullptr);
