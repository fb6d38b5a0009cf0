#include "comm/ComLogCsv.h"

#include "comm/ComLog.h"
#include "comm/ComLogText.h"
#include "util/Csv.h"
#include "util/SaveFile.h"

QString ComLogToCsv(const TComLog& log)
{
    QString csv = CsvRecord(ComLogHeaders() + QStringList{QStringLiteral("Time [ms]")});
    QStringList fields;
    fields.reserve(ComLogColumnCount + 1);
    for (int index = 0; index < log.Count(); ++index) {
        const TComLogRow& row = log.Row(index);
        fields.clear();
        for (const TComLogText& cell : ComLogCells(row, index + 1))
            fields.append(ComLogPlainText(cell));
        fields.append(QString::number(row.TimeMs));
        csv += CsvRecord(fields);
    }
    return csv;
}

bool ExportComLogCsv(const TComLog& log, const QString& path, QString* error)
{
    return SaveFileAtomically(path, ComLogToCsv(log).toUtf8(), error);
}
