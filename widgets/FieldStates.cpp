/*
 * Tracks, for each register name, whether the value its bound controls show came from a good read,
 * a failed read or no read, and marks the controls of a failed field with a tint, a tooltip and an
 * accessible description. Bind and BindCell store each control with a snapshot of its content and
 * connect its user-edit signal (one itemChanged connection per table) to ControlTyped, which sets
 * the field's Typed flag and lifts the mark. Answered and Failed set the state, retake the
 * snapshots and clear or set the mark. The queries compare current content against the snapshot to
 * tell untouched, stale and typed fields apart. Widgets are held through QPointer, so a destroyed
 * control is skipped.
 */
#include "widgets/FieldStates.h"

#include "widgets/LabeledEdit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>

namespace {

// What a control shows, as one comparable text.
QString ContentOf(const QWidget* control)
{
    // The branch order matters: QCheckBox must come before QAbstractButton, which it also is. A
    // combo's index and text are joined, e.g. index 2 showing "Auto" gives "2\nAuto", so choosing
    // another item or editing the text both differ from the snapshot. A control of any other kind
    // gives an empty text and so never counts as changed.
    if (const auto* edit = qobject_cast<const TLabeledEdit*>(control))
        return edit->Text();
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return QString::number(combo->currentIndex()) + QLatin1Char('\n') + combo->currentText();
    if (const auto* box = qobject_cast<const QCheckBox*>(control))
        return QString::number(int(box->checkState()));
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return QString::number(int(button->isChecked()));
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* line = qobject_cast<const QLineEdit*>(control))
        return line->text();
    return {};
}

// The edit's suffix is appended, e.g. "1.500" and " ml/min" read as "1.500 ml/min". A partially
// checked box reads "not known".
QString ReadableContent(const QWidget* control)
{
    if (const auto* edit = qobject_cast<const TLabeledEdit*>(control))
        return edit->Text() + edit->Suffix();
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
        return box->checkState() == Qt::Checked            ? QStringLiteral("checked")
               : box->checkState() == Qt::PartiallyChecked ? QStringLiteral("not known")
                                                           : QStringLiteral("not checked");
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->isChecked() ? QStringLiteral("checked") : QStringLiteral("not checked");
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* line = qobject_cast<const QLineEdit*>(control))
        return line->text();
    return {};
}

// The widget that carries the value for a screen reader, and shows the mark.
QWidget* ValueWidget(QWidget* control)
{
    // For an edit with choices this is the drop-down, otherwise the inner line edit, so the mark
    // tints the value and not the caption.
    if (auto* edit = qobject_cast<TLabeledEdit*>(control))
        return edit->ChoiceBox() ? static_cast<QWidget*>(edit->ChoiceBox()) : edit->Edit();
    return control;
}

// Edits and lists show their value on the base colour, check boxes and labels on the window colour.
QPalette Tinted(QPalette palette)
{
    // All three roles are tinted because the role painted behind the value differs by widget kind.
    // The palette is taken by value, so the caller's copy stays unchanged for restoring later.
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button})
        palette.setColor(role, TFieldStates::MarkColor());
    return palette;
}

bool FillsBackground(const QWidget* widget)
{
    // SetMarked turns on autoFillBackground only for these two kinds, so the tinted Window colour
    // is actually painted behind them.
    return qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QLabel*>(widget);
}

