// The small stand-ins a panel is built from: labelled edit, grey check box, status bar, title strip,
// message boxes and the conversion-error box, the action updater and the pages that come and go with a level.
#include "widgets/ActionUpdater.h"
#include "widgets/ConversionError.h"
#include "widgets/HtmlStatusBar.h"
#include "widgets/LabeledEdit.h"
#include "widgets/MessageBoxes.h"
#include "widgets/TabPageSlots.h"
#include "widgets/TitleStrip.h"
#include "widgets/TriStateCheckBox.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using TEditMode = TLabeledEdit::TEditMode;
// Registering the edit mode lets QFETCH carry it as a test data column.
Q_DECLARE_METATYPE(TEditMode)

class TestControls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void editTyping_data();
    void editTyping();
    void editCaptionSuffixHint();
    void editRawTextReachesConversionError();
    void triState_data();
    void triState();
    void messageBoxRecorder();
    void messageBoxWithoutRecorderIsModal();
    void messageBoxFitsItsTitle();
    void actionUpdaterCoalescesPasses();
    void actionUpdaterDropsDeadRegistrations();
    void actionUpdaterDrivesPlainButtons();
    void tabPagesComeBackInTheirPlaces_data();
    void tabPagesComeBackInTheirPlaces();
    void statusBarPanels();
    void titleStripClose();
};

// Each row gives a mode, a locale name, the keys typed and the text the edit keeps. In Integer
// mode only digits and a sign get through, so "1.5" becomes "15". In Float mode a second separator
// is dropped, so "1.2.3" becomes "1.23".
void TestControls::editTyping_data()
{
    QTest::addColumn<TEditMode>("mode");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("text takes anything") << TEditMode::Text << "C"
                                         << "K 3370, #1"
                                         << "K 3370, #1";
    QTest::newRow("integer drops letters") << TEditMode::Integer << "C"
                                           << "1a8x00"
                                           << "1800";
    QTest::newRow("integer sign") << TEditMode::Integer << "C"
                                  << "-5"
                                  << "-5";
    QTest::newRow("integer drops separator") << TEditMode::Integer << "C"
                                             << "1.5"
                                             << "15";
    QTest::newRow("float with point") << TEditMode::Float << "C"
                                      << "12.25"
                                      << "12.25";
    QTest::newRow("float one separator") << TEditMode::Float << "C"
                                         << "1.2.3"
                                         << "1.23";
    QTest::newRow("float exponent") << TEditMode::Float << "C"
                                    << "1e3"
                                    << "1e3";
    QTest::newRow("float German comma") << TEditMode::Float << "de_DE"
                                        << "12,25"
                                        << "12,25";
    // Under de_DE the point is not the decimal separator, so it is dropped and 12.25 becomes 1225.
    QTest::newRow("float German drops point") << TEditMode::Float << "de_DE"
                                              << "12.25"
                                              << "1225";
    // Of 26 letters typed into a 20-character edit, only the first 20, A to T, are kept.
    QTest::newRow("max length 20") << TEditMode::Text << "C"
                                   << "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                   << "ABCDEFGHIJKLMNOPQRST";
}

void TestControls::editTyping()
{
    QFETCH(TEditMode, mode);
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    TLabeledEdit edit("Value:", mode);
    // The locale is set on the widget before typing, so the Float filter takes its separator from
    // that locale.
    edit.setLocale(QLocale(locale));
    edit.SetMaxLength(20);
    // keyClicks sends real key events, so the mode's filter sees each character as it is typed.
    QTest::keyClicks(edit.Edit(), typed);
    QCOMPARE(edit.Text(), text);
}

