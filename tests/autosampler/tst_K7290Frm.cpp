// The autosampler window against the simulated autosampler on a pseudo-terminal, through the real engine:
// pages and status column, user levels, "Read All", the commands as frames on the wire, the settings
// pages, the motor-ready wait and the search. The arithmetic of the decoders and conversions is tested
// in tst_AutosamplerCore; here it is the binding.
#include "autosampler/K7290Frm.h"

#include "autosampler/K7290ProgressDlg.h"
#include "autosampler/core/K7180Records.h"
#include "comm/ComPort.h"
#include "modbus/DeviceData.h"
#include "panels/InstrumentSearchDlg.h"
#include "reports/PrintPreviewFrm.h"
#include "reports/RecordingCanvas.h"
#include "util/StrUtils.h"
#include "util/Units.h"
#include "widgets/ComLogGrid.h"
#include "widgets/HtmlStatusBar.h"
#include "widgets/LabeledEdit.h"
#include "widgets/TitleStrip.h"
#include "widgets/TriStateCheckBox.h"

#include "../panels/PanelFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Collects the captions of a tab widget's tabs in tab order, so a whole page layout can be
// compared with one list; a widget with no tabs gives an empty list.
QStringList TabTexts(const QTabWidget* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// Formats a value the way the records keep a 16-bit register: four hex digits, as in "0002" for
// the number of racks. The value is narrowed to 32 bits before formatting, so only results of the
// register conversion, which fit that width, belong here.
QString Hex4(std::int64_t value)
{
    return Dec2Hex(static_cast<std::int32_t>(value), 4);
}

} // namespace

// Each test opens a fresh panel on a fresh fixture, with the simulated autosampler behind the
// pseudo-terminal, and checks what the panel shows and sends. The records such as
// K7180_Data_Syringe are globals outside the panel, so a test that needs a record empty clears it
// itself.
class TestK7290Frm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void layoutAndCaptions();
    void everyInputHasItsCaption();
    void userLevels_data();
    void userLevels();
    void readStatusShowsTheInstrument();
    void timedOutBlocks();
    void statusColumnFollowsAMove();
    void pollWaitsForItsAnswers();
    void valveSwitchShowsBothFields();
    void readAllOnAnIdleLine();
    void readAllFollowsOnlyItsOwnReads();
    void closingThePanelDuringReadAll();
    void commands_data();
    void commands();
    void resetAllAsksFirst();
    void coolingRules();
    void motorReadyWait();
    void closingDuringTheMotorReadyWait();
    void settingsReadAndWrite();
    void refusedValues();
    void errorCodes();
    void identityBitsForTheProtocol();
    void searchGivesTheAnswersBack();
    void recordsOutliveThePanel();
    void printProtocolAfterReadAll();

private:
    // Builds, sizes and shows the panel at the given user level and, unless told otherwise,
    // connects it and waits until it is ready to load.
    void Open(TUserState level = usOrvan, bool connect = true);
    // The status column's poll interleaves its own reads; tests of exact frames go without it.
    void StopPoll() { FForm->GetStatusTimer->stop(); }
    // Field names of the communication log rows whose string column starts with the given
    // direction, "Tx" or "Rx", in log order.
    QStringList LoggedFields(const QString& direction) const;
    // Turns each request the simulator reported into one trimmed Latin-1 line, in arrival order,
    // for comparison with the expected frames.
    QStringList Received(const QSignalSpy& spy) const;
    template <class T> T* Child(const char* name) const
    {
        // Looks a child widget up by object name and type. Q_ASSERT only fires in debug builds; in
        // a release build a wrong name gives a null pointer that the next call dereferences.
        auto* child = FForm->findChild<T*>(QLatin1String(name));
        Q_ASSERT(child);
        return child;
    }
    // Fires a command by name, as an action if the panel has one and otherwise as a push button.
    void Trigger(const QString& name);

    // Recreated in init for every test, so the simulator, message boxes and user level never carry
    // over from one test to the next.
    std::unique_ptr<TPanelFixture> F;
    // A QPointer, so it becomes null once the panel has freed itself after a close; several tests
    // wait on exactly that.
    QPointer<TK7290Frm> FForm;
};

void TestK7290Frm::init()
{
    // The C locale fixes the decimal point, so texts such as "22.5" and the "not a valid floating
    // point value" message read the same on any machine.
    QLocale::setDefault(QLocale::c());
    F = std::make_unique<TPanelFixture>("K7290", usOrvan);
}

void TestK7290Frm::cleanup()
{
    // Deleting through the QPointer does nothing if the panel has already freed itself. The panel
    // goes first, while the fixture it was opened under still exists.
    delete FForm.data();
    F.reset();
}

void TestK7290Frm::Open(TUserState level, bool connect)
{
    // The level is set before the panel is built, because the panel decides at construction which
    // pages it creates: a customer's panel never gets the motor pages.
    F->Module->SetUserState(level);
    FForm = new TK7290Frm;
    // A fixed size keeps the geometry checks, such as the status column's right edge, the same on
    // every screen.
    FForm->resize(1280, 900);
    FForm->show();
    if (connect) {
        // Read All becomes enabled only once the panel has switched to its connected state, so
        // waiting for it stands for "connected and ready".
        FForm->acConnect->trigger();
        QVERIFY(APPDataModule->ComPort1->Connected());
        QTRY_VERIFY(FForm->acReadAll->isEnabled());
    }
}

QStringList TestK7290Frm::LoggedFields(const QString& direction) const
{
    QStringList fields;
    for (int row = 0; row < FForm->ComLog->Count(); ++row) {
        if (FForm->ComLog->Markup(row, lcString).startsWith(direction))
            fields << FForm->ComLog->Row(row).Field;
    }
    return fields;
}

QStringList TestK7290Frm::Received(const QSignalSpy& spy) const
{
    QStringList lines;
    for (const QList<QVariant>& call : spy)
        lines << QString::fromLatin1(call.at(0).toByteArray()).trimmed();
    return lines;
}

void TestK7290Frm::Trigger(const QString& name)
{
    // Enabling an action follows the panel's state updates, which can lag behind the trigger of an
    // earlier command, so the helper waits for it to be enabled before firing it.
    if (QAction* action = FForm->Action(name)) {
        QTRY_VERIFY2(action->isEnabled(), qPrintable(name));
        action->trigger();
    } else {
        // Buttons without an action, such as Button2, Button5 and Button6, are found by their
        // object name.
        auto* button = FForm->findChild<QPushButton*>(name);
        QVERIFY2(button, qPrintable(name));
        button->click();
    }
}

