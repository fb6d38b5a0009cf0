/*
 * Writes CSV text: CsvRecord sends each field through CsvField, joins them with commas and ends
 * the record with CRLF. For example, a"b becomes "a""b".
 */
#include "util/Csv.h"

#include <QLocale>

QString CsvField(const QString& text)
{
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!quote)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvRecord(const QStringList& fields)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString& field : fields)
        out.append(CsvField(field));
    return out.join(QLatin1Char(',')) + QLatin1String("\r\n");
}

QString CsvNumber(double value)
{
    // Fixed notation with the shortest digits: 1e6 becomes 1000000.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}
