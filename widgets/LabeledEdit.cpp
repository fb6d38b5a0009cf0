/*
 * Lays out the caption, line edit, suffix and hint in one row and forwards the line edit's
 * textEdited and editingFinished as the widget's own signals. A label with empty text is hidden,
 * so it takes no room. SetChoices moves the same line edit into an editable combo box placed in
 * the edit's slot of the layout. SetMode swaps the numeric validator, whose locale follows the
 * widget's through changeEvent.
 */
#include "widgets/LabeledEdit.h"

#include "widgets/NumberValidator.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

QLabel* PlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setVisible(!text.isEmpty());
    return label;
}

} // namespace

TLabeledEdit::TLabeledEdit(const QString& caption, QWidget* parent)
    : TLabeledEdit(caption, TEditMode::Text, parent)
{
}

TLabeledEdit::TLabeledEdit(const QString& caption, TEditMode mode, QWidget* parent)
    : QWidget(parent), FCaption(PlainLabel(caption, this)), FEdit(new QLineEdit(this)),
      FSuffix(PlainLabel({}, this)), FHint(PlainLabel({}, this))
{
    FCaption->setBuddy(FEdit);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FCaption);
    layout->addWidget(FEdit, 1);
    layout->addWidget(FSuffix);
    layout->addWidget(FHint);
    setFocusProxy(FEdit);
    // textEdited fires only on user input, never on SetText, which FieldStates relies on to tell
    // typing from decoding.
    connect(FEdit, &QLineEdit::textEdited, this, &TLabeledEdit::TextEdited);
    connect(FEdit, &QLineEdit::editingFinished, this, &TLabeledEdit::EditingFinished);
    SetMode(mode);
}

QString TLabeledEdit::Text() const
{
    return FEdit->text();
}

void TLabeledEdit::SetText(const QString& text)
{
    FEdit->setText(text);
}

QString TLabeledEdit::Caption() const
{
    return FCaption->text();
}

void TLabeledEdit::SetCaption(const QString& caption)
{
    FCaption->setText(caption);
    FCaption->setVisible(!caption.isEmpty());
}

QString TLabeledEdit::Suffix() const
{
    return FSuffix->text();
}

void TLabeledEdit::SetSuffix(const QString& suffix)
{
    FSuffix->setText(suffix);
    FSuffix->setVisible(!suffix.isEmpty());
}

QString TLabeledEdit::Hint() const
{
    return FHint->text();
}

void TLabeledEdit::SetHint(const QString& hint)
{
    FHint->setText(hint);
    FHint->setVisible(!hint.isEmpty());
}

void TLabeledEdit::SetChoices(const QStringList& choices)
{
    // The text is saved because clearing and refilling the combo alters its line edit's text; it
    // is put back at the end.
    const QString text = FEdit->text();
    if (!FChoices) {
        auto* box = qobject_cast<QHBoxLayout*>(layout());
        // The combo takes the edit's position and stretch factor, so the row keeps its layout.
        const int at = box->indexOf(FEdit);
        box->removeWidget(FEdit);
        FChoices = new QComboBox(this);
        FChoices->setEditable(true);
        FChoices->setInsertPolicy(QComboBox::NoInsert);
        // The width limits move from the edit to the combo, and from then on SetEditWidth sizes
        // the combo.
        FChoices->setMinimumWidth(FEdit->minimumWidth());
        FChoices->setMaximumWidth(FEdit->maximumWidth());
        FEdit->setMinimumWidth(0);
        FEdit->setMaximumWidth(QWIDGETSIZE_MAX);
        // The drop-down works on this edit, so text, length limit and validator stay as they were.
        FChoices->setLineEdit(FEdit);
        box->insertWidget(at, FChoices, 1);
        FCaption->setBuddy(FChoices);
        setFocusProxy(FChoices);
    }
    // The combo is created only once; later calls just replace its items. Index -1 leaves no item
    // chosen, so the restored text stands alone.
    FChoices->clear();
    FChoices->addItems(choices);
    FChoices->setCurrentIndex(-1);
    FEdit->setText(text);
}

QStringList TLabeledEdit::Choices() const
{
    QStringList choices;
    for (int i = 0; FChoices && i < FChoices->count(); ++i)
        choices << FChoices->itemText(i);
    return choices;
}

int TLabeledEdit::MaxLength() const
{
    return FEdit->maxLength();
}

void TLabeledEdit::SetMaxLength(int length)
{
    FEdit->setMaxLength(length);
}

void TLabeledEdit::SetMode(TEditMode mode)
{
    FMode = mode;
    // The old validator is deleted in every mode; Text mode creates none, and
    // setValidator(nullptr) then removes validation.
    delete FValidator;
    FValidator = nullptr;
    if (mode != TEditMode::Text) {
        FValidator = new TNumberValidator(mode == TEditMode::Integer ? TNumberValidator::TMode::Integer
                                                                     : TNumberValidator::TMode::Float,
                                          this);
        FValidator->setLocale(locale());
    }
    FEdit->setValidator(FValidator);
}

bool TLabeledEdit::IsReadOnly() const
{
    return FEdit->isReadOnly();
}

void TLabeledEdit::SetReadOnly(bool readOnly)
{
    FEdit->setReadOnly(readOnly);
}

void TLabeledEdit::SetAlignment(Qt::Alignment alignment)
{
    FEdit->setAlignment(alignment);
}

void TLabeledEdit::SetCaptionWidth(int width)
{
    FCaption->setMinimumWidth(qMax(width, 0));
    // A width of 0 or less frees both bounds; a positive width fixes the size exactly.
    FCaption->setMaximumWidth(width > 0 ? width : QWIDGETSIZE_MAX);
}

void TLabeledEdit::SetEditWidth(int width)
{
    QWidget* field = FChoices ? static_cast<QWidget*>(FChoices) : FEdit;
    field->setMinimumWidth(qMax(width, 0));
    field->setMaximumWidth(width > 0 ? width : QWIDGETSIZE_MAX);
}

void TLabeledEdit::changeEvent(QEvent* event)
{
    // Keeps number parsing in step with the widget's locale when that locale changes after
    // construction.
    if (event->type() == QEvent::LocaleChange && FValidator)
        FValidator->setLocale(locale());
    QWidget::changeEvent(event);
}