void TestK7290Frm::layoutAndCaptions()
{
    Open(usOrvan, false);
    QCOMPARE(FForm->objectName(), QStringLiteral("K7290Frm"));
    // The panel registers itself in the global K7290Frm pointer, which other code uses to reach
    // the open panel.
    QCOMPARE(K7290Frm.data(), FForm.data());
    QCOMPARE(FForm->windowTitle(),
             QStringLiteral("Active Instrument: ORVAN K 7290/7260 Sample Injector System"));
    QCOMPARE(FForm->StatusPanel->Caption(),
             QStringLiteral("<B>  ORVAN K 7290/7260</B> Sample Injector System"));
    QCOMPARE(FForm->StatusBar->PanelText(2), QStringLiteral("K7180 Status:"));
    QCOMPARE(FForm->acSearchDevice->toolTip(), QStringLiteral("Search for K 7290/K 7260"));
    // Pager and status bar wait for the connection; the status column is always there, on the right.
    QVERIFY(FForm->Pager->isHidden() && FForm->StatusBar->isHidden());
    QVERIFY(FForm->StatusColumn->isVisible());
    QCOMPARE(FForm->StatusColumn->width(), 400);
    // QTRY because the layout settles only after the show events have been processed; the right
    // edge is the last pixel of the central widget.
    QTRY_COMPARE(FForm->StatusColumn->geometry().right(), FForm->centralWidget()->width() - 1);

    QCOMPARE(TabTexts(FForm->Pager),
             (QStringList{"Instrument Information", "Position Setup", "Analysis Program", "System Settings",
                          "Operation", "Instrument Scripting", "Communication Log"}));
    QCOMPARE(TabTexts(FForm->PositionSetupTabs), (QStringList{"Teach Positions", "Rack Positions"}));
    QCOMPARE(TabTexts(FForm->SystemSettingsTabs),
             (QStringList{"Syringe", "System Settings", "Motor Limits", "Motor Acceleration", "Motor Speed",
                          "Motor Step-Mode"}));
    QCOMPARE(TabTexts(FForm->OperationTabs),
             (QStringList{"Movement", "Temperature Control", "Sample Sequence", "Error Codes"}));
    QStringList toolbar;
    for (QAction* action : FForm->MainToolbar->actions())
        toolbar << action->text();
    QCOMPARE(toolbar, (QStringList{"Search...", "Port Setup...", "Connect", "Disconnect", "Print Protocol...",
                                   "Read All"}));

    // All three timers exist from the start but stay stopped until a connection or a command
    // starts them.
    QCOMPARE(FForm->StatusTimer->interval(), 100);
    QCOMPARE(FForm->ReadyWait->ReadyTimer->interval(), 1000);
    QCOMPARE(FForm->GetStatusTimer->interval(), 500);
    for (QTimer* timer : {FForm->StatusTimer, FForm->ReadyWait->ReadyTimer, FForm->GetStatusTimer})
        QVERIFY(!timer->isActive());

    // Initial texts of the status column and the pages.
    for (TLabeledEdit* edit :
         {FForm->EPosXAxis, FForm->EPosYAxis, FForm->EPosSyringe, FForm->EPosNA, FForm->EPosNI, FForm->ETemp})
        QCOMPARE(edit->Text(), QStringLiteral("0.0"));
    for (TLabeledEdit* edit : {FForm->EPosVI, FForm->EPosVS, FForm->EPosStatusVS, FForm->EPosSTatusVI})
        QCOMPARE(edit->Text(), QStringLiteral("unknown"));
    for (TLabeledEdit* edit : {FForm->ECyclesI, FForm->ECyclesS, FForm->EInstRack, FForm->ESVial})
        QCOMPARE(edit->Text(), QStringLiteral("????"));
    for (int axis = 0; axis < AxisCount; ++axis) {
        QCOMPARE(FForm->EMS[axis]->Text(), QStringLiteral("????"));
        QCOMPARE(FForm->ES[axis]->Text(), QStringLiteral("????"));
        QCOMPARE(FForm->EMS[axis]->objectName(), "EMS" + AxisShortName(TAxis(axis)));
        QVERIFY(FForm->EMS[axis]->IsReadOnly());
    }
    QCOMPARE(FForm->EPosXAxis->Suffix(), QStringLiteral(" mm"));
    QCOMPARE(FForm->ESetTemp->Text(), QStringLiteral("2000.0"));
    QCOMPARE(FForm->EWashCycles->Text(), QStringLiteral("1"));
    QCOMPARE(FForm->EInjectVialNum->Text(), QStringLiteral("1"));
    QVERIFY(FForm->cbIPort->isChecked());
    QCOMPARE(FForm->EBC[7]->Caption(), QStringLiteral("Error Base Code-8:"));
    QCOMPARE(FForm->EEString->Text(), QStringLiteral("0"));
    QCOMPARE(Child<QComboBox>("cbSyringe")->currentText(), QStringLiteral("500 µl"));
    QCOMPARE(Child<QComboBox>("cbSyringeType")->currentText(), QStringLiteral("Big Drive"));
    QCOMPARE(Child<QComboBox>("cbModeVS")->currentText(), QStringLiteral("1-Step"));
    QVERIFY(Child<TTriStateCheckBox>("cbStatic")->IsGrey());
    // No interface is selected before a read, so the box shows its placeholder text and no value
    // that could be written by mistake.
    QCOMPARE(FForm->cbInterface->currentIndex(), -1);
    QCOMPARE(FForm->cbInterface->currentText(), QString());
    QCOMPARE(FForm->cbInterface->placeholderText(), QStringLiteral("NONE"));
    QCOMPARE(Child<TLabeledEdit>("EAvailRackNum")->Text(), QStringLiteral("2"));
    QCOMPARE(Child<TLabeledEdit>("ESpeedX")->Hint(), QStringLiteral("(default: 2200 steps/sec.)"));
    QCOMPARE(Child<TLabeledEdit>("EAccVS")->Suffix(), QStringLiteral(" x 1048 steps/sec²"));
    QCOMPARE(Child<TLabeledEdit>("EDepthNI2")->Hint(), QStringLiteral("(default: 41.0 mm)"));
    QCOMPARE(Child<TLabeledEdit>("ESyringeSteps")->MaxLength(), 8);
    // Before any read the vial map assumes two racks of 12 by 5 vials; settingsReadAndWrite builds
    // on these numbers.
    QCOMPARE(FForm->FNumRacks, 2);
    QCOMPARE(FForm->FRack[1].NumX, 12);
    QCOMPARE(FForm->FRack[1].NumY, 5);
    QVERIFY(!FForm->FCoolStarted);

    // Identity: three drop-downs that take typed text, three option boxes, class boxes fixed.
    QCOMPARE(FForm->EDeviceID->Choices(), (QStringList{"K7260", "K7290"}));
    QCOMPARE(FForm->EDeviceID->Text(), QStringLiteral("K7260"));
    QCOMPARE(FForm->EOEMID->Choices(), (QStringList{"K7260", "K7290", "K8140"}));
    // Only the number of manufacturer choices is checked here; identityBitsForTheProtocol writes
    // one of them back by index.
    QCOMPARE(FForm->EOEMManufacturerID->Choices().size(), 5);
    QCOMPARE(FForm->EOEMManufacturerID->Text(), QStringLiteral("Orvan"));
    QVERIFY(FForm->EOEMManufacturerID->ChoiceBox()->isEditable());
    QCOMPARE(
        (QStringList{FForm->cbOption[0]->text(), FForm->cbOption[1]->text(), FForm->cbOption[2]->text()}),
        (QStringList{"Heating/Cooling", "Derivatization", "Variable Volume Mode"}));
    QVERIFY(FForm->cbOption[3]->isHidden());
    // The device-class boxes only display what the instrument reports and are never editable, at
    // any level.
    for (TTriStateCheckBox* box : FForm->cbDC)
        QVERIFY(!box->isEnabled());
}

void TestK7290Frm::everyInputHasItsCaption()
{
    Open(usOrvan, false);
    // A caption counts when a label names the control as its buddy; captions drawn some other way
    // do not count.
    QList<QWidget*> labelled;
    for (QLabel* label : FForm->findChildren<QLabel*>()) {
        if (label->buddy())
            labelled << label->buddy();
    }
    for (QComboBox* combo : FForm->findChildren<QComboBox*>())
        QVERIFY2(labelled.contains(combo), qPrintable(combo->objectName()));
    for (TLabeledEdit* edit : FForm->findChildren<TLabeledEdit*>())
        QVERIFY2(labelled.contains(edit->Edit()) || labelled.contains(edit->ChoiceBox()),
                 qPrintable(edit->objectName()));
    for (QAbstractButton* button : FForm->findChildren<QAbstractButton*>()) {
        if (qobject_cast<QTabBar*>(button->parentWidget()) ||
            button->objectName() == "qt_toolbar_ext_button" ||
            button->parentWidget() == static_cast<QWidget*>(FForm->ComLogGrid) || button->isHidden())
            continue; // the scroll arrows of tab and tool bars, the log grid's corner, the unused option
        QVERIFY2(!button->text().isEmpty() || !button->accessibleName().isEmpty(),
                 qPrintable(QString::fromLatin1(button->metaObject()->className()) + " in " +
                            button->parentWidget()->metaObject()->className()));
    }
    // A value keeps its own text as its name.
    QVERIFY(FForm->EPosXAxis->Edit()->accessibleName().isEmpty());
}

