// Stand-in for TAdvEdit: an edit field with its caption in front, an optional suffix (" ppm") and hint
// ("(default: 400)") behind, a maximum length and a text, integer or floating-point mode.
// The caption label is the edit's buddy, so screen readers and tests name the edit by its caption.
// Numeric modes refuse keystrokes that cannot be part of a number; the panel still reads the raw text and
// parses it itself (ParseInteger / ParseFloat or IntegerOrError / FloatOrError), so "", "-" or a text
// set by program reach the panel as they are and end in the conversion-error box.
#pragma once

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class TNumberValidator;

class TLabeledEdit : public QWidget
{
    Q_OBJECT
public:
    enum class TEditMode
    {
        Text,
        Integer,
        Float
    };

    explicit TLabeledEdit(const QString& caption, QWidget* parent = nullptr);
    TLabeledEdit(const QString& caption, TEditMode mode, QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);

    QString Caption() const;
    void SetCaption(const QString& caption);
    // Shown after the value (" ppm", " Ohm"); never part of Text().
    QString Suffix() const;
    void SetSuffix(const QString& suffix);
    // A label after the suffix, for the instrument's default value.
    QString Hint() const;
    void SetHint(const QString& hint);

    // Typing stops at this many characters; a longer text set by program is cut to it.
    int MaxLength() const;
    void SetMaxLength(int length);

    // Makes the field an editable drop-down offering `choices`; the text stays free to type. The caption
    // then labels the drop-down.
    void SetChoices(const QStringList& choices);
    QStringList Choices() const;
    QComboBox* ChoiceBox() const { return FChoices; } // null for a plain edit

    TEditMode Mode() const { return FMode; }
    void SetMode(TEditMode mode);

    bool IsReadOnly() const;
    void SetReadOnly(bool readOnly);
    void SetAlignment(Qt::Alignment alignment);

    // Fixed widths in pixels, to line up the edits of a group; 0 leaves the width to the layout.
    void SetCaptionWidth(int width);
    void SetEditWidth(int width);

    QLineEdit* Edit() const { return FEdit; }
    QLabel* CaptionLabel() const { return FCaption; }

Q_SIGNALS:
    void TextEdited(const QString& text);
    void EditingFinished();

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* FCaption;
    QLineEdit* FEdit;
    QComboBox* FChoices = nullptr;
    QLabel* FSuffix;
    QLabel* FHint;
    TNumberValidator* FValidator = nullptr;
    TEditMode FMode = TEditMode::Text;
};
