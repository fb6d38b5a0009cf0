// What a user level may reach, what nobody may do, and what a logoff and the end of the program leave on
// the line: the real main window with the real panels, each against its simulated instrument on a
// pseudo-terminal, driven by keys, the wheel, accessibility actions and direct calls.
#include "app/MainForm.h"
#include "app/QuitSignals.h"
#include "autosampler/K7290Frm.h"
#include "autosampler/K7290ScriptPage.h"
#include "autosampler/K7290SetPosDlg.h"
#include "autosampler/ScriptEditor.h"
#include "autosampler/VialMap.h"
#include "comm/ComPort.h"
#include "panels/K5530Frm.h"
#include "panels/K6040Frm.h"
#include "widgets/LineChart.h"

#include "../panels/PanelFixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <csignal>

namespace {

// The one request the detector is expected to send when its stream starts; StartStream checks that
// nothing else went out before it.
const QString StreamOn = QStringLiteral(":0F06015E0006??");
// The frame that must follow StreamOn when a logoff or the end of the program stops the stream;
// the tests expect exactly these two and nothing after.
const QString StreamOff = QStringLiteral(":0F06015E0000??");

// Maps a test row's entry to the instrument the fixture simulates; the same number is the index
// set on the main window's device selection box, so both must keep the same order.
QString InstrumentOf(int entry)
{
    // Entry 4 has no instrument name, and no test row uses it.
    static const char* const instruments[] = {"K2040", "K6040", "K3370", "K7290", "", "K5530"};
    return QLatin1String(instruments[entry]);
}

// Emits a signal as if its sender had, past any enabled state.
void Emit(QObject* sender, const char* signal)
{
    // Invokes the signal directly, so receivers run at once even when the action or button is
    // disabled. Both triggered and clicked take one bool, hence the single false argument. A
    // failed invocation is reported with the sender's object name.
    QVERIFY2(QMetaObject::invokeMethod(sender, signal, Qt::DirectConnection, Q_ARG(bool, false)),
             qPrintable(sender->objectName()));
}

// Fires the press action an assistive technology would use; does nothing when the widget offers no
// accessible interface or no action interface.
void Press(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (face && face->actionInterface())
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Snapshot of the shown top-level windows, compared before and after to prove that no dialog or
// window opened.
QList<QWidget*> VisibleWindows()
{
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            windows << widget;
    }
    return windows;
}

} // namespace

// Tests drive the real main window: each test opens one instrument panel through Open, acts on it,
// and counts the request lines its simulated instrument received since the last Connect.
class TestPanelAccess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test function and every data row, so each row starts from a fresh fixture,
    // window and spy.
    void cleanup();
    void hiddenPagesCannotBeReached_data();
    void hiddenPagesCannotBeReached();
    void nothingActsWithoutAUser_data();
    void nothingActsWithoutAUser();
    void teachDialogWithoutAUser();
    void levelBoundCommandsRefuse_data();
    void levelBoundCommandsRefuse();
    void logoffEndsTheVacuumPlot();
    void logoffEndsTheDiagnosticStream();
    void closingTheMainWindowEndsTheStream_data();
    void closingTheMainWindowEndsTheStream();
    void quittingLetsQueuedWritesGoOut();
    void quittingEndsOnADeadLine();
    void toolboxEndsCleanlyOnSigterm();

private:
    void Open(int entry, TUserState level);
    void Connect();
    QStringList Requests() const;
    // Yields null when the open panel is not of type T, which lets tests branch on the autosampler
    // or other panels.
    template <class T> T* Panel() const { return qobject_cast<T*>(FPanel.data()); }
    void StartStream();

    // Fixture holding the simulated instrument, the user level and the recorded message boxes; it
    // must outlive the spy and the form.
    std::unique_ptr<TPanelFixture> F;
    std::unique_ptr<TMainForm> FForm;
    // Guarded pointer: it turns null when the panel is destroyed, which the closing tests wait
    // for.
    QPointer<TDevicePanel> FPanel;
    // Records every request line the simulator receives; the first argument of each entry is the
    // raw line.
    std::unique_ptr<QSignalSpy> FRequests;
};

