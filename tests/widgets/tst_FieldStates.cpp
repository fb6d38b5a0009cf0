// What a window knows of each value it shows: read, failed (and marked) or typed over, for every kind of
// control a panel shows a register in.
#include "widgets/FieldStates.h"
#include "widgets/LabeledEdit.h"
#include "widgets/TriStateCheckBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// A control of one kind, how a decoder sets it, and how a user changes it.
struct TKind
{
    // Makes the control under the given parent.
    std::function<QWidget*(QWidget* parent)> Create;
    std::function<void(QWidget*)> Decode;    // what a good answer puts there
    std::function<void(QWidget*)> UserEdit;  // a keystroke or click
    std::function<QWidget*(QWidget*)> Value; // where the mark shows
};

// Builds a TKind from a kind name. Any unknown name falls through to a label, whose UserEdit is
// null because labels take no input.
TKind KindNamed(const QString& name)
{
    if (name == "edit" || name == "float edit") {
        // The two edits differ only in mode and decoded text: "1250" for Integer and "1.250" for
        // Float.
        const bool floating = name == "float edit";
        return {
            [floating](QWidget* parent) {
                return new TLabeledEdit(
                    "Head Constant:",
                    floating ? TLabeledEdit::TEditMode::Float : TLabeledEdit::TEditMode::Integer, parent);
            },
            [floating](QWidget* w) { static_cast<TLabeledEdit*>(w)->SetText(floating ? "1.250" : "1250"); },
            [](QWidget* w) { QTest::keyClicks(static_cast<TLabeledEdit*>(w)->Edit(), "7"); },
            [](QWidget* w) { return static_cast<TLabeledEdit*>(w)->Edit(); }};
    }
    if (name == "list") {
        return {[](QWidget* parent) {
                    auto* combo = new QComboBox(parent);
                    combo->addItems({"1-Step", "1/2-Step", "1/4-Step"});
                    return combo;
                },
                [](QWidget* w) { static_cast<QComboBox*>(w)->setCurrentIndex(2); },
                [](QWidget* w) {
                    auto* combo = static_cast<QComboBox*>(w);
                    combo->setCurrentIndex(1);
                    Q_EMIT combo->activated(1);
                },
                [](QWidget* w) { return w; }};
    }
    if (name == "check box" || name == "grey check box") {
        const bool grey = name == "grey check box";
        return {[grey](QWidget* parent) -> QWidget* {
                    if (grey)
                        return new TTriStateCheckBox("Heating", parent);
                    return new QCheckBox("Gas-Sensor Enabled", parent);
                },
                [](QWidget* w) { static_cast<QCheckBox*>(w)->setCheckState(Qt::Checked); },
                [](QWidget* w) { static_cast<QCheckBox*>(w)->click(); }, [](QWidget* w) { return w; }};
    }
    // A label shows a value nobody types.
    return {[](QWidget* parent) { return new QLabel("1.0", parent); },
            [](QWidget* w) { static_cast<QLabel*>(w)->setText("1.23"); }, nullptr,
            [](QWidget* w) { return w; }};
}

} // namespace

class TestFieldStates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlKinds_data();
    void controlKinds();
    void descriptionSaysWhenAndWhat();
    void refusalNamesTheStaleFields();
    void aLabelRewrittenIsNoEdit();
    void cellsOfATable_data();
    void cellsOfATable();
};

void TestFieldStates::controlKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    // Every control kind is crossed with every failure reason, giving 18 rows.
    for (const char* kind : {"edit", "float edit", "list", "check box", "grey check box", "label"}) {
        for (const char* why :
             {"no answer", "refused: exception 02, illegal data address", "not sent: the line was closed"})
            QTest::addRow("%s, %s", kind, why) << QString(kind) << QString(why);
    }
}

