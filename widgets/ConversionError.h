// The conversion-error message box (stand-in for the VCL's EConvertError box) and typed-number reading
// that shows it: a panel handler reads a field and returns when the field is not a number.
//     const auto threshold = IntegerOrError(this, ESensorThreshold->Text());
//     if (!threshold)
//         return;
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

class QWidget;

// "'abc' is not a valid integer value." / "'abc' is not a valid floating point value.", as an error box.
void ShowNotAnInteger(QWidget* parent, const QString& text);
void ShowNotAFloat(QWidget* parent, const QString& text);

// ParseInteger / ParseFloat of util/NumberFormat.h; on failure the box is shown and nothing is returned.
std::optional<qint64> IntegerOrError(QWidget* parent, const QString& text, const QLocale& locale = QLocale());
std::optional<double> FloatOrError(QWidget* parent, const QString& text, const QLocale& locale = QLocale());