// Resets in the reverse order of creation in Open: the form first, then the spy that watches the
// simulator, then the fixture itself.
void TestPanelAccess::cleanup()
{
    FForm.reset();
    FRequests.reset();
    F.reset();
}

void TestPanelAccess::Open(int entry, TUserState level)
{
    // The fixture starts with the given level logged in, so the panel is created with that level's
    // rights.
    F = std::make_unique<TPanelFixture>(InstrumentOf(entry), level);
    FRequests = std::make_unique<QSignalSpy>(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    FForm = std::make_unique<TMainForm>();
    FForm->show();
    // Setting the index alone opens nothing; acSelectDeviceExecute then creates the panel for the
    // selected entry.
    FForm->cbDeviceSelection->setCurrentIndex(entry);
    FForm->acSelectDeviceExecute();
    FPanel = qobject_cast<TDevicePanel*>(FForm->ActiveForm());
    QVERIFY(FPanel);
    Connect();
}

// Takes the line for the panel and leaves the spy empty, so later checks see only what the test
// itself caused. It is called again after a level change, because a logoff closes the line.
void TestPanelAccess::Connect()
{
    // Waits because the connect action may be enabled only after the panel has settled.
    QTRY_VERIFY(FPanel->acConnect->isEnabled());
    FPanel->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
    // The autosampler's status column polls by itself; the tests watch only what the controls send.
    if (auto* poll = FPanel->findChild<QTimer*>(QStringLiteral("GetStatusTimer")))
        poll->stop();
    // Lets the connection's own start-up traffic finish before the spy is cleared; clearing
    // earlier would leave late start-up lines in the count.
    QVERIFY(WaitUntilIdle());
    FRequests->clear();
}

QStringList TestPanelAccess::Requests() const
{
    QStringList lines;
    // Trimming strips the line ending, so entries compare equal to frames such as StreamOn.
    for (const QList<QVariant>& request : *FRequests)
        lines << QString::fromLatin1(request.at(0).toByteArray()).trimmed();
    return lines;
}

// Each row names the panel, the tab widget, the object name of the page and the caption its tab
// carries, and whether the level under test may reach that page.
void TestPanelAccess::hiddenPagesCannotBeReached_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("firstLevel"); // who had the panel before the level under test logged in
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("tabs");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("reachable");
    const int customer = usCustomer;
    QTest::newRow("detector, customer, Signal Scan") << 1 << customer << customer << "OperationPager"
                                                     << "ScanPage"
                                                     << "Signal Scan" << false;
    QTest::newRow("detector, customer, Signal") << 1 << customer << customer << "OperationPager"
                                                << "SignalPage"
                                                << "Signal" << false;
    QTest::newRow("detector, customer after a service user, Signal")
        << 1 << int(usService) << customer << "OperationPager"
        << "SignalPage"
        << "Signal" << false;
    QTest::newRow("detector, service, Signal (reachable)")
        << 1 << int(usService) << int(usService) << "OperationPager"
        << "SignalPage"
        << "Signal" << true;
    // Derives the page's object name from its caption, for example "Motor Step-Mode" loses its
    // space to "MotorStep-Mode", its hyphen to "MotorStepMode", and gains "Page" to give
    // "MotorStepModePage".
    for (const char* page : {"Motor Limits", "Motor Acceleration", "Motor Speed", "Motor Step-Mode"}) {
        const QString name = QString::fromLatin1(page).remove(QLatin1Char(' ')).remove(QLatin1Char('-')) +
                             QStringLiteral("Page");
        QTest::addRow("autosampler, customer, %s", page)
            << 3 << customer << customer << "SystemSettingsTabs" << name << page << false;
    }
    QTest::newRow("autosampler, customer after an Orvan user, Motor Step-Mode")
        << 3 << int(usOrvan) << customer << "SystemSettingsTabs"
        << "MotorStepModePage"
        << "Motor Step-Mode" << false;
    QTest::newRow("autosampler, service, Motor Speed (reachable)")
        << 3 << int(usService) << int(usService) << "SystemSettingsTabs"
        << "MotorSpeedPage"
        << "Motor Speed" << true;
}