void TestFieldStates::controlKinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    const TKind k = KindNamed(kind);
    QWidget window;
    QWidget* control = k.Create(&window);
    QWidget* value = k.Value(control);
    // The control's own description is set first, so the test can check that marking replaces it
    // and clearing restores it.
    value->setAccessibleDescription("its own description");
    window.show();
    TFieldStates states;
    // Bind ties the key "reg" to the control and its caption. Until an answer arrives there are no
    // untouched digits.
    states.Bind("reg", control, "Head Constant");
    QVERIFY(!states.UntouchedDigits("reg"));

    k.Decode(control);
    // Answered records the digits read. As long as nothing has changed the control,
    // UntouchedDigits returns them.
    states.Answered("reg", "04E2");
    QCOMPARE(states.UntouchedDigits("reg"), std::optional<QString>("04E2"));
    const QPalette plain = value->palette();

    // A failed read: nothing shown changes, the control is marked and says why.
    const QString shownBefore = value->property("text").toString() +
                                value->property("currentIndex").toString() +
                                value->property("checked").toString();
    // Failed leaves the shown value as it was. It sets the value widget's Base and Window colours
    // to the mark colour, and its description and tooltip get the reason, capitalised, followed by
    // " at " and the time.
    states.Failed("reg", why);
    QCOMPARE(value->property("text").toString() + value->property("currentIndex").toString() +
                 value->property("checked").toString(),
             shownBefore);
    QVERIFY(states.IsStale("reg"));
    QVERIFY(!states.UntouchedDigits("reg"));
    QCOMPARE(states.Digits("reg"), QStringLiteral("04E2")); // the last good value is kept
    QCOMPARE(value->palette().color(QPalette::Base), TFieldStates::MarkColor());
    QCOMPARE(value->palette().color(QPalette::Window), TFieldStates::MarkColor());
    QVERIFY(value->accessibleDescription().startsWith(why.left(1).toUpper() + why.mid(1) + " at "));
    QCOMPARE(value->toolTip(), value->accessibleDescription());

    // Labels have no UserEdit, so this part runs for the other five kinds.
    if (k.UserEdit) {
        // Typing over it: the value is the user's now, the mark goes and the group may be written.
        k.UserEdit(control);
        QVERIFY(!states.IsStale("reg"));
        QVERIFY(states.IsTyped("reg"));
        QCOMPARE(value->palette().color(QPalette::Base), plain.color(QPalette::Base));
        QCOMPARE(value->accessibleDescription(), QStringLiteral("its own description"));
        // A typed value is not stale, so StaleRefusal returns nothing and a write may go ahead.
        QVERIFY(states.StaleRefusal({"reg"}).isEmpty());
    }
    // A good answer takes the mark away and the value is the instrument's again.
    k.Decode(control);
    states.Answered("reg", "04E3");
    QVERIFY(!states.IsStale("reg"));
    QCOMPARE(states.UntouchedDigits("reg"), std::optional<QString>("04E3"));
    QCOMPARE(value->palette().color(QPalette::Window), plain.color(QPalette::Window));
    QCOMPARE(value->accessibleDescription(), QStringLiteral("its own description"));
}

void TestFieldStates::descriptionSaysWhenAndWhat()
{
    QWidget window;
    auto* edit = new TLabeledEdit("Serial-#:", &window);
    TFieldStates states;
    QDateTime now(QDate(2026, 12, 13), QTime(10, 41, 3));
    // Now is replaced by a clock the test sets, so the times in the description are fixed.
    states.Now = [&now] { return now; };
    states.Bind("Serial", edit, "Serial-#");
    states.Failed("Serial", "no answer");
    // With no earlier answer, the description ends with "never read".
    QCOMPARE(edit->Edit()->accessibleDescription(), QStringLiteral("No answer at 10:41:03 — never read"));
    // An answer with empty digits still counts as a read at the current time.
    states.Answered("Serial", "");
    // 74 seconds later, a second failure names the new time and the time of the value still shown.
    now = now.addSecs(74);
    states.Failed("Serial", "no answer");
    QCOMPARE(edit->Edit()->accessibleDescription(),
             QStringLiteral("No answer at 10:42:17 — shows the value read at 10:41:03"));
    // A value changed by program (a decoder of another register, a test) counts as changed too.
    edit->SetText("other");
    QVERIFY(!states.IsStale("Serial"));
}

void TestFieldStates::refusalNamesTheStaleFields()
{
    QWidget window;
    TFieldStates states;
    // Captions are upper-cased, so refusals name "FIELD A" and so on.
    for (const char* field : {"a", "b", "c"})
        states.Bind(field, new TLabeledEdit(field, &window), QString("Field %1").arg(field).toUpper());
    states.Failed("a", "no answer");
    states.Failed("c", "no answer");
    // Only the stale fields among those asked for are named, joined by commas in the order given.
    QCOMPARE(states.StaleRefusal({"a", "b", "c"}),
             QStringLiteral(
                 "Nothing was written: FIELD A, FIELD C could not be read from the instrument, so what "
                 "they show may not be the instrument's value. Read again, or type the value to write."));
    QVERIFY(states.StaleRefusal({"b"}).isEmpty());
    // UnreadCaptions lists all three, since none was ever answered, including b, which never
    // failed.
    QCOMPARE(states.UnreadCaptions({"a", "b", "c"}), (QStringList{"FIELD A", "FIELD B", "FIELD C"}));
}

