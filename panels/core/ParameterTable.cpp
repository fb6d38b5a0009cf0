/*
 * Finds parameter rows by register name and converts between a row's register value and the text
 * its control shows or a text the user typed. ShownValueText chooses the form by the row's kind
 * and, for edits, falls back to ShownText plus the suffix. TypedRegisterValue parses the text,
 * checks its range in register counts before converting it, and on a refusal builds a message that
 * names the field and its range in the typed units.
 */
#include "panels/core/ParameterTable.h"

#include "util/NumberFormat.h"
#include "util/Units.h"

const TParameterRow* FindParameter(TParameterTable table, const QString& field)
{
    for (const TParameterRow& row : table) {
        // The match is exact and case-sensitive; if a table names a field twice, the first row
        // wins.
        if (field == QLatin1String(row.Field.data(), qsizetype(row.Field.size())))
            return &row;
    }
    return nullptr;
}

QString TParameterRow::FieldCaption() const
{
    QString caption = CaptionText().trimmed();
    // "Vacuum Level:" becomes "Vacuum Level".
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption;
}

QStringList TParameterRow::ItemTexts() const
{
    QStringList items;
    for (std::string_view item : Items)
        items << QString::fromUtf8(item.data(), qsizetype(item.size()));
    return items;
}

QString ShownValueText(const TParameterRow& row, int value)
{
    switch (row.Kind) {
    case TValueKind::Flag:
        return value == 1 ? QStringLiteral("checked") : QStringLiteral("unchecked");
    case TValueKind::ListIndex:
        // QStringList::value gives an empty string for an index outside the items, a negative
        // value included.
        return row.ItemTexts().value(value);
    case TValueKind::ListIndexOrFirst:
        // Any value other than 1, negative included, selects item 0.
        return row.ItemTexts().value(value == 1 ? 1 : 0);
    case TValueKind::Integer:
    case TValueKind::Scaled:
        break;
    }
    return ShownText(row, value) + row.SuffixText();
}

QString ShownText(const TParameterRow& row, int value)
{
    if (row.Kind == TValueKind::Scaled)
        return FormatFixed(Units::FromRegister(value, row.Scale), row.Precision, row.Decimals);
    return QString::number(value);
}

TTypedRegister TypedRegisterValue(const TParameterRow& row, const QString& text, bool wide,
                                  const QLocale& locale)
{
    TTypedRegister typed;
    // What a register takes: 16 bits unsigned; 32 bits signed or unsigned.
    const qint64 low = wide ? qint64(INT32_MIN) : 0;
    const qint64 high = wide ? qint64(UINT32_MAX) : 0xFFFF;
    // Integer rows are checked with scale 1, so their counts equal the typed value.
    const double scale = row.Kind == TValueKind::Scaled ? row.Scale : 1.0;
    double value = 0;
    if (row.Kind == TValueKind::Scaled) {
        const std::optional<double> parsed = ParseFloat(text, locale);
        typed.NotANumber = !parsed;
        value = parsed.value_or(0);
    } else {
        const std::optional<qint64> parsed = ParseInteger(text, locale);
        typed.NotANumber = !parsed;
        value = double(parsed.value_or(0));
    }
    if (typed.NotANumber)
        return typed;
    // Compared before rounding, with half a count to spare: what rounds into the register fits.
    const double counts = value * scale;
    // Example with scale 1000 on a 16-bit register: 65.5355 gives 65535.5 counts, which is not
    // below 65535.5, so it is refused before ToRegister runs.
    if (counts > double(low) - 0.5 && counts < double(high) + 0.5) {
        typed.Value = row.Kind == TValueKind::Scaled ? Units::ToRegister(value, scale) : qint64(value);
        // The converted value must still lie within the ends.
        if (typed.Value >= low && typed.Value <= high)
            return typed;
    }
    const QString unit = QString::fromUtf8(row.Suffix.data(), qsizetype(row.Suffix.size()));
    const int decimals = row.Kind == TValueKind::Scaled ? row.Decimals : 0;
    // The ends as they may be typed: the parser refuses group separators.
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // The ends are shown divided by the scale: 65535 at scale 1000 with 3 decimals shows as
    // 65.535.
    const auto shown = [&](qint64 end) { return plain.toString(double(end) / scale, 'f', decimals); };
    // Reset to 0 so that a refused text carries no partial value.
    typed.Value = 0;
    typed.Refusal = QStringLiteral("\"%1\": %2%3 is out of range (%4 to %5%3).")
                        .arg(row.FieldCaption(), text.trimmed(), unit, shown(low), shown(high));
    return typed;
}