void TestPanelAccess::hiddenPagesCannotBeReached()
{
    QFETCH(int, entry);
    QFETCH(int, firstLevel);
    QFETCH(int, level);
    QFETCH(QString, tabs);
    QFETCH(QString, page);
    QFETCH(QString, caption);
    QFETCH(bool, reachable);
    Open(entry, TUserState(firstLevel));
    // A different first level tests that the rights of the previous user do not linger: log off,
    // set the new level, and take the line again.
    if (firstLevel != level) {
        FForm->acLogoffExecute();
        APPDataModule->SetUserState(TUserState(level));
        Connect();
    }
    auto* tabWidget = FPanel->findChild<QTabWidget*>(tabs);
    QWidget* target = FPanel->findChild<QWidget*>(page);
    // Both must exist, or the test would prove nothing about a page that was never built.
    QVERIFY(tabWidget && target);
    // The tab widget is on view: its page of the panel's pager is the current one.
    for (int index = 0; index < FPanel->Pager->count(); ++index) {
        QWidget* outer = FPanel->Pager->widget(index);
        if (outer == tabWidget || outer->isAncestorOf(tabWidget))
            FPanel->Pager->setCurrentIndex(index);
    }
    QVERIFY(tabWidget->isVisible());
    QTabBar* bar = tabWidget->tabBar();

    bool reached = false;
    // Sticky flag: once the target is current or visible at any moment it stays true, so a brief
    // jump through the page is caught even if a later step leaves it.
    const auto look = [&] {
        reached = reached || tabWidget->currentWidget() == target || target->isVisible();
    };
    // The local object is the connection's context; when it goes out of scope the connection ends,
    // so the lambda never runs after its captured locals are gone.
    const QObject watching;
    connect(tabWidget, &QTabWidget::currentChanged, &watching, look);

    // The keyboard.
    tabWidget->setCurrentIndex(0);
    bar->setFocus();
    // Eight presses of each key are more than enough to walk every tab in either direction.
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_End, Qt::Key_Home}) {
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(bar, key);
            look();
        }
    }
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(tabWidget, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClick(tabWidget, Qt::Key_PageDown, Qt::ControlModifier);
        look();
    }
    // Kept apart so the keyboard result can be checked on its own against the expected
    // reachability.
    const bool byKeys = reached;

    // The mouse wheel over the tab bar, both ways.
    tabWidget->setCurrentIndex(0);
    for (int delta : {-120, 120}) {
        for (int i = 0; i < 8; ++i) {
            const QPointF at = bar->rect().center();
            // Vertical wheel steps of one notch each way, sent straight to the bar at its centre
            // as a real wheel would arrive.
            QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar, &wheel);
            look();
        }
    }

    // Selecting by index or by the page itself.
    for (int index = -1; index <= tabWidget->count(); ++index) {
        tabWidget->setCurrentIndex(index);
        look();
    }
    tabWidget->setCurrentIndex(0);
    tabWidget->setCurrentWidget(target);
    look();

    // An assistive technology's "Press" on every tab it is shown.
    tabWidget->setCurrentIndex(0);
    QAccessibleInterface* barFace = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(barFace);
    QStringList tabNames;
    // Only children in the page-tab role are tabs; their names tell which pages the bar exposes to
    // assistive technologies at all.
    for (int child = 0; child < barFace->childCount(); ++child) {
        QAccessibleInterface* tab = barFace->child(child);
        if (!tab || tab->role() != QAccessible::PageTab)
            continue;
        tabNames << tab->text(QAccessible::Name);
        if (tab->actionInterface())
            tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        look();
    }
    // A hidden page must not even be listed; a reachable one must be listed and reachable by every
    // path.
    QCOMPARE(tabNames.contains(caption), reachable);
    QCOMPARE(byKeys, reachable);
    QCOMPARE(reached, reachable);
    if (reachable)
        return;

    // Whatever is on the page refuses, however it is set off.
    QList<QAction*> actions;
    for (QToolButton* tool : target->findChildren<QToolButton*>()) {
        if (tool->defaultAction())
            actions << tool->defaultAction();
    }
    const QList<QPushButton*> buttons = target->findChildren<QPushButton*>();
    // A page with nothing on it would let the refusal checks below pass with nothing checked.
    QVERIFY(!actions.isEmpty() || !buttons.isEmpty());
    // Each action is tried both through trigger, which a disabled action ignores, and by emitting
    // its signal directly, which reaches its receivers regardless.
    for (QAction* action : actions) {
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        action->trigger();
        Emit(action, "triggered");
    }
    for (QPushButton* button : buttons) {
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        button->click();
        Emit(button, "clicked");
        Press(button);
        // The accessibility press may leave the button down for a moment; the wait keeps that
        // state from spilling into the next button.
        QTRY_VERIFY(!button->isDown());
    }
    look();
    QVERIFY(!reached);
    QVERIFY(WaitUntilIdle());
    QCOMPARE(Requests(), QStringList());
    // The panel's own ports must stay closed too, so no control on the hidden page took over the
    // line.
    for (TComPort* port : FPanel->findChildren<TComPort*>())
        QVERIFY(!port->Connected()); // no take-over of the line
}