void TestK7290Frm::userLevels_data()
{
    // Each row gives a user level and what that level may do: see the motor pages, edit the
    // identity and reset.
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("motorTabs");
    QTest::addColumn<bool>("identityEditable");
    QTest::addColumn<bool>("resets");
    QTest::newRow("customer") << int(usCustomer) << false << false << false;
    // The service level gets the motor pages and the resets, but the identity stays read-only.
    QTest::newRow("service") << int(usService) << true << false << true;
    QTest::newRow("orvan") << int(usOrvan) << true << true << true;
}

void TestK7290Frm::userLevels()
{
    QFETCH(int, level);
    QFETCH(bool, motorTabs);
    QFETCH(bool, identityEditable);
    QFETCH(bool, resets);
    Open(TUserState(level));
    QVERIFY(FForm->Pager->isVisible());
    const QStringList allPages = {"Syringe",     "System Settings", "Motor Limits", "Motor Acceleration",
                                  "Motor Speed", "Motor Step-Mode"};
    // A customer's tab widget holds no motor page at all, not even a hidden one.
    QCOMPARE(TabTexts(FForm->SystemSettingsTabs), motorTabs ? allPages : allPages.mid(0, 2));
    for (QWidget* control : std::initializer_list<QWidget*>{
             FForm->EDeviceID, FForm->EManufacturerID, FForm->EOEMID, FForm->EOEMManufacturerID,
             FForm->ESerial, FForm->cbOption[0], FForm->cbOption[1], FForm->cbOption[2]})
        QCOMPARE(control->isEnabled(), identityEditable);
    // QTRY for the first check only: once that action has followed the level, the other actions
    // have followed it too.
    QTRY_COMPARE(FForm->Action("acResetAll")->isEnabled(), resets);
    QCOMPARE(FForm->Action("acResetIValve")->isEnabled(), resets);
    QCOMPARE(FForm->Action("acResetSValve")->isEnabled(), resets);
    QCOMPARE(FForm->acWriteInfo->isEnabled(), identityEditable);
    QVERIFY(FForm->Action("acMoveX")->isEnabled());
    // The motor read and write commands follow the pages: where the pages are missing, so are
    // their commands.
    for (TSettingGroupId group : {sgMotorLimits, sgMotorAcceleration, sgMotorSpeed, sgMotorStepMode}) {
        QCOMPARE(FForm->ReadAction(group)->isEnabled(), motorTabs);
        QCOMPARE(FForm->WriteAction(group)->isEnabled(), motorTabs);
    }

    // Logged off with the panel open: the level-bound commands go, the controls stay as they are.
    F->Module->SetUserState(usNone);
    QTRY_VERIFY(!FForm->Action("acResetAll")->isEnabled());
    QCOMPARE(FForm->EDeviceID->isEnabled(), identityEditable);
    // The pages present at construction stay, whatever the level becomes later.
    QCOMPARE(FForm->SystemSettingsTabs->count(), motorTabs ? 6 : 2);

    // Nothing of the panel works without a user; logged in again, it can be disconnected.
    QTRY_VERIFY(!FForm->acDisconnect->isEnabled());
    F->Module->SetUserState(TUserState(level));
    QTRY_VERIFY(FForm->acDisconnect->isEnabled());
    FForm->acDisconnect->trigger();
    // Disconnecting hides the pager at once; the command actions follow on the next state update,
    // hence the wait.
    QVERIFY(FForm->Pager->isHidden());
    QTRY_VERIFY(!FForm->Action("acMoveX")->isEnabled());
}

void TestK7290Frm::readStatusShowsTheInstrument()
{
    Open();
    StopPoll();
    // The status poll was stopped, but a read it already queued may still be on the line; waiting
    // for idle keeps it out of the cleared log.
    QVERIFY(WaitUntilIdle());
    FForm->btnClearCOMLogClick();
    FForm->acReadStatus->trigger();
    // Read Status queues two block reads at once, the status block and the motor position block,
    // before either has gone out.
    QCOMPARE(APPDataModule->ComQueueCount(), 2);
    QVERIFY(WaitUntilIdle());
    // The requests of the status blocks are never logged, their answers are.
    QCOMPARE(LoggedFields("Tx"), QStringList());
    QCOMPARE(LoggedFields("Rx"), (QStringList{"STATUS_REGS", "MOTORPOS_REGS"}));

    // The simulated autosampler at rest: every motor idle and home, the rack at room temperature.
    for (int axis = 0; axis < AxisCount; ++axis) {
        QCOMPARE(FForm->EMS[axis]->Text(), QStringLiteral("IDLE"));
        QCOMPARE(FForm->ES[axis]->Text(), QStringLiteral("ON"));
    }
    QCOMPARE(FForm->ESVial->Text(), QStringLiteral("OFF"));
    QCOMPARE(FForm->ETemp->Text(), QStringLiteral("22.5"));
    QCOMPARE(FForm->ECyclesI->Text(), QStringLiteral("0"));
    QCOMPARE(FForm->EInstRack->Text(), QStringLiteral("0003"));
    QCOMPARE(FForm->EPosXAxis->Text(), QStringLiteral("0.0"));
    QCOMPARE(FForm->EPosVS->Text(), QStringLiteral("WASH"));
    QCOMPARE(FForm->EPosStatusVS->Text(), QStringLiteral("WASH"));
    QCOMPARE(FForm->EPosVI->Text(), QStringLiteral("INJECT"));
    for (QCheckBox* box : FForm->EDigitalIO)
        QVERIFY(!box->isChecked());

    // Outputs set on the instrument show up; the cycle counters count valve switches.
    FForm->SendTxCOMItem("K7180CmdsOwner_SetOutputs", "0002");
    // Moving the injection valve once makes both the position field and the valve cycle counter
    // change, from INJECT to LOAD and from 0 to 1.
    FForm->SendTxCOMItem("K7180CmdsOwner_InjectionValve", "0001");
    FForm->acReadStatus->trigger();
    QVERIFY(WaitUntilIdle());
    QVERIFY(!FForm->EDigitalIO[dioOutput1]->isChecked());
    QVERIFY(FForm->EDigitalIO[dioOutput2]->isChecked());
    QCOMPARE(FForm->ECyclesI->Text(), QStringLiteral("1"));
    QCOMPARE(FForm->EPosVI->Text(), QStringLiteral("LOAD"));
}

void TestK7290Frm::timedOutBlocks()
{
    Open();
    StopPoll();
    FForm->acReadStatus->trigger();
    QVERIFY(WaitUntilIdle());
    // Every field of the status column, including each axis's motor state and home switch,
    // captured after a good read so the silent read can be compared with it.
    QList<TLabeledEdit*> column = {FForm->ECyclesI, FForm->ECyclesS,  FForm->ETemp,     FForm->EInstRack,
                                   FForm->ESVial,   FForm->EPosXAxis, FForm->EPosYAxis, FForm->EPosSyringe,
                                   FForm->EPosNA,   FForm->EPosNI,    FForm->EPosVS,    FForm->EPosVI};
    for (int axis = 0; axis < AxisCount; ++axis)
        column << FForm->EMS[axis] << FForm->ES[axis];
    QStringList before;
    for (TLabeledEdit* edit : column)
        before << edit->Text();
    // From here the simulator never answers, so each block read of the next Read Status times out.
    F->Sim->Faults.Silent = true;
    FForm->acReadStatus->trigger();
    QVERIFY(WaitUntilIdle());
    // Silence is no state: the column keeps the last reading.
    QStringList after;
    for (TLabeledEdit* edit : column)
        after << edit->Text();
    QCOMPARE(after, before);
    // A time-out of a status read raises no message box either.
    QVERIFY(F->Boxes.Shown().isEmpty());
}

