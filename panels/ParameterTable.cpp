/*
 * Looks up parameter rows by field name and converts between a row's register value and the text
 * its control shows. Scaled rows go through the row's unit scale and fixed formatting; every other
 * kind is read and shown as a plain integer.
 */
#include "panels/ParameterTable.h"

#include "util/NumberFormat.h"
#include "util/Units.h"

// A linear search: the first row whose field matches wins, and nullptr means the table has no such
// field.
const TParameterRow* FindParameter(TParameterTable table, const QString& field)
{
    for (const TParameterRow& row : table) {
        if (field == QLatin1String(row.Field.data(), qsizetype(row.Field.size())))
            return &row;
    }
    return nullptr;
}

QString TParameterRow::FieldCaption() const
{
    // "Pump Head Type:" gives "Pump Head Type".
    QString caption = CaptionText().trimmed();
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption;
}

QString ShownText(const TParameterRow& row, int value)
{
    if (row.Kind == TValueKind::Scaled)
        return FormatFixed(Units::FromRegister(value, row.Scale), row.Precision, row.Decimals);
    return QString::number(value);
}

std::optional<qint64> RegisterValueOf(const TParameterRow& row, const QString& text)
{
    if (row.Kind == TValueKind::Scaled) {
        const std::optional<double> value = ParseFloat(text);
        // Text that is not a number gives nothing, never zero.
        if (!value)
            return std::nullopt;
        return Units::ToRegister(*value, row.Scale);
    }
    return ParseInteger(text);
}