// Entry 4 has no instrument and is left out.
void TestPanelAccess::nothingActsWithoutAUser_data()
{
    QTest::addColumn<int>("entry");
    QTest::newRow("pump") << 0;
    QTest::newRow("detector") << 1;
    QTest::newRow("column oven") << 2;
    QTest::newRow("autosampler") << 3;
    QTest::newRow("degasser") << 5;
}

void TestPanelAccess::nothingActsWithoutAUser()
{
    QFETCH(int, entry);
    Open(entry, usOrvan);
    // What a user could start right now: a script that may run, a line that may be taken over.
    if (auto* autosampler = Panel<TK7290Frm>()) {
        auto* script = autosampler->findChild<TK7290ScriptPage*>();
        script->mmScript->setPlainText(QStringLiteral("HOME X"));
    }
    // Log size and open windows are recorded while a user is still logged in, for comparison after
    // everything has been set off.
    const int logRows = FPanel->ComLog->Count();
    const QList<QWidget*> windows = VisibleWindows();

    FForm->acLogoffExecute();
    // As the logoff leaves it, and with the line open anyway: the missing user alone keeps everything still.
    for (bool lineOpen : {false, true}) {
        if (lineOpen)
            QVERIFY(APPDataModule->ComPort1->Open());
        // The waits allow the panel time to apply the logoff before its actions are listed.
        QTRY_VERIFY(!FPanel->acSaveLog->isEnabled());
        QTRY_VERIFY(!FPanel->acDisconnect->isEnabled());

        QList<QAction*> actions;
        for (QAction* action : FPanel->findChildren<QAction*>()) {
            const QString name = action->objectName();
            // Unnamed and Qt-internal actions are left out, and acExit is not checked.
            if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && action != FPanel->acExit)
                actions << action;
        }
        QList<QWidget*> controls;
        for (QPushButton* button : FPanel->findChildren<QPushButton*>())
            controls << button;
        for (TVialMap* map : FPanel->findChildren<TVialMap*>())
            controls << map;
        // Guards against finding almost nothing, which would make the disabled checks below pass
        // vacuously.
        QVERIFY(actions.size() > 5 && !controls.isEmpty());
        for (QAction* action : actions)
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        for (QWidget* control : controls)
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));

        for (QAction* action : actions) {
            action->trigger();
            Emit(action, "triggered");
        }
        for (QWidget* control : controls) {
            if (auto* button = qobject_cast<QPushButton*>(control)) {
                button->click();
                Emit(button, "clicked");
                Press(button);
                QTRY_VERIFY(!button->isDown());
            } else {
                // The vial map is not a button, so a real mouse click at its centre is the way it
                // is set off.
                QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
            }
        }
        QVERIFY(WaitUntilIdle());
        QCOMPARE(Requests(), QStringList());
        // The shared line must be in just the state this pass left it; the panels' own ports stay
        // closed either way.
        QCOMPARE(APPDataModule->ComPort1->Connected(), lineOpen);
        for (TComPort* port : FPanel->findChildren<TComPort*>())
            QVERIFY(!port->Connected());
        QCOMPARE(VisibleWindows(), windows);
        // No message box appeared; on failure the last box's text is shown.
        QVERIFY2(F->Boxes.Shown().isEmpty(), qPrintable(F->Boxes.LastText()));
        QCOMPARE(FPanel->ComLog->Count(), logRows);
    }
    if (auto* autosampler = Panel<TK7290Frm>()) {
        QVERIFY(!autosampler->findChild<TK7290ScriptPage*>()->Engine->Running());
        QVERIFY(!autosampler->FCoolStarted && !autosampler->FSequenceStarted);
    }
}