void TestK7290Frm::statusColumnFollowsAMove()
{
    Open();
    // Connecting starts the status poll, which alone drives the column during this move.
    QVERIFY(FForm->GetStatusTimer->isActive());
    FForm->EPosX->SetText("100.0");
    QStringList seen;
    // Records each text the position field takes, dropping repeats, so the positions in between
    // can be counted.
    connect(FForm->EPosXAxis->Edit(), &QLineEdit::textChanged, this, [&seen](const QString& text) {
        if (seen.isEmpty() || seen.last() != text)
            seen << text;
    });
    Trigger("acMoveX");
    // The generous timeouts allow for the simulated motor moving in real time; the Y axis must
    // stay idle while X runs.
    QTRY_COMPARE_WITH_TIMEOUT(FForm->EMS[axX]->Text(), QStringLiteral("RUN"), 5000);
    QCOMPARE(FForm->EMS[axY]->Text(), QStringLiteral("IDLE"));
    QTRY_COMPARE_WITH_TIMEOUT(FForm->EPosXAxis->Text(), QStringLiteral("100.0"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(FForm->EMS[axX]->Text(), QStringLiteral("IDLE"), 5000);
    QCOMPARE(FForm->ES[axX]->Text(), QStringLiteral("OFF")); // away from its home switch
    // On its way the column showed positions in between.
    QVERIFY2(seen.size() >= 3, qPrintable(seen.join(", ")));
    // The poll keeps out of the log.
    QVERIFY(!LoggedFields("Rx").contains("STATUS_REGS"));
    // The move itself is three writes: two position registers, then the move command.
    QCOMPARE(LoggedFields("Tx"), (QStringList{"u16_MovePos1", "u16_MovePos2", "K7180CmdsOwner_MoveAxis"}));

    FForm->acDisconnect->trigger();
    // Disconnecting stops the poll.
    QVERIFY(!FForm->GetStatusTimer->isActive());
}

void TestK7290Frm::pollWaitsForItsAnswers()
{
    Open();
    F->Sim->Faults.Silent = true;
    int most = 0;
    // The queue length is sampled at every change of the engine's state, keeping the largest value
    // seen over three seconds, about six poll intervals.
    connect(APPDataModule, &TAPPDataModule::StateChanged, this,
            [&most] { most = qMax(most, APPDataModule->ComQueueCount()); });
    QTest::qWait(3000);
    // Without answers every poll would add two more reads every half second.
    QVERIFY2(most <= 2, qPrintable(QString::number(most)));
    // Neither the silent poll nor its time-outs leave anything in the log.
    QCOMPARE(FForm->ComLog->Count(), 0);
    QCOMPARE(FForm->EMS[axX]->Text(), QStringLiteral("????")); // the time-outs show nothing new
}

void TestK7290Frm::valveSwitchShowsBothFields()
{
    Open();
    // A valve command is followed by a read of the position block, whose answer updates the field
    // on the page and its copy in the status column.
    Trigger("acMoveLoad");
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->EPosVI->Text(), QStringLiteral("LOAD"));
    QCOMPARE(FForm->EPosSTatusVI->Text(), QStringLiteral("LOAD"));
    Trigger("acMoveSyringe");
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->EPosVS->Text(), QStringLiteral("NEEDLE"));
    QCOMPARE(FForm->EPosStatusVS->Text(), QStringLiteral("NEEDLE"));
    // The valve commands are logged on their answers, each followed by its position read.
    QCOMPARE(LoggedFields("Rx"), (QStringList{"K7180CmdsOwner_InjectionValve", "MOTORPOS_REGS",
                                              "K7180CmdsOwner_SyringeValve", "MOTORPOS_REGS"}));
}

void TestK7290Frm::readAllOnAnIdleLine()
{
    Open();
    StopPoll();
    QVERIFY(WaitUntilIdle());
    FForm->acReadAll->trigger();
    // All 75 reads of Read All are queued by the trigger itself, before the first goes out.
    QCOMPARE(APPDataModule->ComQueueCount(), 75);
    QPointer<TK7290ProgressDlg> dialog = FForm->ProgressDialog();
    QList<QPair<int, int>> progress; // its reads outstanding, bar position
    // Pairs each step of the bar with the number of the load's reads still outstanding at that
    // moment.
    connect(dialog->ProgressBar, &QProgressBar::valueChanged, this, [&](int value) {
        progress.append({FForm->ReadAllProgress().Outstanding(), value});
    });
    QVERIFY(dialog && dialog->isVisible() && !dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("K7290ProgressDlg"));
    QCOMPARE(dialog->lblWait->text(), QStringLiteral("Wait while loading instrument parameters..."));
    QCOMPARE(dialog->ProgressBar->maximum(), 75);
    QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    QTRY_VERIFY(!FForm->acReadAll->isEnabled());
    // No second load while one runs (the first reads may have gone out meanwhile).
    const int queued = APPDataModule->ComQueueCount();
    // A second load is refused while one runs: UpdateData queues nothing more.
    FForm->UpdateData();
    QCOMPARE(APPDataModule->ComQueueCount(), queued);

    // The dialog frees itself when the last read is in; the wait cursor goes with it.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 30000);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
    QTRY_VERIFY(FForm->acReadAll->isEnabled());
    // Each request of the load is logged and each answer too, in the fixture's list order, so no
    // read was lost or repeated.
    QCOMPARE(LoggedFields("Tx"), ReadAllFields());
    QCOMPARE(LoggedFields("Rx"), ReadAllFields());
    // The bar moves first when 67 reads are left, then with every read.
    QCOMPARE(progress.first(), (QPair<int, int>{67, 1}));
    QCOMPARE(progress.size(), 67);
    QCOMPARE(progress.last(), (QPair<int, int>{1, 67}));
    // A complete load shows no message box.
    QVERIFY(F->Boxes.Shown().isEmpty()); // complete: nothing to tell

    // Every page filled from the simulated K 7290.
    QCOMPARE(FForm->EDeviceID->Text(), QStringLiteral("K7290"));
    QCOMPARE(FForm->ESerial->Text(), QStringLiteral("SIM07290"));
    QCOMPARE(Child<TLabeledEdit>("ESyringeSteps")->Text(), QStringLiteral("60.0"));
    QCOMPARE(Child<QComboBox>("cbSyringe")->currentText(), QStringLiteral("1000 µl"));
    QCOMPARE(Child<TLabeledEdit>("EVSDepth")->Text(), QStringLiteral("20.0"));
    QCOMPARE(Child<TLabeledEdit>("EImpulseLength")->Text(), QStringLiteral("1"));
    QCOMPARE(Child<QComboBox>("cbSyringeType")->currentText(), QStringLiteral("Big Drive"));
    QVERIFY(Child<QCheckBox>("cbVialSensor")->isChecked());
    QCOMPARE(Child<TLabeledEdit>("ELimitY")->Text(), QStringLiteral("200.0"));
    QCOMPARE(Child<TLabeledEdit>("EAccS")->Text(), QStringLiteral("8"));
    QCOMPARE(Child<TLabeledEdit>("ESpeedX")->Text(), QStringLiteral("2200"));
    QCOMPARE(Child<TLabeledEdit>("ESpeedVS")->Text(), QStringLiteral("500"));
    QCOMPARE(Child<QComboBox>("cbModeX")->currentText(), QStringLiteral("1/4-Step"));
    QCOMPARE(Child<QComboBox>("cbModeNI")->currentText(), QStringLiteral("1/2-Step"));
    QCOMPARE(Child<TLabeledEdit>("EStartX1")->Text(), QStringLiteral("235.0"));
    QCOMPARE(Child<TLabeledEdit>("EDepthNI2")->Text(), QStringLiteral("41.0"));
    QCOMPARE(Child<TLabeledEdit>("ENumX2")->Text(), QStringLiteral("12"));
    QCOMPARE(FForm->FNumRacks, 2);

    // The raw answers went into the records of the protocol.
    QCOMPARE(K7180_Data_Syringe.u32_Syringe_Steps, QStringLiteral("0003AFFE"));
    QCOMPARE(K7180_Data_Syringe.u16_Syringe_Volume, QStringLiteral("2710"));
    QCOMPARE(K7180_Data_MotorSettings.u16_Speed_Motor_VS, QStringLiteral("0AE9"));
    QCOMPARE(K7180_Data_MotorSettings.u16_StepMode_Motor_NI, QStringLiteral("0001"));
    // The 32-bit limit record keeps eight hex digits, the 16-bit records four.
    QCOMPARE(K7180_Data_MotorLimits.u32_MaxMotor_S,
             Dec2Hex(std::int32_t(Units::ToRegister(90.0, 4027.7)), 8));
    QCOMPARE(K7180_Data_Rack1.u16_Start_X, QStringLiteral("53FE"));
    QCOMPARE(K7180_Data_Rack2.u16_NumY, QStringLiteral("0005"));
    QCOMPARE(K7180_Data_PosIPort.u16_IPort_PosX, Hex4(Units::ToRegister(250.0, 91.5)));
    QCOMPARE(K7180_Data_PosWPort.u16_WPort_PosY, Hex4(Units::ToRegister(60.0, 91.5)));
    QCOMPARE(K7180_Data_VarPos.u16_IPort_PosX, Hex4(Units::ToRegister(120.0, 91.5)));
    QCOMPARE(K7180_Data_SystemSettings.u16_AvailRackNum, QStringLiteral("0002"));
    QCOMPARE(K7180_Data_SystemSettings.u16_SendInject, QString()); // never read
    QCOMPARE(K7180_Data_Status.u32_Cycles_IValve, QString());
}