void TestControls::editCaptionSuffixHint()
{
    QWidget window;
    auto* edit = new TLabeledEdit("Vacuum-Fail Time:", TEditMode::Integer, &window);
    edit->SetSuffix(" sec.");
    edit->SetHint("(default: 1800)");
    // SetText gives the starting value; the 0 typed below makes the text "00".
    edit->SetText("0");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The caption label is the edit's buddy and the edit's accessible name is the caption text, so
    // a screen reader announces the field by its caption.
    QCOMPARE(edit->CaptionLabel()->buddy(), edit->Edit());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit->Edit());
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Vacuum-Fail Time:"));

    QTest::keyClicks(edit->Edit(), "0");
    QCOMPARE(edit->Text(), QStringLiteral("00"));
    QCOMPARE(edit->Suffix(), QStringLiteral(" sec."));
    QCOMPARE(edit->Hint(), QStringLiteral("(default: 1800)"));
    // Only visible labels count: the caption, the suffix and the hint, in findChildren order.
    const QList<QLabel*> labels = edit->findChildren<QLabel*>();
    QStringList shown;
    for (const QLabel* label : labels) {
        if (label->isVisible())
            shown << label->text();
    }
    QCOMPARE(shown, (QStringList{"Vacuum-Fail Time:", " sec.", "(default: 1800)"}));

    // An empty hint hides the hint label, which is the last QLabel child.
    edit->SetHint({});
    QVERIFY(!edit->findChildren<QLabel*>().last()->isVisible());
}

void TestControls::editRawTextReachesConversionError()
{
    // The recorder captures message boxes instead of showing them, so the error texts can be
    // checked without a modal dialog.
    TMessageBoxRecorder boxes;
    TLabeledEdit edit("Sensing Threshold:", TEditMode::Integer);
    // SetText stores "abc" as given even in Integer mode; only typing is filtered.
    edit.SetText("abc");
    QCOMPARE(edit.Text(), QStringLiteral("abc"));
    // IntegerOrError returns an empty optional and shows an error box that quotes the raw text,
    // the empty string included.
    QVERIFY(!IntegerOrError(&edit, edit.Text()));
    edit.SetText("");
    QVERIFY(!IntegerOrError(&edit, edit.Text()));
    edit.SetText("42");
    QCOMPARE(IntegerOrError(&edit, edit.Text()), std::optional<qint64>(42));
    // With the C locale a comma is not a decimal separator, so "1,5" fails as a float.
    QVERIFY(!FloatOrError(&edit, "1,5", QLocale::c()));

    QCOMPARE(boxes.Shown().size(), 3);
    QCOMPARE(boxes.Shown().at(0).Kind, TMessageKind::Error);
    QCOMPARE(boxes.Shown().at(0).Text, QStringLiteral("'abc' is not a valid integer value."));
    QCOMPARE(boxes.Shown().at(1).Text, QStringLiteral("'' is not a valid integer value."));
    QCOMPARE(boxes.Shown().at(2).Text, QStringLiteral("'1,5' is not a valid floating point value."));
}

void TestControls::triState_data()
{
    // Steps: r = reset from grey, c = set checked, u = set unchecked, k = user click.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("state");
    // A box starts grey. ResetGrey turns grey into unchecked but leaves a checked box checked, and
    // SetChecked sets either state directly.
    QTest::newRow("new box is grey") << "" << int(Qt::PartiallyChecked);
    QTest::newRow("decoded bit set") << "rc" << int(Qt::Checked);
    QTest::newRow("decoded bit clear") << "ru" << int(Qt::Unchecked);
    QTest::newRow("reset only") << "r" << int(Qt::Unchecked);
    QTest::newRow("checked state only") << "c" << int(Qt::Checked);
    QTest::newRow("reset keeps checked") << "cr" << int(Qt::Checked);
    QTest::newRow("click on grey checks") << "k" << int(Qt::Checked);
    // User clicks go from grey to checked and then only toggle between checked and unchecked.
    QTest::newRow("clicks never give grey") << "kk" << int(Qt::Unchecked);
    QTest::newRow("third click") << "kkk" << int(Qt::Checked);
}

void TestControls::triState()
{
    QFETCH(QString, steps);
    QFETCH(int, state);
    TTriStateCheckBox box("Column Oven");
    // adjustSize gives the box a size, so the mouse click lands inside it.
    box.adjustSize();
    for (const QChar step : steps) {
        switch (step.toLatin1()) {
        case 'r':
            box.ResetGrey();
            break;
        case 'c':
            box.SetChecked(true);
            break;
        case 'u':
            box.SetChecked(false);
            break;
        case 'k':
            QTest::mouseClick(&box, Qt::LeftButton);
            break;
        }
    }
    QCOMPARE(int(box.checkState()), state);
    // IsGrey is true exactly when the state is partially checked.
    QCOMPARE(box.IsGrey(), state == Qt::PartiallyChecked);
    // A grey box counts as not checked when a panel writes it (the options word).
    QCOMPARE(box.Checked(), state == Qt::Checked);
}