// Opens the autosampler's teach dialog, then removes the level while the dialog is up, and checks
// that none of its controls send anything and that no new teach dialog opens.
void TestPanelAccess::teachDialogWithoutAUser()
{
    Open(3, usOrvan);
    auto* autosampler = Panel<TK7290Frm>();
    autosampler->OpenTeachDialog(QStringLiteral("Injection Port Position"), ptIP, true);
    // SetPosDlg is the dialog pointer the panel sets; it is null whenever no teach dialog is open.
    QVERIFY(SetPosDlg);
    QVERIFY(WaitUntilIdle());
    FRequests->clear();
    // The dialog is modal: no logoff reaches the main window while it is open, but the level may still go.
    APPDataModule->SetUserState(usNone);
    const QList<QPushButton*> buttons = SetPosDlg->findChildren<QPushButton*>();
    // A fixed count, so a button added to the dialog fails here until this test accounts for it.
    QCOMPARE(buttons.size(), 11);
    for (QPushButton* button : buttons) {
        // The close button stays out of the check because it is used below to shut the dialog.
        if (button->objectName() == QLatin1String("btnClose"))
            continue;
        QTRY_VERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        button->click();
        Emit(button, "clicked");
    }
    QVERIFY(WaitUntilIdle());
    QCOMPARE(Requests(), QStringList());
    // Nor does another teach dialog open.
    SetPosDlg->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    // Closing is waited for, because the pointer turns null only when the dialog is gone.
    QTRY_VERIFY(!SetPosDlg);
    autosampler->OpenTeachDialog(QStringLiteral("Wash Port Position"), ptWP, true);
    // With no user, the call must return without creating a dialog.
    QVERIFY(!SetPosDlg);
    QVERIFY(WaitUntilIdle());
    QCOMPARE(Requests(), QStringList());
}

// The expected enabled state may be true; even then, triggering must neither write nor ask.
void TestPanelAccess::levelBoundCommandsRefuse_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("enabled");
    for (const char* action : {"acResetIValve", "acResetSValve", "acResetAll", "acWriteInfo"})
        QTest::addRow("autosampler, customer, %s", action) << 3 << int(usCustomer) << action << false;
    QTest::newRow("autosampler, service, acWriteInfo") << 3 << int(usService) << "acWriteInfo" << false;
    // Enabled as the detector and the degasser have it, but it writes nothing below the top level.
    QTest::newRow("detector, service, acWriteInfo") << 1 << int(usService) << "acWriteInfo" << true;
    QTest::newRow("degasser, customer, acWriteInfo") << 5 << int(usCustomer) << "acWriteInfo" << true;
}

void TestPanelAccess::levelBoundCommandsRefuse()
{
    QFETCH(int, entry);
    QFETCH(int, level);
    QFETCH(QString, action);
    QFETCH(bool, enabled);
    Open(entry, TUserState(level));
    auto* command = FPanel->findChild<QAction*>(action);
    QVERIFY(command);
    // Waits because the enabled state may settle only after the panel has applied the level.
    QTRY_COMPARE(command->isEnabled(), enabled);
    command->trigger();
    Emit(command, "triggered");
    QVERIFY(WaitUntilIdle());
    QCOMPARE(Requests(), QStringList());
    // An empty list means no message box was shown, not even a confirmation question.
    QVERIFY(F->Boxes.Shown().isEmpty()); // not even asked
}

