// Where each value a window shows came from, kept once per window, by register: read (when, with the
// register's own digits), failed (when and why: the last good value stays shown) or never read; and
// whether the user has changed a control since. A control whose register's last read failed is marked (a
// tinted background that does not move the layout, a tooltip and an accessible description) until its
// next good answer or until the user types into it, so one look tells fresh values from stale ones.
//
// Writing relies on it too: a field the user has not changed since it was read goes back as the digits
// that were read (never re-encoded from a rounded display), and a group with a stale field is not
// written at all.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QTableWidget;
class QTableWidgetItem;
class QWidget;

class TFieldStates : public QObject
{
    Q_OBJECT
public:
    enum class TState : std::uint8_t
    {
        NeverRead,
        Read,
        Failed,
    };

    explicit TFieldStates(QObject* parent = nullptr);

    // Binds a control to the register it shows; a register may show in several controls. `caption` names
    // the field in messages ("Head Constant"); the first binding's caption is kept.
    void Bind(const QString& field, QWidget* control, const QString& caption);
    // Binds a cell of a table (a program grid) the same way: its text is the value shown, the mark tints
    // its background and sets its tooltip and accessible description, and a change of its text counts as
    // typed.
    void BindCell(const QString& field, QTableWidget* table, int row, int column, const QString& caption);

    // A good answer, after the decoders put it into the controls. `digits` are the register's own.
    void Answered(const QString& field, const QString& digits);
    // A read that brought no value; `why` says what happened ("no answer", "refused: exception 02, ...").
    // The controls keep what they show and are marked.
    void Failed(const QString& field, const QString& why);

    TState State(const QString& field) const;
    // The digits of the last good answer; empty when never read.
    QString Digits(const QString& field) const;
    // When the last good answer came; invalid when never.
    QDateTime ReadAt(const QString& field) const;
    // The digits as read, when no control of the field was changed since: what a write sends back for a
    // field nobody touched. Nothing for a field never read, failed since, or changed.
    std::optional<QString> UntouchedDigits(const QString& field) const;
    // The last read failed and no control of the field was typed over since.
    bool IsStale(const QString& field) const;
    // A control of the field was changed by the user since its last answer or failure. Labels never are.
    bool IsTyped(const QString& field) const;
    QString Caption(const QString& field) const;
    // What a marked control says of itself: "No answer at 10:42:17 — shows the value read at 10:41:03"
    // ("— never read" when it never was). Empty when the field is not marked.
    QString Description(const QString& field) const;

    // For a group "Write": empty when none of `fields` is stale, else one message naming them by caption,
    // saying that nothing of the group was sent.
    QString StaleRefusal(const QStringList& fields) const;
    // Captions of the fields among `fields` whose values were not read from the instrument: never read,
    // or failed since; in their order.
    QStringList UnreadCaptions(const QStringList& fields) const;

    // What the field's controls show, as a person reads it: an edit's text with its unit ("1.500 ml/min"), a
    // list's item, "checked" or "not checked", a label's text; for a row of check boxes the captions of
    // the checked ones ("none" without). Empty for a field without controls. ShownWhenRead: the same at
    // the last good answer.
    QString ShownText(const QString& field) const;
    QString ShownWhenRead(const QString& field) const;

    // Every register whose last read failed, whatever its controls show now.
    QStringList FailedFields() const;

    // Forgets every reading (a new instrument): all fields never read, no marks.
    void Reset();

    // The time source, for tests.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    // The mark's colour, behind the value of a stale control.
    static QColor MarkColor();

private:
    struct TControl
    {
        QPointer<QWidget> Widget; // for a cell, its table
        int Row = -1;             // a cell's row and column; -1: the widget itself
        int Column = -1;
        QString Shown; // its content when its field was last answered or marked
        // Restored when the mark goes.
        QString OwnTooltip;
        QString OwnDescription;
        QPalette OwnPalette;
        bool OwnAutoFill = false;
        QVariant OwnBackground; // a cell's
        bool Marked = false;

        QTableWidgetItem* Cell() const;
        QString Content() const;
    };
    struct TField
    {
        QString Name;
        TState State = TState::NeverRead;
        QString Digits;
        QDateTime ReadAt;
        QDateTime FailedAt;
        QString Why;
        QString Caption;
        QString ShownWhenRead;
        bool Typed = false;
        std::vector<TControl> Controls;
    };

    TField& Field(const QString& name);
    void ControlTyped(QWidget* control, int row = -1, int column = -1);
    void CellChanged(QTableWidget* table, const QTableWidgetItem* item);
    void Snapshot(TField& field);
    void SetMarked(TField& field, bool marked);
    void MarkCell(TControl& control, bool marked, const QString& description);
    bool Changed(const TField& field) const;
    static QString Readable(const TField& field);

    QHash<QString, TField> FFields;
    QList<QPointer<QTableWidget>> FTables;
};
