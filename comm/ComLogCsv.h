// The communication log written as CSV (RFC 4180): a header record, then one record per row with the
// 11 grid columns as plain text (no markup; a line break inside a cell kept inside its quotes) and the
// row's time in milliseconds since 1970-01-01 UTC as a 12th column "Time [ms]".
#pragma once

#include <QString>

class TComLog;

QString ComLogToCsv(const TComLog& log);

// Written atomically (QSaveFile) in UTF-8; false and the reason in `error` when it cannot be written.
bool ExportComLogCsv(const TComLog& log, const QString& path, QString* error = nullptr);
