// The autosampler window when the line goes away under what it runs (Disconnect, an unplugged adapter),
// and when several owners share the line: every wait ends at once with one message and nothing starts
// again on the next Connect; each answer reaches whoever asked; the cooling state follows only confirmed
// writes. Against the simulated autosampler on a pseudo-terminal, through the real engine.
#include "autosampler/K7290Frm.h"

#include "autosampler/K7290ScriptPage.h"
#include "autosampler/K7290SetPosDlg.h"
#include "autosampler/core/K7180Records.h"
#include "autosampler/core/MotorReadyWait.h"
#include "autosampler/core/SettingsTables.h"
#include "autosampler/core/TeachPositions.h"
#include "modbus/DeviceData.h"
#include "util/StrUtils.h"
#include "widgets/FieldStates.h"
#include "widgets/HtmlStatusBar.h"
#include "widgets/LabeledEdit.h"

#include "../panels/PanelFixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>

namespace {

// The requests of the status column's poll, which a connected window sends by itself.
const QStringList PollFrames = {":0F040064000B??", ":0F040081000A??"};
// The request whose arrival shows that the window is polling the motor state. The motor-ready row
// waits for it before cutting the line, so the cut lands while that wait is running.
const QString MotorStateRead = QStringLiteral(":0F04006C0001??");

} // namespace

// Each test function and data row gets a new fixture in init() and a new window from Open().
// cleanup() removes both, so every row starts with a freshly started simulator.
class TestK7290LineLoss : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void waitsEndWithTheLine_data();
    void waitsEndWithTheLine();
    void teachDialogDuringReadAll();
    void teachDialogDuringAScript();
    void coolingCountsOnlyConfirmedWrites_data();
    void coolingCountsOnlyConfirmedWrites();
    void failedReopenShowsNothingToWorkWith();

private:
    void Open();
    void Trigger(const char* name);
    TK7290ScriptPage* Script() const { return qobject_cast<TK7290ScriptPage*>(FForm->ScriptingPage); }
    // The requests the instrument received since the spy was made.
    static QStringList Lines(const QSignalSpy& spy);

    std::unique_ptr<TPanelFixture> F;
    QPointer<TK7290Frm> FForm;
};

void TestK7290LineLoss::init()
{
    // The C locale makes decimal texts such as "5.0" and "255.0" use a point whatever locale the
    // machine has.
    QLocale::setDefault(QLocale::c());
    F = std::make_unique<TPanelFixture>("K7290", usOrvan);
}

void TestK7290LineLoss::cleanup()
{
    // Both pointers go through data(), which is null once the object is gone, and deleting null
    // does nothing. The dialog goes before the window, and the fixture with its port goes last.
    delete SetPosDlg.data();
    delete FForm.data();
    F.reset();
}

void TestK7290LineLoss::Open()
{
    FForm = new TK7290Frm;
    FForm->resize(1280, 900);
    FForm->show();
    // Open() returns only after the port reports connected. It then waits for Read All to become
    // enabled, which the tests take as the window being ready to send.
    FForm->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
    QTRY_VERIFY(FForm->acReadAll->isEnabled());
}

void TestK7290LineLoss::Trigger(const char* name)
{
    // Looks the action up by object name and fails the test with that name if it does not exist.
    // It waits, within QTRY's default timeout, for the action to be enabled before triggering it.
    QAction* action = FForm->Action(QLatin1String(name));
    QVERIFY2(action, name);
    QTRY_VERIFY2(action->isEnabled(), name);
    action->trigger();
}

QStringList TestK7290LineLoss::Lines(const QSignalSpy& spy)
{
    QStringList lines;
    for (const QList<QVariant>& call : spy)
        lines << QString::fromLatin1(call.at(0).toByteArray()).trimmed();
    return lines;
}