void TestPanelAccess::logoffEndsTheVacuumPlot()
{
    Open(5, usOrvan);
    auto* degasser = Panel<TK5530Frm>();
    // Button3 starts the vacuum plot, which polls the degasser; two requests show that polling is
    // under way before the logoff.
    degasser->Button3->click();
    QVERIFY(degasser->IsPlotting());
    QTRY_VERIFY_WITH_TIMEOUT(Requests().size() >= 2, 10000);

    FForm->acLogoffExecute();
    QVERIFY(!degasser->IsPlotting());
    QVERIFY(!degasser->VacuumTimer->isActive());
    QVERIFY(!degasser->ComPort1->Connected());
    QVERIFY(!APPDataModule->ComPort1->Connected());
    // Snapshot after the logoff; from here on nothing may be added.
    const QStringList before = Requests();
    // "Stop", however it is pressed, gives no line back to nobody.
    QTRY_VERIFY(!degasser->Button4->isEnabled());
    Emit(degasser->Button4, "clicked");
    degasser->Button4Click();
    // Four poll intervals give any timer tick still pending a chance to send, so its absence means
    // something.
    QTest::qWait(4 * TK5530Frm::VacuumPollInterval);
    QCOMPARE(Requests(), before);
    QVERIFY(!APPDataModule->ComPort1->Connected());
    QVERIFY(!degasser->ComPort1->Connected());
}

// Starts the detector's diagnostic stream from its Signal page and waits until the simulator is
// sending and the signal curve has at least two points, so the stream is truly running.
void TestPanelAccess::StartStream()
{
    auto* detector = Panel<TK6040Frm>();
    detector->OperationPager->setCurrentWidget(detector->SignalPage);
    detector->Button5->click();
    QVERIFY(detector->IsStreaming());
    QTRY_VERIFY_WITH_TIMEOUT(F->Sim->Simulator().IsSending(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(detector->CalibGraph->Points(TK6040Frm::CalibLine_Sig).size() >= 2, 10000);
    QCOMPARE(Requests(), QStringList{StreamOn});
}

void TestPanelAccess::logoffEndsTheDiagnosticStream()
{
    Open(1, usOrvan);
    auto* detector = Panel<TK6040Frm>();
    StartStream();

    // Unlike the vacuum plot, the stream must be told to stop, so exactly one stop frame is
    // expected after the start frame.
    FForm->acLogoffExecute();
    // The stop frame went out on the held line; nothing came after it, and the line was not handed back.
    QTRY_VERIFY(!F->Sim->Simulator().IsSending());
    QCOMPARE(Requests(), (QStringList{StreamOn, StreamOff}));
    QVERIFY(!detector->IsStreaming());
    QVERIFY(!detector->ComPort1->Connected());
    QVERIFY(!APPDataModule->ComPort1->Connected());
    QTRY_VERIFY(!detector->Button6->isEnabled() && !detector->Button5->isEnabled());
    Emit(detector->Button6, "clicked");
    Emit(detector->Button5, "clicked");
    // A short wait for any late send before the final comparison.
    QTest::qWait(300);
    QCOMPARE(Requests(), (QStringList{StreamOn, StreamOff}));
    QVERIFY(!APPDataModule->ComPort1->Connected());
    QVERIFY(!detector->ComPort1->Connected());
}

// The window is closed either directly or by a SIGTERM that the quit-signal handler turns into a
// close request.
void TestPanelAccess::closingTheMainWindowEndsTheStream_data()
{
    QTest::addColumn<bool>("bySignal");
    QTest::newRow("close button") << false;
    QTest::newRow("SIGTERM") << true;
}

void TestPanelAccess::closingTheMainWindowEndsTheStream()
{
    QFETCH(bool, bySignal);
    Open(1, usOrvan);
    StartStream();
    QSignalSpy closed(FForm.get(), &TMainForm::Closed);
    TQuitSignals quit;
    QVERIFY(quit.IsInstalled());
    // The handler only reports the signal; this connection is what makes it close the window, as
    // the program's own code would.
    connect(&quit, &TQuitSignals::Requested, FForm.get(), &QWidget::close);

    // raise returns 0 once the signal has been delivered to this process.
    if (bySignal)
        QCOMPARE(::raise(SIGTERM), 0);
    else
        FForm->close();
    QTRY_COMPARE(closed.size(), 1);
    QTRY_VERIFY(!FPanel);
    QVERIFY(VisibleWindows().isEmpty());
    QTRY_VERIFY(!F->Sim->Simulator().IsSending());
    QCOMPARE(Requests(), (QStringList{StreamOn, StreamOff}));
    QVERIFY(!APPDataModule->ComPort1->Connected());
    // Checks again after a delay that the stop frame was the last thing sent.
    QTest::qWait(300);
    QCOMPARE(Requests(), (QStringList{StreamOn, StreamOff}));
}

void TestPanelAccess::quittingLetsQueuedWritesGoOut()
{
    Open(5, usOrvan);
    auto* degasser = Panel<TK5530Frm>();
    QSignalSpy closed(FForm.get(), &TMainForm::Closed);
    // The writes go into the shared queue rather than out at once, so the queue is not empty
    // straight after the trigger.
    degasser->acWriteParams->trigger();
    QVERIFY(APPDataModule->ComQueueCount() > 0);
    FForm->close();
    // The panel is gone at once; the window waits for the line.
    QTRY_VERIFY(!FPanel);
    QVERIFY(FForm->IsQuitting());
    // Meanwhile no instrument can be selected again.
    QVERIFY(FForm->MainToolbar->isHidden());
    // While quitting, selecting an instrument must not create a new panel.
    FForm->acSelectDeviceExecute();
    QVERIFY(!FForm->ActiveForm());
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 10000);
    // All nine queued writes reach the simulator before the window closes, each a write frame with
    // the same leading bytes.
    QCOMPARE(Requests().size(), 9);
    for (const QString& request : Requests())
        QVERIFY2(request.startsWith(QLatin1String(":0F06")), qPrintable(request));
    QVERIFY(!APPDataModule->ComPort1->Connected());
}

void TestPanelAccess::quittingEndsOnADeadLine()
{
    Open(5, usOrvan);
    auto* degasser = Panel<TK5530Frm>();
    // The simulator stops answering, so each read waits for its time-out.
    F->Sim->Faults.Silent = true;
    QSignalSpy closed(FForm.get(), &TMainForm::Closed);
    // Nine reads that each wait for their time-out take longer than the program waits when it ends.
    degasser->acReadParams->trigger();
    FForm->close();
    // The window must close within a bound on the quit wait, not after all reads have timed out.
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 3 * TMainForm::QuitWaitLimit);
    QVERIFY(!FForm->isVisible());
    QVERIFY(!APPDataModule->ComPort1->Connected());
    // Fewer than nine requests shows the program gave up on the queue rather than sending every
    // read.
    QVERIFY(Requests().size() < 9);
}