void TestK7290Frm::readAllFollowsOnlyItsOwnReads()
{
    Open();
    StopPoll();
    QVERIFY(WaitUntilIdle());
    // With the second rack's record cleared, its refilled value shows whether the load's last read
    // was in when the dialog went away.
    K7180_Data_Rack2 = {};
    FForm->acReadAll->trigger();
    QPointer<TK7290ProgressDlg> dialog = FForm->ProgressDialog();
    FForm->Button5->click(); // the error codes, 18 reads more
    int leftAtTheEnd = -1;
    QString countAtTheEnd;
    bool complete = false;
    // Captured at the moment the dialog is destroyed, before the queued error-code reads can run.
    connect(dialog, &QObject::destroyed, this, [&] {
        leftAtTheEnd = APPDataModule->ComQueueCount();
        countAtTheEnd = FForm->EECount->Text();
        complete = K7180_Data_Rack2.u16_NumY == QLatin1String("0005");
    });
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 30000);
    // Its last read is in; the error codes queued behind it are not its business.
    QVERIFY(complete);
    // The 18 error-code reads queued behind the load are still waiting when it ends, and the error
    // count is still at its initial "0".
    QCOMPARE(leftAtTheEnd, 18);
    QCOMPARE(countAtTheEnd, QStringLiteral("0"));
    QVERIFY(WaitUntilIdle());
    // The error-code reads run after the load and then fill the count.
    QCOMPARE(FForm->EECount->Text(), QStringLiteral("1"));
    QVERIFY(F->Boxes.Shown().isEmpty());
}

void TestK7290Frm::closingThePanelDuringReadAll()
{
    Open();
    FForm->acReadAll->trigger();
    QPointer<TK7290ProgressDlg> dialog = FForm->ProgressDialog();
    // Waits until the first reads have gone out, so the close hits a load that is underway.
    QTRY_VERIFY(APPDataModule->ComQueueCount() < 70);
    QSignalSpy closed(FForm.data(), &TDevicePanel::PanelClosed);
    FForm->close();
    // PanelClosed is emitted exactly once, and the progress dialog and wait cursor are gone before
    // close returns.
    QCOMPARE(closed.count(), 1);
    QVERIFY(!dialog);
    QVERIFY(!QApplication::overrideCursor());
    // The panel frees itself later, so the wait is needed before the pointer becomes null.
    QTRY_VERIFY(!FForm); // freed
    // What is still queued goes out and comes back to nobody.
    QVERIFY(WaitUntilIdle(30000));
}

void TestK7290Frm::commands_data()
{
    // Inputs are "control=text" pairs set before the command fires; frames are the requests the
    // simulator must receive, in order.
    QTest::addColumn<QString>("command"); // action or button
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("frames");
    const QString read = ":0F040081000A??"; // the position block after a valve command
    // clang-format off
    QTest::newRow("Initialize X") << "acMoveHomeX" << QStringList{} << QStringList{":0F0601C50003??"};
    QTest::newRow("Initialize Y") << "acMoveHomeY" << QStringList{} << QStringList{":0F0601C50000??"};
    QTest::newRow("Initialize X+Y") << "acMoveHomeXY" << QStringList{} << QStringList{":0F0601CC0000??"};
    QTest::newRow("Initialize Air Needle") << "acMoveHomeNA" << QStringList{} << QStringList{":0F0601C50001??"};
    QTest::newRow("Initialize injection Needle") << "acMoveHomeNI" << QStringList{} << QStringList{":0F0601C50002??"};
    QTest::newRow("Initialize Syringe") << "acMoveHomeS" << QStringList{} << QStringList{":0F0601C50005??"};
    QTest::newRow("Move X 100.0") << "acMoveX" << QStringList{"EPosX=100.0"}
        << QStringList{":0F0601990000??", ":0F06019A23BE??", ":0F0601C60003??"};
    QTest::newRow("Move Y 50.5") << "acMoveY" << QStringList{"EPosY=50.5"}
        << QStringList{":0F0601990000??", ":0F06019A120D??", ":0F0601C60000??"};
    QTest::newRow("Move X+Y 10.0 20.0") << "acMoveXY" << QStringList{"EPosX=10.0", "EPosY=20.0"}
        << QStringList{":0F0601990393??", ":0F06019A0726??", ":0F0601C70000??"};
    QTest::newRow("Move Air Needle 60.0") << "acMoveNA" << QStringList{"EPosNeedle=60.0"}
        << QStringList{":0F0601990003??", ":0F06019AAFFE??", ":0F0601C60001??"};
    QTest::newRow("Move Injection Needle 60.0") << "acMoveNI" << QStringList{"EPosNeedle=60.0"}
        << QStringList{":0F0601990003??", ":0F06019AAFFE??", ":0F0601C60002??"};
    QTest::newRow("Move Syringe 30.0") << "acMoveS" << QStringList{"EPosS=30.0"}
        << QStringList{":0F0601990001??", ":0F06019AD7FF??", ":0F0601C60005??"};
    QTest::newRow("Stop X-Axis") << "acSTopXAxis" << QStringList{} << QStringList{":0F0601FB0003??"};
    QTest::newRow("Stop Y-Axis") << "acStopYAxis" << QStringList{} << QStringList{":0F0601FB0000??"};
    QTest::newRow("Stop Air Needle") << "acStopAirNeedle" << QStringList{} << QStringList{":0F0601FB0001??"};
    QTest::newRow("Stop Injection Needle") << "acStopInjectionNeedle" << QStringList{}
        << QStringList{":0F0601FB0002??"};
    QTest::newRow("Stop Syringe") << "acStopSyringe" << QStringList{} << QStringList{":0F0601FB0005??"};
    QTest::newRow("Needle") << "acMoveSyringe" << QStringList{} << QStringList{":0F0601C90001??", read};
    QTest::newRow("Wash") << "acMoveWash" << QStringList{} << QStringList{":0F0601C90000??", read};
    QTest::newRow("Load") << "acMoveLoad" << QStringList{} << QStringList{":0F0601C80001??", read};
    QTest::newRow("Inject") << "acMoveInject" << QStringList{} << QStringList{":0F0601C80000??", read};
    // The two wash rows differ in the port box and in the cycle text; the expected frames differ
    // only in the command register.
    QTest::newRow("Execute Wash at the injection port") << "acDoWash" << QStringList{"EWashCycles=2", "cbIPort=1"}
        << QStringList{":0F0601FC0002??"};
    QTest::newRow("Execute Wash at the wash port, 2.5 cycles") << "acDoWash"
        << QStringList{"EWashCycles=2.5", "cbIPort=0"} << QStringList{":0F0601FD0002??"};
    QTest::newRow("Goto Service-Pos") << "acGotoService" << QStringList{} << QStringList{":0F0601FA0001??"};
    QTest::newRow("Inject vial 12") << "Button2" << QStringList{"EInjectVialNum=12"}
        << QStringList{":0F0601F8000C??"};
    QTest::newRow("Reset I-Valve Cycles") << "acResetIValve" << QStringList{} << QStringList{":0F0601C20001??"};
    QTest::newRow("Reset S-Valve Cycles") << "acResetSValve" << QStringList{} << QStringList{":0F0601C30001??"};
    QTest::newRow("Start cooling at 20.0") << "acStartCooling" << QStringList{"ESetTemp=20.0"}
        << QStringList{":0F0601CE0001??", ":0F0601CD00C8??"};
    // Without an input the set point is the field's initial "2000.0", as checked in
    // layoutAndCaptions.
    QTest::newRow("Start cooling at the initial text") << "acStartCooling" << QStringList{}
        << QStringList{":0F0601CE0001??", ":0F0601CD4E20??"};
    QTest::newRow("Clear All Errors") << "Button6" << QStringList{} << QStringList{":0F0600690001??"};
    // Read Status is the status block read followed by the same position block read as after a
    // valve command.
    QTest::newRow("Read Status") << "acReadStatus" << QStringList{} << QStringList{":0F040064000B??", read};
    // The error codes are 18 single reads, the order here being the order they reach the
    // simulator.
    QTest::newRow("Read Error Codes") << "Button5" << QStringList{}
        << QStringList{":0F04000A0001??", ":0F04000B0001??", ":0F04000C0001??", ":0F04000D0001??",
                       ":0F04000E0001??", ":0F04000F0001??", ":0F0400100001??", ":0F0400110001??",
                       ":0F0400020001??", ":0F0400030001??", ":0F0400040001??", ":0F0400050001??",
                       ":0F0400060001??", ":0F0400070001??", ":0F0400080001??", ":0F0400090001??",
                       ":0F0400130019??", ":0F0400120001??"};
    // clang-format on
}

