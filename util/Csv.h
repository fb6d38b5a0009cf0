// CSV text as RFC 4180 writes it: comma-separated, CRLF after each record, fields quoted only when needed.
#pragma once

#include <QString>
#include <QStringList>

// A field quoted when it holds a comma, a double quote, a carriage return or a line feed;
// inner double quotes are doubled.
QString CsvField(const QString& text);

// One record with its CRLF.
QString CsvRecord(const QStringList& fields);

// A number as a CSV field: C locale, no exponent, the shortest digits that read back to the same double.
QString CsvNumber(double value);
