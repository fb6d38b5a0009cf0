/*
 * Parses typed numbers. When the text is not a number, it shows the matching error box before
 * returning the empty result, so callers only need to test the optional.
 */
#include "widgets/ConversionError.h"

#include "util/NumberFormat.h"
#include "widgets/MessageBoxes.h"

void ShowNotAnInteger(QWidget* parent, const QString& text)
{
    MessageBoxes::Error(parent, NotAnIntegerMessage(text));
}

void ShowNotAFloat(QWidget* parent, const QString& text)
{
    MessageBoxes::Error(parent, NotAFloatMessage(text));
}

std::optional<qint64> IntegerOrError(QWidget* parent, const QString& text, const QLocale& locale)
{
    const std::optional<qint64> value = ParseInteger(text, locale);
    // The original text, not a parsed form, is passed on to the message.
    if (!value)
        ShowNotAnInteger(parent, text);
    return value;
}

std::optional<double> FloatOrError(QWidget* parent, const QString& text, const QLocale& locale)
{
    const std::optional<double> value = ParseFloat(text, locale);
    if (!value)
        ShowNotAFloat(parent, text);
    return value;
}
