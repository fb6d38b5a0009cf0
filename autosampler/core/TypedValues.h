// A value typed into a field becomes a register value here, or is refused with a message that names the
// field: a text that is not a number gives the conversion-error text, a value whose register text would
// not fit its register (a negative position, a move beyond 16 bits) gives the field's range in its own
// unit. Nothing malformed is ever handed on to be sent.
#pragma once

#include "autosampler/core/CommandPlan.h"

#include <QLocale>
#include <QString>

#include <cstdint>

enum class TConversion : std::uint8_t
{
    Plain,      // the number itself (counts, codes, accelerations, whole seconds)
    XY,         // mm, 91.5 steps per mm
    Needle,     // mm, 4027.7 steps per mm
    NeedleMove, // mm, 4027.7 steps per mm, in single precision as the moves have it
    Tenths,     // tenths of the unit (°C, µl, seconds)
    Speed,      // steps per second, held as speed / 0.179
};

struct TTypedField
{
    QString Caption; // "Position (X-Axis):"; a trailing colon is left out in messages
    QString Unit;    // " mm", shown behind values in messages
    TConversion Conversion = TConversion::Plain;
    bool IntegerText = false; // the text must be an integer ("1.5" is a typing error)
    int Decimals = 1;         // of the range in messages
    bool Wide = false;        // a 32-bit register
};

struct TTypedValue
{
    qint64 Value = 0;
    QString Refusal;          // empty when the value converted and fits
    bool TypingError = false; // the text is not a number: the conversion-error box, nothing more

    explicit operator bool() const { return Refusal.isEmpty(); }
};

TTypedValue ConvertTyped(const QString& text, const TTypedField& field, const QLocale& locale = QLocale());

// The register value of a shown value (rounded half to even) and the shown value of a register value.
qint64 ToRegisterValue(TConversion conversion, double value);
double FromRegisterValue(TConversion conversion, double raw);

// The caption as a message names the field: "Position (X-Axis)".
QString FieldCaption(const QString& caption);

// For a refusal in the middle of a button's writes: whether the writes before it went out.
QString WhatWasSent(int writesBefore);

// Ends `plan` with a refusal: a typing error as it stands (the conversion-error box), any other refusal
// followed by what of the plan still goes out.
void RefusePlan(TCommandPlan& plan, const QString& refusal, bool typingError);

// Converts `text` and appends its write as `digits` hexadecimal digits; false, with the plan refused,
// when the value does not convert or does not fit.
bool WriteTyped(TCommandPlan& plan, const QString& field, const QString& text, const TTypedField& typed,
                int digits, const QLocale& locale = QLocale());
// The same, except that a register in `untouched` is written with the digits read.
bool WriteTypedOrRead(TCommandPlan& plan, const QString& field, const QString& text, const TTypedField& typed,
                      int digits, const TUntouchedDigits& untouched, const QLocale& locale = QLocale());
