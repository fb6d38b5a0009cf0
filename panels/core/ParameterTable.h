// A panel's parameters as data: one row per register, naming its control, its caption and how the
// register value and the control's content convert into each other. A panel builds its controls, its
// reads, its writes and its decoders from its rows, so each register is named once.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <string_view>

class QWidget;

enum class TValueKind : std::uint8_t
{
    Integer,   // edit: decimal text of the register value
    Scaled,    // edit: register value / Scale, shown with Decimals; typed value × Scale, halves to even
    ListIndex, // combo box: item index = register value
    ListIndexOrFirst, // combo box: item 1 when the value is 1, item 0 for anything else
    Flag,             // check box: checked exactly when the value is 1; written as 0001 / 0000
};

struct TParameterRow
{
    std::string_view Field;   // register name
    std::string_view Control; // object name of the control: TLabeledEdit, QComboBox or QCheckBox
    std::string_view Caption; // the control's caption, also naming it in messages
    TValueKind Kind = TValueKind::Integer;
    double Scale = 1.0;
    int Decimals = 0;
    std::string_view Suffix = {}; // edits: " mbar"
    std::string_view Hint = {};   // edits: "(default: 800)"
    int Precision = 6;            // Scaled: significant digits before the exponent form is used
    std::span<const std::string_view> Items = {}; // combo boxes: the items, in their order

    QString FieldName() const { return QString::fromLatin1(Field.data(), qsizetype(Field.size())); }
    QString ControlName() const { return QString::fromLatin1(Control.data(), qsizetype(Control.size())); }
    QString CaptionText() const { return QString::fromUtf8(Caption.data(), qsizetype(Caption.size())); }
    // The caption as a message names the field: "Vacuum Level", without the label's colon.
    QString FieldCaption() const;
    QString SuffixText() const { return QString::fromUtf8(Suffix.data(), qsizetype(Suffix.size())); }
    QStringList ItemTexts() const;
};

using TParameterTable = std::span<const TParameterRow>;

// The row of `field`, or nullptr.
const TParameterRow* FindParameter(TParameterTable table, const QString& field);

// What an edit shows for a register value (Integer and Scaled rows).
QString ShownText(const TParameterRow& row, int value);
// What the row's control shows for a register value, with its unit: an edit's text and suffix ("800 mbar"),
// the item a list selects (empty when it selects none), "checked" or "unchecked" for a check box.
QString ShownValueText(const TParameterRow& row, int value);
// A typed text as the register value of an Integer or Scaled row. The value is checked in the units it was
// typed in before anything is scaled or rounded, so no number (1e30, inf) can overflow a conversion; one
// outside the register is refused with the field's range in those units:
// "Head Constant": 70 is out of range (0.000 to 65.535).
struct TTypedRegister
{
    qint64 Value = 0;
    bool NotANumber = false; // the conversion-error box, nothing more
    QString Refusal;         // empty when the value fits
};
TTypedRegister TypedRegisterValue(const TParameterRow& row, const QString& text, bool wide,
                                  const QLocale& locale = QLocale());