// Runs the real program as a child process and checks that SIGTERM makes it close its window
// normally and exit with code 0.
void TestPanelAccess::toolboxEndsCleanlyOnSigterm()
{
    QTemporaryDir config;
    QProcess toolbox;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program run without a display, and the temporary directory
    // keeps its settings out of the user's own.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    toolbox.setProcessEnvironment(environment);
    toolbox.start(QStringLiteral(ORVAN_TOOLBOX_PATH), {QStringLiteral("--config-dir"), config.path()});
    QVERIFY(toolbox.waitForStarted());
    // Once its handler is in place (the kernel lists the signal as caught), SIGTERM is the program's.
    const QString status = QStringLiteral("/proc/%1/status").arg(toolbox.processId());
    // Reads the SigCgt mask from the kernel's process status, whose bit n-1 is set once signal n
    // is caught; with SIGTERM being 15, the value 0000000000004000 gives 0x4000 >> 14 & 1 = 1,
    // since >> binds tighter than &.
    const auto catchesTerm = [&status] {
        QFile file(status);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
        }
        return false;
    };
    // Sending earlier would end the program by the signal's default action instead of its handler.
    QTRY_VERIFY_WITH_TIMEOUT(catchesTerm(), 30000);
    // On Unix, terminate sends SIGTERM.
    toolbox.terminate();
    QVERIFY(toolbox.waitForFinished(30000));
    QCOMPARE(toolbox.exitStatus(), QProcess::NormalExit);
    QCOMPARE(toolbox.exitCode(), 0);
    // The window's own close ran: it stores its geometry.
    QVERIFY(QFile::exists(config.filePath(QStringLiteral("OrvanToolbox.ini"))));
}

// Creates the application object that the widgets need and runs every test slot in order.
QTEST_MAIN(TestPanelAccess)
#include "tst_PanelAccess.moc"