void TestK7290Frm::commands()
{
    QFETCH(QString, command);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, frames);
    Open();
    StopPoll();
    QVERIFY(WaitUntilIdle());
    // A check box is set for "1" and cleared for anything else; any other control is taken to be a
    // labelled edit.
    for (const QString& input : inputs) {
        const QString control = input.section('=', 0, 0);
        const QString text = input.section('=', 1);
        if (auto* box = FForm->findChild<QCheckBox*>(control))
            box->setChecked(text == "1");
        else
            FForm->findChild<TLabeledEdit*>(control)->SetText(text);
    }
    // The spy is made after the line went idle, so only the frames of this command are recorded.
    QSignalSpy requests(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    Trigger(command);
    QVERIFY(WaitUntilIdle());
    QCOMPARE(Received(requests), frames);
    // None of these commands shows a message box.
    QVERIFY(F->Boxes.Shown().isEmpty());
}

void TestK7290Frm::resetAllAsksFirst()
{
    Open(usService);
    StopPoll();
    QVERIFY(WaitUntilIdle());
    QSignalSpy requests(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    // The first question is answered with No: one box appears, nothing is queued and nothing
    // reaches the simulator.
    F->Boxes.QueueAnswer(false);
    Trigger("acResetAll");
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(F->Boxes.LastText(),
             QStringLiteral(
                 "\"Reset all data to default overwrites all instrument settings! Do you want to proceed ?"));
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
    QVERIFY(WaitUntilIdle());
    QCOMPARE(requests.count(), 0);

    // A speed away from its default, so that the reset is visible in the register bank afterwards
    // as 12291.
    F->Sim->Simulator().Bank().Set("u16_Speed_Motor_X", 1000);
    F->Boxes.QueueAnswer(true);
    Trigger("acResetAll");
    QVERIFY(WaitUntilIdle());
    QCOMPARE(Received(requests), QStringList{":0F0601C10001??"});
    QCOMPARE(F->Sim->Simulator().Bank().Get("u16_Speed_Motor_X"), 12291);
}

void TestK7290Frm::coolingRules()
{
    Open(usOrvan, false);
    QAction* start = FForm->Action("acStartCooling");
    QAction* stop = FForm->Action("acStopCooling");
    QAction* setTemp = FForm->Action("acSetTemp");
    // The cooling actions do not look at the connection.
    QTRY_VERIFY(start->isEnabled());
    QVERIFY(!stop->isEnabled() && !setTemp->isEnabled());

    FForm->acConnect->trigger();
    StopPoll();
    FForm->ESetTemp->SetText("20.0");
    // The start command first turns cooling on and then writes the set point, 20.0 going to the
    // bank as 200 tenths.
    start->trigger();
    // On only once the instrument confirmed the set point; no second "Start" meanwhile.
    QVERIFY(!FForm->FCoolStarted);
    // The start command is disabled before the confirmation arrives, so it cannot be fired twice.
    QTRY_VERIFY(!start->isEnabled());
    QTRY_VERIFY(FForm->FCoolStarted);
    QVERIFY(stop->isEnabled() && setTemp->isEnabled());
    QVERIFY(WaitUntilIdle());
    QCOMPARE(F->Sim->Simulator().Bank().Get("u16_SetTemp"), 200);

    FForm->ESetTemp->SetText("8.0");
    // Changing the set point while cooling runs sends only the new value, 8.0 as 80, and leaves
    // the panel's cooling state on.
    setTemp->trigger();
    QVERIFY(FForm->FCoolStarted);
    QVERIFY(WaitUntilIdle());
    QCOMPARE(F->Sim->Simulator().Bank().Get("u16_SetTemp"), 80);

    stop->trigger();
    // Stopping clears the flag once the instrument has answered, after which Start is enabled
    // again and Stop and Set Temp are disabled.
    QTRY_VERIFY(!FForm->FCoolStarted);
    QTRY_VERIFY(start->isEnabled());
    QVERIFY(!stop->isEnabled() && !setTemp->isEnabled());
    QVERIFY(WaitUntilIdle());
    QCOMPARE(F->Sim->Simulator().Bank().Get("u16_CoolingState"), 0);

    // A set point that cannot be sent does not switch the panel's cooling on.
    FForm->ESetTemp->SetText("abc");
    start->trigger();
    QCOMPARE(F->Boxes.LastText(), QStringLiteral("'abc' is not a valid floating point value."));
    QVERIFY(!FForm->FCoolStarted);
    QCOMPARE(LoggedFields("Tx").last(), QStringLiteral("K7180CmdsOwner_StopCooling"));
}

void TestK7290Frm::motorReadyWait()
{
    Open();
    StopPoll();
    FForm->EPosS->SetText("1.0"); // 4028 steps: about a second and a half at 3000 steps/s
    Trigger("acMoveS");
    QVERIFY(WaitUntilIdle());
    std::int64_t syringeAtTheEnd = -1;
    int ready = 0;
    // The callback runs once the polled motor status reports the axis ready; it reads the
    // simulated syringe position at that moment.
    FForm->WaitForAxisReady([&] {
        ++ready;
        syringeAtTheEnd = F->Sim->Simulator().Bank().Get("u32_Device_MotorPos_Syringe");
    });
    QVERIFY(FForm->ReadyWait->IsWaiting());
    QTRY_COMPARE_WITH_TIMEOUT(ready, 1, 15000);
    QCOMPARE(syringeAtTheEnd, 4028);
    // The wait ends with both its flags set and stops polling.
    QVERIFY(FForm->ReadyWait->FAxisReady && FForm->ReadyWait->FAxisReadyAnswer);
    QVERIFY(!FForm->ReadyWait->IsWaiting());
    QVERIFY(LoggedFields("Rx").contains("u16_Status_Motor"));
    // After more than one ReadyTimer interval the callback still has run only once.
    QTest::qWait(1500);
    QCOMPARE(ready, 1);
}

void TestK7290Frm::closingDuringTheMotorReadyWait()
{
    Open();
    FForm->EPosS->SetText("5.0");
    Trigger("acMoveS");
    int ready = 0;
    FForm->WaitForAxisReady([&ready] { ++ready; });
    // The wait has started polling once its motor status request appears in the log; the panel is
    // closed in the middle of that.
    QTRY_VERIFY_WITH_TIMEOUT(F->Sim->RequestCount() > 0 && LoggedFields("Tx").contains("u16_Status_Motor"),
                             5000);
    FForm->close();
    QTRY_VERIFY(!FForm);
    QVERIFY(WaitUntilIdle());
    // 1200 ms is longer than one ReadyTimer interval, so a timer the close had left running would
    // have fired by now.
    QTest::qWait(1200);
    QCOMPARE(ready, 0);
}

void TestK7290Frm::settingsReadAndWrite()
{
    Open();
    StopPoll();
    Trigger("acReadSystem");
    QVERIFY(WaitUntilIdle());
    // The simulator reports a sample temperature of 4.0 before anything is written.
    QCOMPARE(Child<TLabeledEdit>("ESampleTemp")->Text(), QStringLiteral("4.0"));
    Child<TLabeledEdit>("EAvailRackNum")->SetText("1");
    Child<TLabeledEdit>("ESampleTemp")->SetText("6.5");
    Child<QCheckBox>("cbVialSensor")->setChecked(false);
    Child<QComboBox>("cbSyringeType")->setCurrentIndex(1);
    FForm->btnClearCOMLogClick();
    Trigger("acWriteSystem");
    QVERIFY(WaitUntilIdle());
    // The write sends every register of the system group, in this order, whatever was changed.
    QCOMPARE(LoggedFields("Tx"),
             (QStringList{"u32_VialSensorDepth", "u16_AirSegment", "u16_Liquid_WaitTime",
                          "u16_TransferSegment", "u16_ExtraVolume", "u16_ImpulseLength", "u16_SampleLoop",
                          "u16_SyringeType", "u16_VialSensor", "u16_AvailRackNum", "u16_SampleTemp"}));
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    QCOMPARE(bank.Get("u16_AvailRackNum"), 1);
    // 6.5 degrees is written in tenths, as 65; the second syringe type, index 1, goes out as 2.
    QCOMPARE(bank.Get("u16_SampleTemp"), 65);
    QCOMPARE(bank.Get("u16_VialSensor"), 0);
    QCOMPARE(bank.Get("u16_SyringeType"), 2);
    // The vial sensor depth read as 20.0 goes back through the same conversion with 4027.7 as the
    // scale.
    QCOMPARE(bank.Get("u32_VialSensorDepth"), Units::ToRegister(20.0, 4027.7));

    // Rack sizes and the number of racks reach the vial map's fields.
    bank.Set("u16_Rack1_NumX", 8);
    // The field is set to 2 but the following read brings back the 1 written above, and that value
    // wins.
    Child<TLabeledEdit>("EAvailRackNum")->SetText("2");
    Trigger("acReadRack1");
    Trigger("acReadSystem");
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->FRack[0].NumX, 8);
    QCOMPARE(Child<TLabeledEdit>("ENumX1")->Text(), QStringLiteral("8"));
    QCOMPARE(K7180_Data_Rack1.u16_NumX, QStringLiteral("0008"));
    QCOMPARE(FForm->FNumRacks, 1);
    QCOMPARE(Child<TLabeledEdit>("EAvailRackNum")->Text(), QStringLiteral("1"));
    // The vial numbers follow at the next layout.
    QCOMPARE(FForm->FLastVial1, 60);
    FForm->FNumRacks = 2;
    FForm->ConfigureRacks();
    QCOMPARE(FForm->FLastVial1, 40);
    QCOMPARE(FForm->FFirstVial2, 41);
    QCOMPARE(FForm->FLastVial2, 100);

    // Motor pages: a speed typed in steps per second goes out as speed / 0.179.
    Child<TLabeledEdit>("ESpeedNA")->SetText("500");
    Trigger("acReadStep");
    QVERIFY(WaitUntilIdle());
    // Only the injection valve's mode is changed; the X axis keeps the mode read before, which
    // goes back as 2.
    Child<QComboBox>("cbModeVI")->setCurrentIndex(0);
    Trigger("acWriteSpeed");
    Trigger("acWriteStep");
    QVERIFY(WaitUntilIdle());
    QCOMPARE(bank.Get("u16_Speed_Motor_AirNeedle"), 0x0AE9);
    QCOMPARE(bank.Get("u16_StepMode_Motor_InjectionValve"), 0);
    QCOMPARE(bank.Get("u16_StepMode_Motor_X"), 2);

    // The injection signal box leaves its grey state on an answer.
    bank.Set("u16_InjectStatic", 1);
    Trigger("acReadStatic");
    Trigger("acReadInterface");
    QVERIFY(WaitUntilIdle());
    QVERIFY(Child<TTriStateCheckBox>("cbStatic")->Checked());
    QCOMPARE(FForm->cbInterface->currentText(), QStringLiteral("Serial"));
    // The second interface goes out as 1.
    FForm->cbInterface->setCurrentIndex(1);
    Trigger("acWriteInterface");
    QVERIFY(WaitUntilIdle());
    QCOMPARE(bank.Get("DeviceActiveInterface"), 1);
    QVERIFY(F->Boxes.Shown().isEmpty());
}

