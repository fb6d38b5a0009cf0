/*
 * Turns the log into CSV text, with one header record and one record per row, and saves it as
 * UTF-8 through SaveFileAtomically.
 */
#include "widgets/ComLogCsv.h"

#include "widgets/ComLog.h"
#include "widgets/Csv.h"
#include "widgets/Markup.h"
#include "widgets/SaveFile.h"

QString ComLogToCsv(const TComLog& log)
{
    // An extra last column holds each row's time in milliseconds since the epoch.
    QString csv = CsvRecord(ComLogHeaders() + QStringList{QStringLiteral("Time [ms]")});
    for (const TComLogRow& row : log.Rows()) {
        QStringList fields;
        fields.reserve(ComLogColumnCount + 1);
        for (const QString& cell : row.Cells)
            fields.append(MarkupToPlainText(cell));
        fields.append(QString::number(row.TimeMs));
        csv += CsvRecord(fields);
    }
    return csv;
}

bool ExportComLogCsv(const TComLog& log, const QString& path, QString* error)
{
    return SaveFileAtomically(path, ComLogToCsv(log).toUtf8(), error);
}