void TestControls::messageBoxRecorder()
{
    TMessageBoxRecorder boxes;
    MessageBoxes::Error(nullptr, "Wrong Password Entered!");
    // Queued answers are used in order by the next questions. The third question finds none,
    // returns false and is counted as unanswered.
    boxes.QueueAnswer(true);
    boxes.QueueAnswer(false);
    const QString reset = "\"Reset D2-Lamp\" overwrites current D2-Lamp data! Do you want to proceed ?";
    QVERIFY(MessageBoxes::AskYesNo(nullptr, reset, TMessageKind::Warning));
    QVERIFY(!MessageBoxes::AskYesNo(nullptr, reset, TMessageKind::Warning));
    QVERIFY(!MessageBoxes::AskYesNo(nullptr, "Unexpected?"));
    // Information takes a title; the fifth recorded box keeps it, and LastText returns its text.
    MessageBoxes::Information(nullptr, "Done", "Title");

    QCOMPARE(boxes.Shown().size(), 5);
    QCOMPARE(boxes.Shown().at(0).Kind, TMessageKind::Error);
    QCOMPARE(boxes.Shown().at(0).Text, QStringLiteral("Wrong Password Entered!"));
    QCOMPARE(boxes.Shown().at(1).Kind, TMessageKind::Question);
    // Each recorded question keeps the answer it was given.
    QCOMPARE(boxes.Shown().at(1).Answer, true);
    QCOMPARE(boxes.Shown().at(2).Answer, false);
    QCOMPARE(boxes.UnansweredQuestions(), 1);
    QCOMPARE(boxes.Shown().at(4).Title, QStringLiteral("Title"));
    QCOMPARE(boxes.LastText(), QStringLiteral("Done"));
}

void TestControls::messageBoxWithoutRecorderIsModal()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString seenText;
    QWidget* seenParent = nullptr;
    bool seenModal = false;
    // With no recorder the box runs modally, so the check must run inside the event loop the box
    // starts. A zero-delay timer fires there, inspects the active modal widget and presses Yes.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seenText = box->text();
        seenParent = box->parentWidget();
        seenModal = box->isModal();
        box->button(QMessageBox::Yes)->click();
    });
    QVERIFY(MessageBoxes::AskYesNo(&window, "Proceed?"));
    QCOMPARE(seenText, QStringLiteral("Proceed?"));
    // The box is parented to the window passed in.
    QCOMPARE(seenParent, &window);
    QVERIFY(seenModal);
}

void TestControls::messageBoxFitsItsTitle()
{
    const QString title = QStringLiteral("Active Instrument: ORVAN K 2040/2045 HPLC Pump System");
    QMessageBox box(QMessageBox::Warning, title, QStringLiteral("No."), QMessageBox::Ok);
    const int before = box.sizeHint().width();
    MessageBoxes::FitWidthToTitle(box);
    // The needed width is the title's advance in the application font.
    const int needed = QFontMetrics(QGuiApplication::font()).horizontalAdvance(title);
    // This first shows that the box is narrower than its title without the call; otherwise the
    // width check below would pass without FitWidthToTitle doing anything.
    QVERIFY2(before < needed, "the fixture must show the fault: a short text gives a narrow box");
    QVERIFY(box.sizeHint().width() >= needed);
}

void TestControls::actionUpdaterCoalescesPasses()
{
    QWidget window;
    auto* connect = new QAction("Connect", &window);
    auto* disconnect = new QAction("Disconnect", &window);
    bool portOpen = false;
    int evaluations = 0;
    // Register does not evaluate the rule at once. The first pass runs from the event loop and
    // evaluates each of the two rules once.
    ActionUpdater::Register(
        connect,
        [&] {
            ++evaluations;
            return !portOpen;
        },
        &window);
    ActionUpdater::Register(
        disconnect,
        [&] {
            ++evaluations;
            return portOpen;
        },
        &window);
    QCOMPARE(evaluations, 0);
    QCoreApplication::processEvents();
    QCOMPARE(evaluations, 2);
    QVERIFY(connect->isEnabled());
    QVERIFY(!disconnect->isEnabled());

    portOpen = true;
    // Ten requests made before the loop runs collapse into one pass, so evaluations rises by two,
    // not twenty.
    for (int i = 0; i < 10; ++i)
        ActionUpdater::RequestUpdate();
    QCOMPARE(evaluations, 2);
    QCoreApplication::processEvents();
    QCOMPARE(evaluations, 4);
    QVERIFY(!connect->isEnabled());
    QVERIFY(disconnect->isEnabled());

    portOpen = false;
    // UpdateNow evaluates at once, without waiting for the event loop.
    ActionUpdater::UpdateNow();
    QCOMPARE(evaluations, 6);
    QVERIFY(connect->isEnabled());
}