void TestK7290Frm::refusedValues()
{
    Open();
    StopPoll();
    QVERIFY(WaitUntilIdle());
    QSignalSpy requests(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    // 800 mm lies beyond 716.2 mm, the top of the Y range.
    FForm->EPosY->SetText("800");
    Trigger("acMoveY");
    QCOMPARE(F->Boxes.LastText(),
             QStringLiteral("\"Position (Y-Axis)\": 800 mm is out of range (0.0 to 716.2 mm). The "
                            "value before it was sent; this value and the ones after it were "
                            "not."));
    QVERIFY(WaitUntilIdle());
    // Of the three writes of a move only the first reached the instrument; the refused position
    // and the move command after it were never sent.
    QCOMPARE(Received(requests), QStringList{":0F0601990000??"});

    requests.clear();
    Child<TLabeledEdit>("ELimitX")->SetText("-5.0");
    // The limits are checked as a whole before sending, so a single bad value stops the whole
    // group.
    Trigger("acWriteLimits");
    QCOMPARE(F->Boxes.LastText(),
             QStringLiteral("\"Limit (X-Axis)\": -5.0 mm is out of range (0.0 to 716.2 mm). "
                            "Nothing was sent."));
    QVERIFY(WaitUntilIdle());
    QCOMPARE(requests.count(), 0);

    // An unselected list is not sent as FFFFFFFF.
    FForm->cbInterface->setCurrentIndex(-1);
    // A list with no selection is refused with a message box before anything is queued.
    Trigger("acWriteInterface");
    QVERIFY(F->Boxes.LastText().startsWith("No item is selected in \"Interface\""));
    QVERIFY(WaitUntilIdle());
    QCOMPARE(requests.count(), 0);
}

void TestK7290Frm::errorCodes()
{
    Open();
    StopPoll();
    FForm->Button5->click();
    QVERIFY(WaitUntilIdle());
    // The simulator holds one error: base code 3, sub-code 17, text VIAL_SENSOR:NO_VIAL_AT_17, a
    // count of 1.
    QCOMPARE(FForm->EBC[0]->Text(), QStringLiteral("3"));
    QCOMPARE(FForm->ESC[0]->Text(), QStringLiteral("17"));
    QCOMPARE(FForm->EBC[1]->Text(), QStringLiteral("0"));
    QCOMPARE(FForm->EEString->Text(), QStringLiteral("VIAL_SENSOR:NO_VIAL_AT_17"));
    QCOMPARE(FForm->EECount->Text(), QStringLiteral("1"));
    // Clear All Errors, then a fresh read: all codes 0, an empty text and a count of 0.
    FForm->Button6->click();
    FForm->Button5->click();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->EBC[0]->Text(), QStringLiteral("0"));
    QCOMPARE(FForm->ESC[0]->Text(), QStringLiteral("0"));
    QCOMPARE(FForm->EEString->Text(), QString());
    QCOMPARE(FForm->EECount->Text(), QStringLiteral("0"));
}