void TestK7290LineLoss::waitsEndWithTheLine_data()
{
    QTest::addColumn<QString>("wait");
    QTest::addColumn<bool>("lost");
    QTest::addColumn<QString>("said"); // what the message says ended
    // Each wait is paired with a fragment that the single message must contain. An empty fragment,
    // as for the status poll, leaves the text unchecked.
    const std::pair<const char*, const char*> waits[] = {
        {"motor-ready wait", "Ended with it: the motor-ready wait."},
        {"script delay", "Ended with it: the script."},
        {"sequence poll", "Ended with it: the sequence status poll."},
        {"status poll", ""},
        {"Read All", "Ended with it: \"Read All\", incomplete: "},
        {"teach dialog read", "requests were not sent"},
    };
    // Two rows per wait. With lost false the line is cut by the Disconnect action. With lost true
    // the simulator is destroyed, so the port disappears under the window.
    for (const auto& [wait, said] : waits) {
        QTest::newRow(qPrintable(QLatin1String(wait) + QStringLiteral(", Disconnect")))
            << wait << false << said;
        QTest::newRow(qPrintable(QLatin1String(wait) + QStringLiteral(", port lost")))
            << wait << true << said;
    }
}

void TestK7290LineLoss::waitsEndWithTheLine()
{
    QFETCH(QString, wait);
    QFETCH(bool, lost);
    QFETCH(QString, said);
    Open();
    // Only the status-poll row keeps the window's own poll running. Everywhere else it is stopped,
    // so the wait under test is the only thing sending requests.
    if (wait != "status poll")
        FForm->GetStatusTimer->stop();
    // The queue must be empty first, so the spy below records only what the set-up sends.
    QVERIFY(WaitUntilIdle());
    QSignalSpy before(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    int ready = 0;
    QPointer<TSetPosDlg> dialog;
    if (wait == "motor-ready wait") {
        FForm->EPosS->SetText(QStringLiteral("5.0")); // several seconds of syringe travel
        Trigger("acMoveS");
        // Registers a readiness callback that increments `ready`. The checks after the cut and
        // after the reconnect both require that it never ran.
        FForm->WaitForAxisReady([&ready] { ++ready; });
        QTRY_VERIFY_WITH_TIMEOUT(Lines(before).contains(MotorStateRead), 5000);
    } else if (wait == "script delay") {
        // The long DELAY keeps the engine waiting while the line is cut. The three moves after it
        // must never go out, not even after the next Connect.
        QVERIFY(Script()->Engine->Run({"MOVE VS 1", "DELAY 20", "MOVE VS 0", "MOVE VI 1", "MOVE VI 0"}));
        QTRY_VERIFY_WITH_TIMEOUT(Script()->Engine->InDelay(), 5000);
    } else if (wait == "sequence poll") {
        FForm->EStartVial->SetText(QStringLiteral("1"));
        FForm->EEndVial->SetText(QStringLiteral("3"));
        FForm->ENumInjections->SetText(QStringLiteral("1"));
        Trigger("acStartSequence");
        // The request named here has reached the instrument, which shows the sequence poll is
        // running.
        QTRY_VERIFY_WITH_TIMEOUT(Lines(before).contains(QStringLiteral(":0F0400750001??")), 5000);
    } else if (wait == "status poll") {
        QVERIFY(FForm->GetStatusTimer->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(Lines(before).contains(PollFrames.first()), 5000);
    } else if (wait == "Read All") {
        Trigger("acReadAll");
        // Waits until fewer than 70 requests are outstanding, so the cut lands while Read All is
        // under way. This matches the "incomplete" expected in its message.
        QTRY_VERIFY_WITH_TIMEOUT(FForm->ReadAllProgress().Outstanding() < 70, 5000);
    } else if (wait == "teach dialog read") {
        // Slows every answer by 300 ms, so some of the dialog's reads are still unsent when the
        // line goes.
        F->Sim->Faults.DelayMs = 300;
        FForm->OpenTeachDialog(QStringLiteral("Needle Service Station"), ptNeedleService, true);
        // The QPointer becomes null if the dialog closes. Only this row sets it, so the dialog
        // checks further down run only here.
        dialog = SetPosDlg;
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(before.count() > 0, 5000);
    }

    // The event.
    F->Boxes.Clear();
    QSignalSpy after(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    // Destroying the simulator closes its pseudo-terminal, as an unplugged adapter would.
    if (lost)
        F->Sim.reset();
    else
        FForm->acDisconnect->trigger();
    QTRY_VERIFY(!APPDataModule->ComPort1->Connected());
    // Gives any timer of the ended waits (poll, delay tick, motor-state check) 2.5 s to fire if it
    // had not been stopped.
    QTest::qWait(2500);

    // Everything that drives the instrument has stopped; nothing waits to go out.
    if (!lost)
        QCOMPARE(after.count(), 0);
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
    QCOMPARE(ready, 0);
    QVERIFY(!FForm->ReadyWait->IsWaiting());
    QVERIFY(!Script()->Engine->Running());
    QVERIFY(!Script()->Engine->InDelay());
    QVERIFY(!FForm->SequenceTimer->isActive());
    QVERIFY(!FForm->GetStatusTimer->isActive());
    QVERIFY(!FForm->IsReadingAll());
    QVERIFY(!FForm->ProgressDialog());
    QVERIFY(!QApplication::overrideCursor());
    // One message, which does not block, and says what ended.
    if (wait == "status poll" && !lost)
        QVERIFY(F->Boxes.Shown().size() <= 1);
    else
        QCOMPARE(F->Boxes.Shown().size(), 1);
    for (const TShownMessage& shown : F->Boxes.Shown())
        QCOMPARE(shown.Kind, TMessageKind::Notice);
    if (!said.isEmpty())
        QVERIFY2(F->Boxes.LastText().contains(said), qPrintable(F->Boxes.LastText()));
    if (lost)
        QVERIFY2(F->Boxes.LastText().contains(QStringLiteral("lost")), qPrintable(F->Boxes.LastText()));
    if (dialog) {
        // Its reads that never went out are marked as such; it shows no value for them.
        QStringList failed = dialog->FieldStates->FailedFields();
        QVERIFY(!failed.isEmpty());
        // Either edit may hold the read that was still pending. The mark on one of them is enough.
        QVERIFY(
            dialog->EPosY->Edit()->accessibleDescription().contains(QStringLiteral("line was closed")) ||
            dialog->EDepthNA->Edit()->accessibleDescription().contains(QStringLiteral("line was closed")));
    }

    // Connected again, nothing resumes: only the status column's own poll goes out.
    if (lost) {
        // A new simulator gets a new pseudo-terminal name, so the port is pointed at it before
        // Connect.
        F->Sim = std::make_unique<TSimulatedInstrument>(QStringLiteral("K7290"));
        QVERIFY(F->Sim->Start());
        APPDataModule->ComPort1->SetPort(F->Sim->PortName());
    }
    // Made before Connect, so it records every request the reconnected window sends.
    QSignalSpy reconnected(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    QTRY_VERIFY(FForm->acConnect->isEnabled());
    FForm->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
    QTest::qWait(3000);
    // In 3 s of the reconnected window, each request must be one of the two poll frames. Anything
    // else would be an ended wait coming back.
    for (const QString& line : Lines(reconnected))
        QVERIFY2(PollFrames.contains(line), qPrintable(line));
    QCOMPARE(ready, 0);
    QVERIFY(!Script()->Engine->Running());
    QVERIFY(!FForm->SequenceTimer->isActive());
    QVERIFY(!FForm->IsReadingAll());
}

void TestK7290LineLoss::teachDialogDuringReadAll()
{
    Open();
    FForm->GetStatusTimer->stop();
    QVERIFY(WaitUntilIdle());
    // Known values for the four position registers that both Read All and the dialog read.
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    bank.Set("u16_VPos_PosX", 10981);
    bank.Set("u16_VPos_PosY", 458);
    bank.Set("u32_VPos_Depth_NI", 241700);
    bank.Set("u32_VPos_Depth_NA", 20139);
    // Clears each Read All record and the serial, so any value found afterwards can only have come
    // from this run.
    for (const QString& field : ReadAllFields()) {
        if (const TSettingRow* row = FindSetting(field); row && row->Record)
            row->Record->clear();
    }
    Common_Data_DeviceData.Serial.clear();

    Trigger("acReadAll");
    // The dialog opens while Read All is still running, so both ask for the same registers at
    // once.
    FForm->OpenTeachDialog(QStringLiteral("Needle Service Station"), ptNeedleService, true);
    QPointer<TSetPosDlg> dialog = SetPosDlg;
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->IsReadingAll(), 30000);
    QVERIFY(WaitUntilIdle());

    // Every record holds the instrument's digits: nothing was taken away by the dialog.
    for (const QString& field : ReadAllFields()) {
        const TSettingRow* row = FindSetting(field);
        if (!row || !row->Record)
            continue;
        // Wide settings are compared as 8 hex digits, the others as 4. For example, 241700 is
        // padded to 8 digits and 458 to 4.
        const int digits = row->IsWide() ? 8 : 4;
        QCOMPARE(*row->Record, Dec2Hex(std::int32_t(bank.Get(field)), digits));
    }
    QCOMPARE(Common_Data_DeviceData.Serial, QStringLiteral("SIM07290"));
    QCOMPARE(FForm->findChild<TLabeledEdit*>(QStringLiteral("ELimitX"))->Text(), QStringLiteral("255.0"));
    // The dialog shows its own registers, and only those were read for it.
    QCOMPARE(dialog->EPosX->Text(), TeachShown(TTeachEdit::PosX, 10981));
    // PosY 458 must show as 5.0 and DepthNI 241700 as 60.0. The other two are compared through
    // TeachShown.
    QCOMPARE(dialog->EPosY->Text(), QStringLiteral("5.0"));
    QCOMPARE(dialog->EDepthNI->Text(), QStringLiteral("60.0"));
    QCOMPARE(dialog->EDepthNA->Text(), TeachShown(TTeachEdit::DepthNA, 20139));
    QStringList readByTheDialog;
    // Collects the fields the dialog marked as anything but NeverRead, in the order of
    // ReadAllFields. They must be exactly its four, so Read All's answers were not counted as the
    // dialog's.
    for (const QString& field : ReadAllFields()) {
        if (dialog->FieldStates->State(field) != TFieldStates::TState::NeverRead)
            readByTheDialog << field;
    }
    QCOMPARE(readByTheDialog,
             (QStringList{"u32_VPos_Depth_NI", "u32_VPos_Depth_NA", "u16_VPos_PosX", "u16_VPos_PosY"}));
    QVERIFY2(F->Boxes.Shown().isEmpty(), qPrintable(F->Boxes.LastText()));

    // Its "Write" now sends back exactly what it read.
    dialog->btnWriteClick();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(bank.Get("u16_VPos_PosX"), 10981);
    QCOMPARE(bank.Get("u16_VPos_PosY"), 458);
}

void TestK7290LineLoss::teachDialogDuringAScript()
{
    Open();
    FForm->GetStatusTimer->stop();
    QVERIFY(WaitUntilIdle());
    TK7290ScriptPage* script = Script();
    QSignalSpy finished(script->Engine, &TScriptEngine::Finished);
    QSignalSpy refused(script->Engine, &TScriptEngine::Failed);
    // The syringe move's ready wait is still running when the dialog opens below.
    QVERIFY(script->Engine->Run({"MOVE S 1", "MOVE VS 1", "MOVE VS 0"}));
    QTRY_VERIFY_WITH_TIMEOUT(script->Engine->InReadyWait(), 5000);
    FForm->OpenTeachDialog(QStringLiteral("Wash Port Position"), ptWP, true);
    QPointer<TSetPosDlg> dialog = SetPosDlg;
    QVERIFY(dialog);
    // The script's motor-ready reads still reach the window: it runs to its end with the dialog open.
    QVERIFY(finished.wait(20000));
    QCOMPARE(refused.count(), 0);
    // Three lines, so index 3 means every line was carried out.
    QCOMPARE(script->Engine->Index(), 3); // past its last line
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    QCOMPARE(bank.Get("u32_Device_MotorPos_Syringe"), 4028);
    QCOMPARE(bank.Get("u16_Device_MotorPos_SValve"), 0);
    QVERIFY(WaitUntilIdle());
    QCOMPARE(dialog->EPosX->Text(), TeachShown(TTeachEdit::PosX, bank.Get("u16_WPort_PosX")));
    QCOMPARE(dialog->EPosY->Text(), TeachShown(TTeachEdit::PosY, bank.Get("u16_WPort_PosY")));
    // The script's motor-state answers went to the script: the dialog never got the motor-status
    // register.
    QCOMPARE(dialog->FieldStates->State(QStringLiteral("u16_Status_Motor")), TFieldStates::TState::NeverRead);
}

void TestK7290LineLoss::coolingCountsOnlyConfirmedWrites_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("set point refused") << "refuse start";
    QTest::newRow("stop before it refused") << "refuse stop";
    QTest::newRow("no answer") << "silent";
    QTest::newRow("line closed before it went out") << "close";
}

void TestK7290LineLoss::coolingCountsOnlyConfirmedWrites()
{
    QFETCH(QString, fault);
    Open();
    FForm->GetStatusTimer->stop();
    QVERIFY(WaitUntilIdle());
    QAction* start = FForm->Action(QStringLiteral("acStartCooling"));
    QAction* stop = FForm->Action(QStringLiteral("acStopCooling"));
    FForm->ESetTemp->SetText(QStringLiteral("20.0"));
    // The "close" row sets no fault. Its Disconnect comes right after the trigger, before the
    // write goes out.
    if (fault == "refuse start")
        F->Sim->Faults.RefuseWrites = {"K7180CmdsOwner_StartCooling"};
    else if (fault == "refuse stop")
        F->Sim->Faults.RefuseWrites = {"K7180CmdsOwner_StopCooling"};
    else if (fault == "silent")
        F->Sim->Faults.Silent = true;
    Trigger("acStartCooling");
    if (fault == "close")
        FForm->acDisconnect->trigger();
    QVERIFY(WaitUntilIdle());
    QTest::qWait(100);
    // In every row the start is unconfirmed. In "refuse stop" the refused write is the stop that,
    // as the row name says, comes before the start.
    QVERIFY(!FForm->FCoolStarted);
    QTRY_VERIFY(start->isEnabled());
    QVERIFY(!stop->isEnabled());
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(F->Boxes.Shown().first().Kind, TMessageKind::Notice);
    if (fault == "close")
        QVERIFY2(F->Boxes.LastText().contains(QStringLiteral("the cooling was not switched on")),
                 qPrintable(F->Boxes.LastText()));
    // Without a line there is nothing to try in the second part.
    if (fault == "close")
        return;

    // Switched on for real, a stop the instrument refuses leaves it on, and "Stop" there to try again.
    F->Sim->Faults = {};
    Trigger("acStartCooling");
    QTRY_VERIFY(FForm->FCoolStarted);
    F->Sim->Faults.RefuseWrites = {"K7180CmdsOwner_StopCooling"};
    Trigger("acStopCooling");
    QVERIFY(WaitUntilIdle());
    QVERIFY(FForm->FCoolStarted);
    QTRY_VERIFY(stop->isEnabled());
}

void TestK7290LineLoss::failedReopenShowsNothingToWorkWith()
{
    Open();
    // Makes sure a poll is running when the port disappears.
    FForm->GetStatusTimer->start();
    F->Sim.reset();
    QTRY_VERIFY(!APPDataModule->ComPort1->Connected());
    // After a loss the pages stay in view, with nothing that could reach the instrument.
    QVERIFY(FForm->Pager->isVisible());
    QTRY_VERIFY(!FForm->Action(QStringLiteral("acMoveX"))->isEnabled());
    // Two buttons looked up by object name must be disabled as well.
    QVERIFY(!FForm->findChild<QWidget*>(QStringLiteral("Button2"))->isEnabled());
    QVERIFY(!FForm->findChild<QWidget*>(QStringLiteral("Button7"))->isEnabled());
    QTRY_VERIFY(FForm->acConnect->isEnabled());
    F->Boxes.Clear();
    // The simulator is gone, so this Connect fails. The window then hides its pages and status
    // bar.
    FForm->acConnect->trigger();
    QVERIFY(!APPDataModule->ComPort1->Connected());
    QVERIFY(FForm->Pager->isHidden());
    QVERIFY(FForm->StatusBar->isHidden());
    // 1.2 s in which a restarted poll would show up as an active timer or as queued requests.
    QTest::qWait(1200);
    QVERIFY(!FForm->GetStatusTimer->isActive());
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
}

QTEST_MAIN(TestK7290LineLoss)
#include "tst_K7290LineLoss.moc"