void TestControls::actionUpdaterDropsDeadRegistrations()
{
    // Count spans all registrations, so it is measured against the starting value.
    const int before = ActionUpdater::Count();
    int evaluations = 0;
    auto window = std::make_unique<QWidget>();
    auto* ownAction = new QAction("Read", window.get());
    auto mainAction = std::make_unique<QAction>("Print");
    auto looseAction = std::make_unique<QAction>("Search");
    // ownAction is owned by the window, and mainAction is tied to the window through the third
    // argument.
    ActionUpdater::Register(ownAction, [&] { return ++evaluations > 0; });
    // A rule that reads the window but sits on an action the window does not own.
    ActionUpdater::Register(
        mainAction.get(), [&, w = window.get()] { return ++evaluations && w->isEnabled(); }, window.get());
    ActionUpdater::Register(looseAction.get(), [&] { return ++evaluations > 0; });
    // Registering looseAction a second time adds no entry: four calls raise the count by three.
    ActionUpdater::Register(looseAction.get(), [] { return false; });
    QCOMPARE(ActionUpdater::Count(), before + 3);

    window.reset();
    // Deleting the window drops both registrations tied to it: the owned action and the one given
    // the window as context.
    QCOMPARE(ActionUpdater::Count(), before + 1);
    looseAction.reset();
    QCOMPARE(ActionUpdater::Count(), before);
    ActionUpdater::UpdateNow();
    QCoreApplication::processEvents();
    // None of the rules ran, because each registration was gone before any pass.
    QCOMPARE(evaluations, 0);
}

void TestControls::actionUpdaterDrivesPlainButtons()
{
    const int before = ActionUpdater::Count();
    auto window = std::make_unique<QWidget>();
    auto* button = new QPushButton("Start Diag", window.get());
    window->show();
    bool allowed = false;
    ActionUpdater::Register(
        button, [&] { return allowed; }, window.get());
    ActionUpdater::UpdateNow();
    QVERIFY(!button->isEnabled());
    QSignalSpy clicked(button, &QPushButton::clicked);
    // A disabled button ignores a programmatic click, an accessible press and a mouse click, so no
    // clicked signal is seen.
    button->click();
    QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    QTest::mouseClick(button, Qt::LeftButton);
    // Waits for the button to come back up before counting the signals.
    QTRY_VERIFY(!button->isDown());
    QCOMPARE(clicked.size(), 0);

    allowed = true;
    ActionUpdater::RequestUpdate();
    QTRY_VERIFY(button->isEnabled());
    button->click();
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(ActionUpdater::Count(), before + 1);
    // Deleting the button removes its registration.
    delete button;
    QCOMPARE(ActionUpdater::Count(), before);
}

void TestControls::tabPagesComeBackInTheirPlaces_data()
{
    // Pages by number, 0 to 5; what is taken out, then what is put back, in that order.
    QTest::addColumn<QList<int>>("out");
    QTest::addColumn<QList<int>>("back");
    QTest::addColumn<QList<int>>("shown");
    // Pages taken out and put back, in either order, land at their original positions among those
    // present.
    QTest::newRow("the four last, back in order")
        << QList<int>{2, 3, 4, 5} << QList<int>{2, 3, 4, 5} << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("the four last, back the other way")
        << QList<int>{2, 3, 4, 5} << QList<int>{5, 4, 3, 2} << QList<int>{0, 1, 2, 3, 4, 5};
    // Removing 1, 3 and 5 and returning only 3 leaves 0, 2, 3, 4, in that order.
    QTest::newRow("gaps, one back") << QList<int>{1, 3, 5} << QList<int>{3} << QList<int>{0, 2, 3, 4};
    QTest::newRow("the first and the last") << QList<int>{0, 5} << QList<int>{5} << QList<int>{1, 2, 3, 4, 5};
    // Taking a page out twice and back twice leaves it shown once.
    QTest::newRow("out twice, back twice")
        << QList<int>{2, 2} << QList<int>{2, 2} << QList<int>{0, 1, 2, 3, 4, 5};
}

