// How typed values become register values and how register values are shown.
// Every panel goes through these, so rounding and the decimal separator behave the same everywhere.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// Nearest integer, halves to even: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2. NaN gives 0; a value beyond what
// qint64 holds saturates (check ranges before rounding: this only keeps the conversion defined).
qint64 RoundHalfEven(double value);

// Fixed-point text: value rounded to `precision` significant digits, shown with exactly `digits`
// decimals; when the whole part needs more than `precision` digits the exponent form is used.
// No group separators; the decimal separator is the locale's.
QString FormatFixed(double value, int precision, int digits, const QLocale& locale = QLocale());

// Typed numbers. Surrounding blanks are ignored; anything else that is not a number gives nothing,
// never 0, so the caller can tell "0" from a typing error.
std::optional<qint64> ParseInteger(const QString& text, const QLocale& locale = QLocale());
std::optional<double> ParseFloat(const QString& text, const QLocale& locale = QLocale());

// The texts of the conversion-error message box.
QString NotAnIntegerMessage(const QString& text);
QString NotAFloatMessage(const QString& text);