void TestK7290Frm::identityBitsForTheProtocol()
{
    Open();
    StopPoll();
    // Setting every bit first shows that the read overwrites each of them, not only the ones that
    // are set.
    Common_Data_DeviceData.DeviceClass.fill(true);
    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    // DeviceClass 0002: only "Autosampler".
    for (int bit = 0; bit < 9; ++bit)
        QCOMPARE(Common_Data_DeviceData.DeviceClass[std::size_t(bit)], bit == 1);
    QVERIFY(FForm->cbDC[1]->Checked());
    // Options 0001: all three boxes leave grey, only "Heating/Cooling" is checked.
    for (int bit = 0; bit < 3; ++bit) {
        QVERIFY(!FForm->cbOption[bit]->IsGrey());
        QCOMPARE(FForm->cbOption[bit]->Checked(), bit == 0);
        QCOMPARE(Common_Data_DeviceData.Options[std::size_t(bit)], bit == 0);
    }
    // 0x0006 has bits 1 and 2 set and bit 0 clear, which the record's first three flags must
    // follow.
    F->Sim->Simulator().Bank().Set("Options", 0x0006);
    FForm->SendRxCOMItem("Options");
    QVERIFY(WaitUntilIdle());
    QCOMPARE((std::array<bool, 3>{Common_Data_DeviceData.Options[0], Common_Data_DeviceData.Options[1],
                                  Common_Data_DeviceData.Options[2]}),
             (std::array<bool, 3>{false, true, true}));

    // Written back at the top level with the unlock code; Options from the three boxes.
    FForm->ESerial->SetText("00042");
    // The third manufacturer choice must reach the instrument as the very text of that choice.
    FForm->EOEMManufacturerID->ChoiceBox()->setCurrentIndex(2);
    FForm->acWriteInfo->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(F->Sim->Simulator().Bank().GetString("Serial"), QStringLiteral("00042"));
    QCOMPARE(F->Sim->Simulator().Bank().GetString("OEMID"), FForm->EOEMManufacturerID->Choices().at(2));
    // Options go back as 0x0006, built from the three boxes as the last read left them.
    QCOMPARE(F->Sim->Simulator().Bank().Get("Options"), 0x0006);
}

void TestK7290Frm::searchGivesTheAnswersBack()
{
    Open(usOrvan, false);
    // A port that cannot exist, so the port the search reports is the only way to the simulator.
    APPDataModule->ComPort1->SetPort("/dev/null-nothing");
    QTRY_VERIFY(FForm->acSearchDevice->isEnabled());
    FForm->acSearchDevice->trigger();
    QPointer<TInstrumentSearchDlg> dialog = InstrumentSearchDlg.data();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->DeviceClass, dcK7290);
    const QString port = F->Sim->PortName();
    // The search is offered only the simulator's port, so the result does not depend on the ports
    // of the machine running the test.
    dialog->Search->ListPorts = [port] { return QStringList{port}; };
    QSignalSpy finished(dialog->Search, &TInstrumentSearch::Finished);
    dialog->btnSearch->click();
    QVERIFY(finished.wait(10000));
    // The first list row marks the simulator's port as found.
    QVERIFY(dialog->lbPorts->item(0)->text().contains("FOUND"));
    dialog->btnClose->click();
    QTRY_VERIFY(!dialog);
    QVERIFY(FForm->Pager->isVisible() && FForm->StatusBar->isVisible());
    // Closing the dialog takes over the port it found and makes the pager and status bar visible
    // without connecting.
    QCOMPARE(APPDataModule->ComPort1->Port(), port);

    QTRY_VERIFY(FForm->acConnect->isEnabled());
    FForm->acConnect->trigger();
    StopPoll();
    FForm->acReadStatus->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->EMS[axX]->Text(), QStringLiteral("IDLE"));
}

void TestK7290Frm::recordsOutliveThePanel()
{
    Open();
    StopPoll();
    // Cleared so that the syringe read alone fills it.
    K7180_Data_Syringe = {};
    Trigger("acReadSyringe");
    QVERIFY(WaitUntilIdle());
    QCOMPARE(K7180_Data_Syringe.u32_Syringe_Steps, QStringLiteral("0003AFFE"));
    FForm->close();
    QTRY_VERIFY(!FForm);
    // The record keeps its value after the panel is freed.
    QCOMPARE(K7180_Data_Syringe.u32_Syringe_Steps, QStringLiteral("0003AFFE"));
    // A new panel starts with its own fields and leaves the records alone.
    Open();
    QCOMPARE(K7180_Data_Syringe.u16_Syringe_Volume, QStringLiteral("2710"));
    // The fields of a new panel start from their initial texts and are not filled from the
    // records.
    QCOMPARE(Child<TLabeledEdit>("ESyringeSteps")->Text(), QStringLiteral("0.0"));
}

void TestK7290Frm::printProtocolAfterReadAll()
{
    // The protocol prints the records as they are: it is there before any connection.
    Open(usOrvan, false);
    QTRY_VERIFY(FForm->acPrint->isEnabled());
    QCOMPARE(FForm->acPrint->text(), QStringLiteral("Print Protocol..."));
    FForm->acConnect->trigger();
    QTRY_VERIFY(FForm->acReadAll->isEnabled());
    StopPoll();
    // Cleared so that a value after the load proves Read All filled it.
    K7180_Data_MotorSettings = {};
    FForm->acReadAll->trigger();
    // Waits on the panel's own load state rather than on the dialog.
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->IsReadingAll(), 30000);
    QVERIFY(!K7180_Data_MotorSettings.u16_Speed_Motor_X.isEmpty());

    FForm->acPrint->trigger();
    // The preview is a child of the panel, which is why closing the panel closes it too.
    auto* report = FForm->findChild<TPrintPreviewFrm*>();
    QVERIFY(report);
    QTRY_VERIFY(report->isVisible());
    QCOMPARE(report->windowTitle(), QStringLiteral("Report Print Preview"));
    QCOMPARE(report->ActiveInstrument, aiK7290);
    QVERIFY(report->windowModality() != Qt::NonModal);
    // The page was drawn from the records the load left.
    QTRY_COMPARE(report->Page().ReportData.K7290.MotorSettings.u16_Speed_Motor_X,
                 K7180_Data_MotorSettings.u16_Speed_Motor_X);
    TReportPage page = report->Page();
    TRecordingCanvas canvas;
    // The pages are drawn again onto a recording canvas so their texts can be searched.
    page.GeneratePages(canvas);
    const int speed = Hex2Dec(K7180_Data_MotorSettings.u16_Speed_Motor_X);
    // The X motor speed appears at least once in "[0x" plus four hex digits form, taken from the
    // record.
    QCOMPARE(canvas.TextOps(QStringLiteral("[0x%1]").arg(Dec2Hex(speed, 4))).size() >= 1, true);
    QCOMPARE(canvas.TextOps(QStringLiteral("MOTOR SPEED")).size(), 1);
    // The vial sensor depth record appears once, as 0x followed by its raw eight-digit text.
    QCOMPARE(canvas.TextOps(QStringLiteral("0x") + K7180_Data_SystemSettings.u32_VialSensorDepth).size(), 1);
    // Closing the panel takes the report with it.
    FForm->close();
    QTRY_VERIFY(!FForm);
}

// Runs every test of the class with a full QApplication, as the panel and its dialogs need.
QTEST_MAIN(TestK7290Frm)
#include "tst_K7290Frm.moc"