void TestControls::tabPagesComeBackInTheirPlaces()
{
    QFETCH(QList<int>, out);
    QFETCH(QList<int>, back);
    QFETCH(QList<int>, shown);
    QTabWidget tabs;
    QList<QWidget*> pages;
    for (int i = 0; i < 6; ++i) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("Page%1").arg(i));
        page->setLayout(new QHBoxLayout);
        page->layout()->addWidget(new QPushButton(QStringLiteral("Write")));
        tabs.addTab(page, QStringLiteral("Caption %1").arg(i));
        // Each page has its own object name, caption, tooltip and button, so the test can confirm
        // that all of these come back with the page.
        tabs.setTabToolTip(i, QStringLiteral("Tip %1").arg(i));
        pages << page;
    }
    tabs.show();
    // Page 1 is made current, so the end of the test can check that changes around it keep it on
    // view.
    tabs.setCurrentIndex(1);
    // The slots object is created after all six pages are in and is owned by the tab widget.
    auto* pageSlots = new TTabPageSlots(&tabs);
    for (int page : out)
        pageSlots->SetPresent(pages[page], false);
    for (int page : out) {
        QVERIFY(!pageSlots->IsPresent(pages[page]));
        QCOMPARE(tabs.indexOf(pages[page]), -1);
        // Still a child of the tab widget, hidden, and nothing on it can be pressed.
        QVERIFY(tabs.isAncestorOf(pages[page]) && !pages[page]->isVisible());
        // A removed page's button is disabled, so nothing on the page can be triggered while it is
        // hidden.
        QVERIFY(!pages[page]->findChild<QPushButton*>()->isEnabled());
    }
    for (int page : back)
        pageSlots->SetPresent(pages[page], true);
    QCOMPARE(tabs.count(), shown.size());
    for (int index = 0; index < shown.size(); ++index) {
        const int page = shown[index];
        QCOMPARE(tabs.widget(index), pages[page]);
        QCOMPARE(tabs.widget(index)->objectName(), QStringLiteral("Page%1").arg(page));
        QCOMPARE(tabs.tabText(index), QStringLiteral("Caption %1").arg(page));
        QCOMPARE(tabs.tabToolTip(index), QStringLiteral("Tip %1").arg(page));
        // A returned page has its button enabled again.
        QVERIFY(pages[page]->findChild<QPushButton*>()->isEnabled());
    }
    // The page on view stays on view when another one comes and goes.
    if (shown.contains(1))
        QCOMPARE(tabs.currentWidget(), pages[1]);
}

void TestControls::statusBarPanels()
{
    // Each panel is given its HTML text and a width in pixels, and its label takes that width.
    THtmlStatusBar bar({{"COM-Port:", 60}, {"<b>CLOSED</b>", 75}, {"K3370 Status:", 75}});
    QCOMPARE(bar.PanelCount(), 3);
    QCOMPARE(bar.PanelLabel(1)->width(), 75);
    bar.SetPanelText(1, "<b>OPEN</b>");
    QCOMPARE(bar.PanelText(1), QStringLiteral("<b>OPEN</b>"));
    QVERIFY(bar.PanelLabel(1)->text().contains("<b>OPEN</b>"));
    // AddPanel returns the new panel's index, 3 after the three given panels, and applies the
    // alignment.
    QCOMPARE(bar.AddPanel({"<b>IDLE</B>", 125, Qt::AlignRight}), 3);
    QVERIFY(bar.PanelLabel(3)->alignment() & Qt::AlignRight);
}

void TestControls::titleStripClose()
{
    TTitleStrip strip("<B>  ORVAN K 3360/3355</B> Column Oven");
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    // Once shown, the strip is 30 pixels high.
    QCOMPARE(strip.height(), 30);
    QCOMPARE(strip.CloseButton()->accessibleName(), QStringLiteral("Close"));
    QSignalSpy closed(&strip, &TTitleStrip::CloseClicked);
    // A click on the close button emits CloseClicked once.
    QTest::mouseClick(strip.CloseButton(), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
}

QTEST_MAIN(TestControls)
#include "tst_Controls.moc"