QString Capitalised(const QString& text)
{
    // "no answer" becomes "No answer"; an empty text is returned as it is.
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

QString Clock(const QDateTime& time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

TFieldStates::TFieldStates(QObject* parent) : QObject(parent) {}

QColor TFieldStates::MarkColor()
{
    return {255, 214, 153};
}

TFieldStates::TField& TFieldStates::Field(const QString& name)
{
    // operator[] inserts a default field on first use, so a binding may come before or after the
    // first answer. Name is set on every call, so a new entry always carries its key.
    TField& field = FFields[name];
    field.Name = name;
    return field;
}

void TFieldStates::Bind(const QString& field, QWidget* control, const QString& caption)
{
    if (!control)
        return;
    TField& state = Field(field);
    // A binding with an empty caption leaves the caption to a later binding; once the caption is
    // non-empty it is kept.
    if (state.Caption.isEmpty())
        state.Caption = caption;
    // Binding the same widget twice does nothing, so no second connection is made. Row < 0 keeps a
    // cell entry of the same table from matching.
    for (const TControl& known : state.Controls) {
        if (known.Widget == control && known.Row < 0)
            return;
    }
    TControl bound;
    bound.Widget = control;
    bound.Shown = ContentOf(control);
    state.Controls.push_back(bound);
    const QPointer<QWidget> guard(control);
    const auto typed = [this, guard] {
        if (guard)
            ControlTyped(guard);
    };
    // Only user-driven signals are connected (textEdited, activated, clicked), so text set by the
    // program does not count as typed. Controls of any other kind get no connection and can only
    // be found changed by comparing their content with the snapshot.
    if (auto* edit = qobject_cast<TLabeledEdit*>(control))
        connect(edit, &TLabeledEdit::TextEdited, this, typed);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        connect(combo, &QComboBox::activated, this, typed);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        connect(button, &QAbstractButton::clicked, this, typed);
}

void TFieldStates::BindCell(const QString& field, QTableWidget* table, int row, int column,
                            const QString& caption)
{
    // A cell without an item is not bound.
    if (!table || !table->item(row, column))
        return;
    TField& state = Field(field);
    if (state.Caption.isEmpty())
        state.Caption = caption;
    for (const TControl& known : state.Controls) {
        if (known.Widget == table && known.Row == row && known.Column == column)
            return;
    }
    TControl bound;
    bound.Widget = table;
    bound.Row = row;
    bound.Column = column;
    bound.Shown = bound.Content();
    state.Controls.push_back(bound);
    // One connection per table; a cell tells its own change from a mark by its text.
    if (!FTables.contains(table)) {
        FTables.append(table);
        const QPointer<QTableWidget> guard(table);
        connect(table, &QTableWidget::itemChanged, this, [this, guard](QTableWidgetItem* item) {
            if (guard && item)
                CellChanged(guard, item);
        });
    }
}

QTableWidgetItem* TFieldStates::TControl::Cell() const
{
    const auto* table = qobject_cast<const QTableWidget*>(Widget.data());
    // Null for a plain widget entry, or once the table is destroyed.
    return table && Row >= 0 ? table->item(Row, Column) : nullptr;
}

QString TFieldStates::TControl::Content() const
{
    if (Row >= 0) {
        const QTableWidgetItem* cell = Cell();
        return cell ? cell->text() : QString();
    }
    return Widget ? ContentOf(Widget) : QString();
}

// itemChanged also fires when the program changes a cell, for any of its data. Only a text that
// differs from the snapshot counts as typed. A decoder that fills the cell before Answered does
// set Typed, and Answered then clears it.
void TFieldStates::CellChanged(QTableWidget* table, const QTableWidgetItem* item)
{
    for (const TField& field : std::as_const(FFields)) {
        for (const TControl& each : field.Controls) {
            if (each.Widget == table && each.Row == item->row() && each.Column == item->column() &&
                item->text() != each.Shown) {
                ControlTyped(table, each.Row, each.Column);
                return;
            }
        }
    }
}

void TFieldStates::ControlTyped(QWidget* control, int row, int column)
{
    // Every field bound to the control is marked typed. The inner break stops after the first
    // matching entry of each field.
    for (TField& field : FFields) {
        for (const TControl& each : field.Controls) {
            if (each.Widget != control || each.Row != row || each.Column != column)
                continue;
            field.Typed = true;
            SetMarked(field, false);
            break;
        }
    }
}

// A destroyed widget keeps its old snapshot.
void TFieldStates::Snapshot(TField& field)
{
    for (TControl& control : field.Controls) {
        if (control.Widget)
            control.Shown = control.Content();
    }
}

bool TFieldStates::Changed(const TField& field) const
{
    for (const TControl& control : field.Controls) {
        // Nobody types into a label: a label the program rewrote ("??? msec." while a scan runs) does not
        // make the field the user's.
        if (!control.Widget || qobject_cast<const QLabel*>(control.Widget.data()))
            continue;
        if (control.Content() != control.Shown)
            return true;
    }
    return false;
}

void TFieldStates::SetMarked(TField& field, bool marked)
{
    // The description is built once, before the loop; it is empty when unmarking.
    const QString description = marked ? Description(field.Name) : QString();
    for (TControl& control : field.Controls) {
        if (control.Row >= 0) {
            MarkCell(control, marked, description);
            continue;
        }
        QWidget* widget = control.Widget ? ValueWidget(control.Widget) : nullptr;
        if (!widget)
            continue;
        // The control's own look is saved only on the change from unmarked to marked, and restored
        // only on the change back. A repeated Failed therefore never saves the tint as the
        // control's own look.
        if (marked && !control.Marked) {
            control.OwnTooltip = widget->toolTip();
            control.OwnDescription = widget->accessibleDescription();
            control.OwnPalette = widget->palette();
            control.OwnAutoFill = widget->autoFillBackground();
            widget->setPalette(Tinted(control.OwnPalette));
            if (FillsBackground(widget))
                widget->setAutoFillBackground(true);
        } else if (!marked && control.Marked) {
            widget->setPalette(control.OwnPalette);
            widget->setAutoFillBackground(control.OwnAutoFill);
            widget->setToolTip(control.OwnTooltip);
            widget->setAccessibleDescription(control.OwnDescription);
        }
        if (marked) {
            // A mark that is already there says when the latest read failed.
            widget->setToolTip(description);
            widget->setAccessibleDescription(description);
        }
        control.Marked = marked;
    }
}

void TFieldStates::Answered(const QString& field, const QString& digits)
{
    // This runs after the decoders have filled the controls, so ShownWhenRead and the snapshots
    // take the new values. The mark is cleared last, restoring each control's own look.
    TField& state = Field(field);
    state.State = TState::Read;
    state.Digits = digits;
    state.ReadAt = Now();
    state.Why.clear();
    state.Typed = false;
    state.ShownWhenRead = Readable(state);
    Snapshot(state);
    SetMarked(state, false);
}

void TFieldStates::Failed(const QString& field, const QString& why)
{
    // Digits and ReadAt are kept, so Description can still say when the value still shown was
    // read. The snapshot taken here is the baseline for telling a later user edit.
    TField& state = Field(field);
    state.State = TState::Failed;
    state.FailedAt = Now();
    state.Why = why;
    state.Typed = false;
    Snapshot(state);
    SetMarked(state, true);
}

void TFieldStates::MarkCell(TControl& control, bool marked, const QString& description)
{
    QTableWidgetItem* cell = control.Cell();
    if (!cell)
        return;
    // The mark is no edit of the cell's value.
    const QSignalBlocker quiet(control.Widget.data());
    if (marked && !control.Marked) {
        control.OwnTooltip = cell->toolTip();
        control.OwnDescription = cell->data(Qt::AccessibleDescriptionRole).toString();
        // The raw role data is kept instead of a brush, so the restore puts back exactly what the
        // cell held.
        control.OwnBackground = cell->data(Qt::BackgroundRole);
        cell->setBackground(MarkColor());
    } else if (!marked && control.Marked) {
        cell->setData(Qt::BackgroundRole, control.OwnBackground);
        cell->setToolTip(control.OwnTooltip);
        cell->setData(Qt::AccessibleDescriptionRole, control.OwnDescription);
    }
    if (marked) {
        cell->setToolTip(description);
        cell->setData(Qt::AccessibleDescriptionRole, description);
    }
    control.Marked = marked;
}

TFieldStates::TState TFieldStates::State(const QString& field) const
{
    // An unknown field reads as NeverRead and is not created.
    const auto found = FFields.constFind(field);
    return found == FFields.constEnd() ? TState::NeverRead : found->State;
}

QString TFieldStates::Digits(const QString& field) const
{
    // value() gives a default field for an unknown name, so the digits are empty.
    return FFields.value(field).Digits;
}

QDateTime TFieldStates::ReadAt(const QString& field) const
{
    return FFields.value(field).ReadAt;
}

std::optional<QString> TFieldStates::UntouchedDigits(const QString& field) const
{
    const auto found = FFields.constFind(field);
    // Only a value shown in a control can be left untouched.
    if (found == FFields.constEnd() || found->Controls.empty() || found->State != TState::Read ||
        found->Typed || Changed(*found))
        return std::nullopt;
    return found->Digits;
}

bool TFieldStates::IsStale(const QString& field) const
{
    const auto found = FFields.constFind(field);
    // Once the user types over a failed field, it is no longer stale and a write may send it.
    return found != FFields.constEnd() && found->State == TState::Failed && !found->Typed && !Changed(*found);
}

bool TFieldStates::IsTyped(const QString& field) const
{
    const auto found = FFields.constFind(field);
    // The flag covers signalled edits, and the content comparison covers changes with no connected
    // signal; labels are excluded by Changed.
    return found != FFields.constEnd() && (found->Typed || Changed(*found));
}

QString TFieldStates::Caption(const QString& field) const
{
    const QString caption = FFields.value(field).Caption;
    // Falls back to the register name when no binding gave a caption.
    return caption.isEmpty() ? field : caption;
}

QString TFieldStates::Description(const QString& field) const
{
    const auto found = FFields.constFind(field);
    if (found == FFields.constEnd() || found->State != TState::Failed)
        return {};
    // ReadAt stays valid through later failures and is invalid only if no answer came since
    // construction or Reset. Example: Why "no answer", FailedAt 10:42:17 and ReadAt 10:41:03 give
    // "No answer at 10:42:17 — shows the value read at 10:41:03".
    const QString shows = found->ReadAt.isValid()
                              ? QStringLiteral("shows the value read at %1").arg(Clock(found->ReadAt))
                              : QStringLiteral("never read");
    return QStringLiteral("%1 at %2 — %3").arg(Capitalised(found->Why), Clock(found->FailedAt), shows);
}

QString TFieldStates::StaleRefusal(const QStringList& fields) const
{
    QStringList stale;
    for (const QString& field : fields) {
        // Captions are deduplicated, since several registers may share one caption, and kept in
        // order of first appearance.
        if (IsStale(field) && !stale.contains(Caption(field)))
            stale << Caption(field);
    }
    if (stale.isEmpty())
        return {};
    // With two stale captions A and B the message reads "A, B could not be read … what they show
    // …".
    return QStringLiteral("Nothing was written: %1 could not be read from the instrument, so what %2 may not "
                          "be the instrument's value. Read again, or type the value to write.")
        .arg(stale.join(QStringLiteral(", ")),
             stale.size() == 1 ? QStringLiteral("it shows") : QStringLiteral("they show"));
}

QStringList TFieldStates::UnreadCaptions(const QStringList& fields) const
{
    QStringList unread;
    for (const QString& field : fields) {
        // A name never seen also counts, because State reports NeverRead for it.
        if (State(field) != TState::Read && !unread.contains(Caption(field)))
            unread << Caption(field);
    }
    return unread;
}

QString TFieldStates::Readable(const TField& field)
{
    QStringList checked;
    int boxes = 0;
    const QWidget* first = nullptr;
    for (const TControl& control : field.Controls) {
        // Hidden controls are skipped, so the text and the check-box count cover only what is
        // visible.
        if (!control.Widget || control.Widget->isHidden())
            continue;
        if (!first)
            first = control.Widget;
        if (const auto* box = qobject_cast<const QCheckBox*>(control.Widget.data())) {
            ++boxes;
            if (box->checkState() == Qt::Checked)
                checked << box->text().remove(QLatin1Char('&'));
        }
    }
    if (boxes > 1)
        return checked.isEmpty() ? QStringLiteral("none") : checked.join(QStringLiteral(", "));
    // With at most one visible check box, the first visible control alone stands for the field.
    return first ? ReadableContent(first) : QString();
}

QString TFieldStates::ShownText(const QString& field) const
{
    const auto found = FFields.constFind(field);
    return found == FFields.constEnd() ? QString() : Readable(*found);
}

QString TFieldStates::ShownWhenRead(const QString& field) const
{
    return FFields.value(field).ShownWhenRead;
}

QStringList TFieldStates::FailedFields() const
{
    QStringList failed;
    for (const TField& field : FFields) {
        if (field.State == TState::Failed)
            failed << field.Name;
    }
    // Sorted, because QHash iteration order is arbitrary.
    failed.sort();
    return failed;
}

void TFieldStates::Reset()
{
    for (TField& field : FFields) {
        // The mark goes first, while each control's saved look is still there to restore. Bindings
        // and captions survive, and the closing snapshot makes the current content the new
        // baseline.
        SetMarked(field, false);
        field.State = TState::NeverRead;
        field.Digits.clear();
        field.ReadAt = {};
        field.FailedAt = {};
        field.Why.clear();
        field.ShownWhenRead.clear();
        field.Typed = false;
        Snapshot(field);
    }
}