void TestFieldStates::aLabelRewrittenIsNoEdit()
{
    QWidget window;
    auto* edit = new TLabeledEdit("Integration Time:", &window);
    auto* label = new QLabel("??? msec.", &window);
    TFieldStates states;
    states.Bind("u16_Integration_Time", edit, "Integration Time");
    // One key is bound to an edit and to a label that show the same register.
    states.Bind("u16_Integration_Time", label, "Integration Time");
    edit->SetText("126.0");
    label->setText("126.0 msec.");
    states.Answered("u16_Integration_Time", "04E7");
    // The program shows something else in the label: the edit still holds what was read.
    label->setText("??? msec.");
    QCOMPARE(states.UntouchedDigits("u16_Integration_Time"), std::optional<QString>("04E7"));
    QVERIFY(!states.IsTyped("u16_Integration_Time"));
    states.Failed("u16_Integration_Time", "no answer");
    // Rewriting the label after a failure does not clear the stale state either, so a write is
    // still refused.
    label->setText("126.0 msec.");
    QVERIFY(states.IsStale("u16_Integration_Time"));
    QVERIFY(!states.StaleRefusal({"u16_Integration_Time"}).isEmpty());
}

void TestFieldStates::cellsOfATable_data()
{
    QTest::addColumn<QString>("why");
    for (const char* why :
         {"no answer", "refused: exception 02, illegal data address", "not sent: the line was closed"})
        QTest::newRow(why) << QString(why);
}

void TestFieldStates::cellsOfATable()
{
    QFETCH(QString, why);
    QTableWidget table(2, 2);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column)
            table.setItem(row, column, new QTableWidgetItem(QStringLiteral("1.0")));
    }
    // Cell (0,1) has its own tooltip, which the mark must hide and later restore.
    table.item(0, 1)->setToolTip(QStringLiteral("its own tooltip"));
    TFieldStates states;
    // A program step: one read fills a row of cells.
    for (int column = 0; column < 2; ++column) {
        // Each step key is bound to both cells of its row.
        states.BindCell("step-0", &table, 0, column, "Step 0");
        states.BindCell("step-1", &table, 1, column, "Step 1");
    }
    table.item(0, 0)->setText("1.5000");
    table.item(0, 1)->setText("60.0");
    states.Answered("step-0", "05DC0258");
    QCOMPARE(states.UntouchedDigits("step-0"), std::optional<QString>("05DC0258"));

    states.Failed("step-0", why);
    QCOMPARE(table.item(0, 0)->text(), QStringLiteral("1.5000"));
    QCOMPARE(table.item(0, 1)->text(), QStringLiteral("60.0"));
    QVERIFY(states.IsStale("step-0") && !states.UntouchedDigits("step-0"));
    for (int column = 0; column < 2; ++column) {
        const QTableWidgetItem* cell = table.item(0, column);
        QCOMPARE(cell->background().color(), TFieldStates::MarkColor());
        const QString description = cell->data(Qt::AccessibleDescriptionRole).toString();
        QVERIFY2(description.startsWith(why.left(1).toUpper() + why.mid(1) + " at "),
                 qPrintable(description));
        QVERIFY(description.contains(" — shows the value read at "));
        QCOMPARE(cell->toolTip(), description);
        QCOMPARE(table.item(1, column)->data(Qt::BackgroundRole), QVariant()); // another step, not marked
    }
    // The refusal names only Step 0, since Step 1 never failed.
    QCOMPARE(states.StaleRefusal({"step-0", "step-1"}).left(30),
             QStringLiteral("Nothing was written: Step 0 co"));

    // Typing into one cell makes the step the user's: the marks of the row go, its own texts come back.
    table.item(0, 1)->setText("55.0");
    QVERIFY(!states.IsStale("step-0") && states.IsTyped("step-0"));
    QCOMPARE(table.item(0, 0)->data(Qt::BackgroundRole), QVariant());
    // The cell's own tooltip is back once the mark goes.
    QCOMPARE(table.item(0, 1)->toolTip(), QStringLiteral("its own tooltip"));
    QVERIFY(table.item(0, 0)->data(Qt::AccessibleDescriptionRole).toString().isEmpty());
    QVERIFY(!states.UntouchedDigits("step-0"));

    // A new answer: the row is the instrument's again, and goes back as read.
    table.item(0, 1)->setText("60.0");
    // The cell is set back to its read text before Answered, so the new answer is recorded against
    // what the row shows.
    states.Answered("step-0", "05DC0258");
    QCOMPARE(states.UntouchedDigits("step-0"), std::optional<QString>("05DC0258"));
    // Any later change to a cell of the row means the digits are no longer untouched.
    table.item(0, 0)->setText("1.4990");
    QVERIFY(!states.UntouchedDigits("step-0"));
}

QTEST_MAIN(TestFieldStates)
#include "tst_FieldStates.moc"
