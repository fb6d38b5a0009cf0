// Keystroke filter of the numeric and floating-point edit modes (TAdvEdit's etNumeric / etFloat): typing
// can never put a letter into such a field, while a half-typed number ("", "-", "1,") stays allowed.
// Whether the text is a number is decided when the panel parses it (util/NumberFormat.h).
#pragma once

#include <QValidator>

class TNumberValidator : public QValidator
{
    Q_OBJECT
public:
    enum class TMode
    {
        Integer,
        Float
    };

    // Float takes the decimal separator of `locale()` (set it with setLocale) and an exponent.
    explicit TNumberValidator(TMode mode, QObject* parent = nullptr);

    TMode Mode() const { return FMode; }
    State validate(QString& input, int& pos) const override;

private:
    TMode FMode;
};
