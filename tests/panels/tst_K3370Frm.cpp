// The column oven panel against the simulated oven on a pseudo-terminal, through the real engine.
#include "panels/K3370Frm.h"

#include "comm/ComLogCsv.h"
#include "modbus/DeviceData.h"
#include "widgets/FieldStates.h"
#include "widgets/HtmlStatusBar.h"
#include "widgets/LabeledEdit.h"
#include "widgets/LineChart.h"
#include "widgets/TitleStrip.h"
#include "widgets/TriStateCheckBox.h"

#include "PanelFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

class TestK3370Frm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void layoutAndCaptions();
    void readsIdentity();
    void readTwiceQueuesSixteen();
    void writesIdentityOnlyAtTheTopLevel_data();
    void writesIdentityOnlyAtTheTopLevel();
    void gasSensorParameters();
    void typingErrorsStopTheWrite();
    void identityIsWrittenOnlyOnceRead();
    void failedReadChangesNothingAndMarks_data();
    void failedReadChangesNothingAndMarks();
    void untouchedValuesGoBackAsRead();
    void refusedWriteIsTold_data();
    void refusedWriteIsTold();
    void lateAnswerIsLoggedAsUnmatched();
    void statusBarWhileConnected();
    void clearLogRestartsAtOne();
    void calibrationPlot();
    void calibrationStopsWithTheLine_data();
    void calibrationStopsWithTheLine();
    void userLevelsLockTheIdentity();
    void closingWithReadsQueued();
    void savesTheLog();

private:
    void Open(TUserState level = usOrvan);
    QString Cell(int row, int column) const { return FForm->ComLog->Markup(row, column); }

    std::unique_ptr<TPanelFixture> F;
    QPointer<TK3370Frm> FForm;
};

// Runs before each test function and builds a fresh fixture at the top user level, so a simulator,
// register bank or message-box record left by one test never carries into the next.
void TestK3370Frm::init()
{
    F = std::make_unique<TPanelFixture>("K3370", usOrvan);
}

// The form is deleted before the fixture it was opened against. FForm is a QPointer and turns null
// once a test has already closed the panel, and deleting a null pointer does nothing, so this also
// works after closingWithReadsQueued.
void TestK3370Frm::cleanup()
{
    delete FForm.data();
    F.reset();
}

// Sets the user level before the form exists, so the form is built with the controls that level
// allows. It then shows the form and connects through the form's own action. If the port stays
// closed, QVERIFY returns from this helper only, not from the calling test.
void TestK3370Frm::Open(TUserState level)
{
    F->Module->SetUserState(level);
    FForm = new TK3370Frm;
    FForm->show();
    FForm->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
}

// The form is created without Open, so nothing is connected and nothing has been read; every check
// here is of the state before the first read.
void TestK3370Frm::layoutAndCaptions()
{
    FForm = new TK3370Frm;
    QCOMPARE(FForm->windowTitle(), QStringLiteral("K3370Frm"));
    // The global K3370Frm pointer refers to the form just made.
    QCOMPARE(K3370Frm.data(), FForm.data());
    QCOMPARE(FForm->StatusPanel->Caption(), QStringLiteral("<B>  ORVAN K 3360/3355</B> Column Oven"));
    QStringList pages;
    for (int i = 0; i < FForm->Pager->count(); ++i)
        pages << FForm->Pager->tabText(i);
    QCOMPARE(pages, (QStringList{"Instrument Information", "Instrument Settings", "Communication Log"}));
    // Identity fields hold this placeholder until a read fills them.
    QCOMPARE(FForm->EDeviceID->Text(), QStringLiteral("????????"));
    QCOMPARE(FForm->lblVersion->text(), QStringLiteral("1.0"));
    // Device-class and option boxes stay grey, neither checked nor clear, until a read decides
    // them; cbDC[3] also stays disabled.
    QVERIFY(FForm->cbDC[0]->IsGrey() && FForm->cbOption[3]->IsGrey());
    QVERIFY(!FForm->cbDC[3]->isEnabled());
    QCOMPARE(FForm->cbOption[2]->text(), QStringLiteral("Time Program"));
    QCOMPARE(FForm->ESensorThreshold->CaptionLabel()->buddy(), FForm->ESensorThreshold->Edit());
    QCOMPARE(FForm->ESensorThreshold->Caption(), QStringLiteral("Sensing Threshold:"));
    QCOMPARE(FForm->ECalibRes->Suffix(), QStringLiteral(" Ohm"));
    QCOMPARE(FForm->EDeviceID->Caption(), QStringLiteral("Device ID:"));
    QVERIFY(!FForm->StatusBar->isVisible());
    QCOMPARE(FForm->StatusBar->PanelCount(), 9);
    QCOMPARE(FForm->StatusBar->PanelText(2), QStringLiteral("K3370 Status:"));
    // QTRY_VERIFY polls the event loop, because the actions' enabled state may be updated after
    // construction returns.
    QTRY_VERIFY(!FForm->acReadInfo->isEnabled());
    QVERIFY(FForm->acConnect->isEnabled());
    QVERIFY(!FForm->acSearchDevice->isEnabled() && !FForm->acPrint->isEnabled());
}

// One identity read queues 8 requests and logs a Tx row and an Rx row for each, which gives the 16
// rows counted below.
void TestK3370Frm::readsIdentity()
{
    Open();
    // 0x0108 is 0x100 + 0x008, so only bits 8 and 3 are set; the loop below expects exactly
    // cbDC[3] and cbDC[8] checked.
    F->Sim->Simulator().Bank().Set("DeviceClass", 0x0108);
    // The shared device data is cleared first, so the checks against it prove that this read
    // filled it.
    Common_Data_DeviceData = {};
    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->ComLog->Count(), 16);
    QCOMPARE(FForm->EDeviceID->Text(), QStringLiteral("K3370"));
    QCOMPARE(FForm->EManufacturerID->Text(), QStringLiteral("ORVAN"));
    QCOMPARE(FForm->ESerial->Text(), QStringLiteral("SIM03370"));
    // The version is shown with two decimals and the current locale's decimal separator.
    QCOMPARE(FForm->lblVersion->text(), QLocale().toString(1.23, 'f', 2));
    for (int bit = 0; bit < 9; ++bit)
        QCOMPARE(FForm->cbDC[bit]->Checked(), bit == 3 || bit == 8);
    QVERIFY(!FForm->cbDC[0]->IsGrey());
    QVERIFY(FForm->cbOption[0]->Checked());
    QCOMPARE(Common_Data_DeviceData.ManufacturerDeviceID, QStringLiteral("K3370"));
    QCOMPARE(Common_Data_DeviceData.Serial, QStringLiteral("SIM03370"));
    QCOMPARE(Common_Data_DeviceData.Version, FForm->lblVersion->text());
    // Tx and Rx alternate; the answer of the first read carries the device ID as text.
    QCOMPARE(Cell(0, lcString), QStringLiteral("Tx: [<b> :0F030000000A?? </b>]"));
    QVERIFY(Cell(1, lcString).startsWith("Rx: [<b> 0F0314"));
    QVERIFY(Cell(1, lcRawData).contains("String: \"K3370\""));
    // The Event column numbers rows from 1, so the sixteenth row shows 16.
    QCOMPARE(Cell(15, lcEvent), QStringLiteral("16"));
    QCOMPARE(Cell(15, lcField), QStringLiteral("Options"));
}

// Both triggers come before the engine runs, and 16 requests stay queued, so a second identical
// read is queued again rather than merged. Status panel 5 shows the queue length and returns to 0
// only once the queue drains, hence QTRY_COMPARE.
void TestK3370Frm::readTwiceQueuesSixteen()
{
    Open();
    FForm->acReadInfo->trigger();
    FForm->acReadInfo->trigger();
    QCOMPARE(APPDataModule->ComQueueCount(), 16);
    QCOMPARE(FForm->StatusBar->PanelText(5), QStringLiteral("<b>16</b>"));
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->ComLog->Count(), 32);
    QTRY_COMPARE(FForm->StatusBar->PanelText(5), QStringLiteral("<b>0</b>"));
}

// Only the top level queues the 8 identity writes; the lower levels queue none.
void TestK3370Frm::writesIdentityOnlyAtTheTopLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("writes");
    QTest::newRow("Protected Access") << int(usOrvan) << 8;
    QTest::newRow("Restricted Access") << int(usService) << 0;
    QTest::newRow("Standard Access") << int(usCustomer) << 0;
}

void TestK3370Frm::writesIdentityOnlyAtTheTopLevel()
{
    QFETCH(int, level);
    QFETCH(int, writes);
    Open(TUserState(level));
    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    // The log is cleared after the read, so rows 0 onward below belong to the write alone.
    FForm->btnClearCOMLogClick();
    FForm->EDeviceID->SetText("K3360");
    FForm->ESerial->SetText("00012");
    // Starting from the read options, where bit 0 is set, this leaves only bit 2 set, so the
    // register must end at 4.
    FForm->cbOption[0]->SetChecked(false);
    FForm->cbOption[1]->SetChecked(false);
    FForm->cbOption[2]->SetChecked(true);
    FForm->cbOption[3]->SetChecked(false);
    FForm->acWriteInfo->trigger();
    QCOMPARE(APPDataModule->ComQueueCount(), writes);
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->ComLog->Count(), 2 * writes);
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    // At a lower level the bank keeps its serial and no message box appears: the write is held
    // back without a notice.
    if (writes == 0) {
        QCOMPARE(bank.GetString("Serial"), QStringLiteral("SIM03370"));
        QVERIFY(F->Boxes.Shown().isEmpty());
        return;
    }
    // The sequence opens with the enable write, ends at Tx row 14 of the eighth write with the
    // save command, and afterwards the simulator reports the identity locked again.
    QCOMPARE(Cell(0, lcField), QStringLiteral("CommonCmdsOwner_Enable_Write"));
    QCOMPARE(Cell(0, lcString), QStringLiteral("Tx: [<b> :0F06006A8627?? </b>]"));
    QCOMPARE(Cell(12, lcString), QStringLiteral("Tx: [<b> :0F06002E0004?? </b>]"));
    QCOMPARE(Cell(14, lcField), QStringLiteral("CommonCmdsOwner_OrvanDeviceDataSave"));
    QCOMPARE(bank.GetString("ManufacturerDeviceID"), QStringLiteral("K3360"));
    QCOMPARE(bank.GetString("Serial"), QStringLiteral("00012"));
    QCOMPARE(bank.Get("Options"), 4);
    QVERIFY(!F->Sim->Simulator().IdentityUnlocked());
}

// The read asks for calibration resistance first and threshold second. The write below sends the
// threshold first, so rows are matched by field, not by order.
void TestK3370Frm::gasSensorParameters()
{
    Open();
    FForm->acReadParams->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->ComLog->Row(0).Field, QStringLiteral("u16_GasSensorCalibrationResistance"));
    QCOMPARE(FForm->ComLog->Row(2).Field, QStringLiteral("u16_GasSensorAlarmThresholdPPM"));
    QCOMPARE(FForm->ESensorThreshold->Text(), QStringLiteral("400"));
    QCOMPARE(FForm->ECalibRes->Text(), QStringLiteral("10000"));
    QVERIFY(FForm->cbSensorEnabled->isChecked());

    FForm->ESensorThreshold->SetText("100");
    FForm->ECalibRes->SetText("12000");
    FForm->cbSensorEnabled->setChecked(false);
    FForm->btnClearCOMLogClick();
    FForm->acWriteParams->trigger();
    QVERIFY(WaitUntilIdle());
    // The value field of the frame, 0064, is 100 in hex, the threshold typed. The third write, at
    // row 4, carries 0000 for the cleared box.
    QCOMPARE(Cell(0, lcString), QStringLiteral("Tx: [<b> :0F0602080064?? </b>]"));
    QCOMPARE(Cell(2, lcField), QStringLiteral("u16_GasSensorCalibrationResistance"));
    QCOMPARE(Cell(4, lcString), QStringLiteral("Tx: [<b> :0F06020A0000?? </b>]"));
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    QCOMPARE(bank.Get("u16_GasSensorAlarmThresholdPPM"), 100);
    QCOMPARE(bank.Get("u16_GasSensorCalibrationResistance"), 12000);
    QCOMPARE(bank.Get("u16_GasSensorAlarmEnabled"), 0);
}

// Values are parsed one at a time while writes are queued. The threshold of 250 is queued before
// "abc" fails, so that single write still reaches the instrument.
void TestK3370Frm::typingErrorsStopTheWrite()
{
    Open();
    FForm->ESensorThreshold->SetText("250");
    FForm->ECalibRes->SetText("abc");
    FForm->acWriteParams->trigger();
    QCOMPARE(F->Boxes.LastText(), QStringLiteral("'abc' is not a valid integer value."));
    QCOMPARE(APPDataModule->ComQueueCount(), 1); // the threshold before it stays queued
    QVERIFY(WaitUntilIdle());
    QCOMPARE(F->Sim->Simulator().Bank().Get("u16_GasSensorAlarmThresholdPPM"), 250);

    // This time the threshold itself is rejected. Because it is checked first, nothing is queued
    // and the bank keeps 250.
    FForm->ESensorThreshold->SetText("70000");
    FForm->acWriteParams->trigger();
    QVERIFY(F->Boxes.LastText().contains("out of range"));
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
    QCOMPARE(F->Sim->Simulator().Bank().Get("u16_GasSensorAlarmThresholdPPM"), 250);
}

// Before any read, the identity write is refused with a notice naming the unread fields, and
// nothing is queued.
void TestK3370Frm::identityIsWrittenOnlyOnceRead()
{
    Open();
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    // 0x0021 sets bits 0 and 5. After the read, clicking cbOption[2] adds bit 2, giving 0x0025,
    // while bit 5 is kept even though no box shows it.
    bank.Set("Options", 0x0021); // bit 5 has no box
    FForm->acWriteInfo->trigger();
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
    QVERIFY(F->Boxes.LastText().startsWith("The identity was not written: Device ID, Manufacturer ID,"));
    QCOMPARE(bank.GetString("Serial"), QStringLiteral("SIM03370"));

    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    F->Boxes.Clear();
    FForm->cbOption[2]->click();
    FForm->acWriteInfo->trigger();
    QVERIFY(WaitUntilIdle());
    QVERIFY(F->Boxes.Shown().isEmpty());
    QCOMPARE(bank.GetString("ManufacturerDeviceID"), QStringLiteral("K3370"));
    QCOMPARE(bank.GetString("Serial"), QStringLiteral("SIM03370"));
    QCOMPARE(bank.Get("Options"), 0x0025); // the instrument's other bits stay

    // A new connection wants a new read, unless every field is typed.
    FForm->acDisconnect->trigger();
    FForm->acConnect->trigger();
    FForm->acWriteInfo->trigger();
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
    // selectAll makes the key clicks replace the text, so each of the five identity fields counts
    // as typed by the user.
    for (TLabeledEdit* edit : {FForm->EDeviceID, FForm->EManufacturerID, FForm->EOEMID,
                               FForm->EOEMManufacturerID, FForm->ESerial}) {
        edit->Edit()->selectAll();
        QTest::keyClicks(edit->Edit(), "X1");
    }
    // The option box is clicked as well, so every field of the group has been set by hand and no
    // read is needed before the write.
    FForm->cbOption[0]->click();
    FForm->acWriteInfo->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(bank.GetString("Serial"), QStringLiteral("X1"));
}

// Each fault row gives the simulator's behaviour and the start of the description the marked
// fields must get.
void TestK3370Frm::failedReadChangesNothingAndMarks_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("said");
    QTest::newRow("time-out") << "drop"
                              << "No answer at ";
    QTest::newRow("exception answer") << "refuse"
                                      << "Refused: exception 02, illegal data address at ";
    QTest::newRow("not sent") << "close"
                              << "Not sent: the line was closed at ";
}

void TestK3370Frm::failedReadChangesNothingAndMarks()
{
    QFETCH(QString, fault);
    QFETCH(QString, said);
    Open();
    FForm->acReadInfo->trigger();
    FForm->acReadParams->trigger();
    QVERIFY(WaitUntilIdle());
    // The serial is set in the shared data, so the compare further down shows that a failed read
    // leaves it as it was.
    Common_Data_DeviceData.Serial = QStringLiteral("SIM03370");
    const QStringList fields = {"u16_GasSensorAlarmThresholdPPM",
                                "u16_GasSensorCalibrationResistance",
                                "u16_GasSensorAlarmEnabled",
                                "Version",
                                "Serial",
                                "DeviceClass"};
    // Drop and refuse act only on the listed fields. For close, the line is shut so the requests
    // are never sent.
    if (fault == "drop")
        F->Sim->Faults.DropReads = fields;
    else if (fault == "refuse")
        F->Sim->Faults.RefuseReads = fields;
    else
        FForm->acDisconnect->trigger();
    // Each field is requested on its own, straight through the form's per-field entry point.
    for (const QString& field : fields)
        FForm->SendRxCOMItem(field);
    // With drop, each of the six requests waits out the 500 ms time-out, about 3 s in all, so the
    // longer wait leaves room.
    QVERIFY(WaitUntilIdle(8000));
    QTRY_VERIFY(FForm->FieldStates->IsStale("u16_GasSensorAlarmEnabled"));

    // Shown and stored as before.
    QCOMPARE(FForm->ESensorThreshold->Text(), QStringLiteral("400"));
    QCOMPARE(FForm->ECalibRes->Text(), QStringLiteral("10000"));
    QVERIFY(FForm->cbSensorEnabled->isChecked());
    QCOMPARE(FForm->lblVersion->text(), QLocale().toString(1.23, 'f', 2));
    QCOMPARE(FForm->ESerial->Text(), QStringLiteral("SIM03370"));
    QCOMPARE(Common_Data_DeviceData.Serial, QStringLiteral("SIM03370"));
    QVERIFY(FForm->cbDC[3]->Checked());

    // Marked, and described for a screen reader.
    for (QWidget* value :
         std::initializer_list<QWidget*>{FForm->ESensorThreshold->Edit(), FForm->ESerial->Edit(),
                                         FForm->cbSensorEnabled, FForm->lblVersion}) {
        QCOMPARE(value->palette().color(QPalette::Window), TFieldStates::MarkColor());
        QVERIFY2(value->accessibleDescription().startsWith(said), qPrintable(value->accessibleDescription()));
        QVERIFY(value->accessibleDescription().contains(" — shows the value read at "));
        QCOMPARE(value->toolTip(), value->accessibleDescription());
    }
    // The device ID was not among the failed fields, so its background keeps the form's own
    // colour.
    QCOMPARE(FForm->EDeviceID->Edit()->palette().color(QPalette::Base),
             FForm->palette().color(QPalette::Base)); // read well, not marked

    // After close the line is reopened, so the write check below is refused for the stale values
    // and not for a closed port.
    if (fault == "close")
        FForm->acConnect->trigger();
    F->Sim->Faults = {};
    // The group's Write sends nothing while a value shown is not the instrument's.
    F->Boxes.Clear();
    // The settings group writes nothing while any of its three fields holds a value that failed to
    // read; the notice lists all three.
    FForm->acWriteParams->trigger();
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
    QVERIFY(F->Boxes.LastText().startsWith("Nothing was written: Sensing Threshold, Calibration Resistance, "
                                           "Gas-Sensor Enabled could not be read"));
    // Typing over a value takes its mark away; the others still hold the group back.
    FForm->ESensorThreshold->Edit()->selectAll();
    QTest::keyClicks(FForm->ESensorThreshold->Edit(), "300");
    QCOMPARE(FForm->ESensorThreshold->Edit()->accessibleDescription(), QString());
    QVERIFY(FForm->ESensorThreshold->Edit()->palette().color(QPalette::Base) != TFieldStates::MarkColor());
    FForm->acWriteParams->trigger();
    QVERIFY(
        F->Boxes.LastText().startsWith("Nothing was written: Calibration Resistance, Gas-Sensor Enabled"));
    // A good read takes the marks away.
    FForm->acReadParams->trigger();
    QVERIFY(WaitUntilIdle());
    QVERIFY(!FForm->FieldStates->IsStale("u16_GasSensorCalibrationResistance"));
    QCOMPARE(FForm->cbSensorEnabled->accessibleDescription(), QString());
    F->Boxes.Clear();
    FForm->ESensorThreshold->SetText("300");
    FForm->acWriteParams->trigger();
    QVERIFY(WaitUntilIdle());
    QVERIFY(F->Boxes.Shown().isEmpty());
    QCOMPARE(F->Sim->Simulator().Bank().Get("u16_GasSensorAlarmThresholdPPM"), 300);
}

// Values the user did not touch go back exactly as read. The threshold is sent as 0190, the 400
// read, and the enabled field as 0002, even though the box showed unchecked.
void TestK3370Frm::untouchedValuesGoBackAsRead()
{
    Open();
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    bank.Set("u16_GasSensorAlarmEnabled", 2); // shown unchecked: only 1 checks the box
    FForm->acReadParams->trigger();
    QVERIFY(WaitUntilIdle());
    QVERIFY(!FForm->cbSensorEnabled->isChecked());
    FForm->ECalibRes->SetText("12000");
    FForm->btnClearCOMLogClick();
    FForm->acWriteParams->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(Cell(0, lcString), QStringLiteral("Tx: [<b> :0F0602080190?? </b>]"));
    QCOMPARE(Cell(4, lcString), QStringLiteral("Tx: [<b> :0F06020A0002?? </b>]"));
    QCOMPARE(bank.Get("u16_GasSensorAlarmEnabled"), 2);
    QCOMPARE(bank.Get("u16_GasSensorCalibrationResistance"), 12000);
}

// Settings: three writes, with the refused one second, leave one stored and one not sent.
// Identity: eight writes, with Serial sixth, leave 5 stored and 2 not sent, which notSent gives.
void TestK3370Frm::refusedWriteIsTold_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("notSent");
    QTest::newRow("settings group")
        << "u16_GasSensorCalibrationResistance"
        << "\"Calibration Resistance\" was not stored: the instrument refused it (exception 03, illegal data "
           "value). The write before it was stored. The write after it was not sent."
        << 1;
    QTest::newRow("identity")
        << "Serial"
        << "\"Serial-#\" was not stored: the instrument refused it (exception 03, "
           "illegal data value). The 5 writes before it were stored. The 2 writes after "
           "it were not sent."
        << 2;
}

// Both groups are read first, so both writes are allowed; only the named field is refused by the
// simulator.
void TestK3370Frm::refusedWriteIsTold()
{
    QFETCH(QString, refused);
    QFETCH(QString, message);
    QFETCH(int, notSent);
    Open();
    FForm->acReadInfo->trigger();
    FForm->acReadParams->trigger();
    QVERIFY(WaitUntilIdle());
    F->Sim->Faults.RefuseWrites = {refused};
    FForm->btnClearCOMLogClick();
    F->Boxes.Clear();
    if (refused == "Serial")
        FForm->acWriteInfo->trigger();
    else
        FForm->acWriteParams->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(F->Boxes.Shown()[0].Kind, TMessageKind::Notice);
    QCOMPARE(F->Boxes.LastText(), message);
    int cancelled = 0;
    // The refused field's Rx row must show the exception in red, and each write that was never
    // sent is logged once as Cancelled. Counting those rows must give notSent.
    for (int row = 0; row < FForm->ComLog->Count(); ++row) {
        if (FForm->ComLog->Row(row).Field == refused && FForm->ComLog->Row(row).Kind == TComLogKind::Rx)
            QCOMPARE(
                Cell(row, lcRawData),
                QStringLiteral("<FONT color=\"clRed\">refused: exception 03, illegal data value</FONT>"));
        cancelled += FForm->ComLog->Row(row).Kind == TComLogKind::Cancelled ? 1 : 0;
    }
    QCOMPARE(cancelled, notSent);
}

// Every answer comes late, so each request times out first and its answer then lands with no
// request to match.
void TestK3370Frm::lateAnswerIsLoggedAsUnmatched()
{
    Open();
    F->Sim->Faults.LateEveryNth = 1;
    F->Sim->Faults.LateMs = 700; // after the 500 ms time-out, while the next request waits
    FForm->SendRxCOMItem("ManufacturerDeviceID");
    FForm->SendRxCOMItem("Version");
    // The first rows must appear before the engine is found idle; otherwise the idle wait could
    // pass before anything was sent.
    QTRY_VERIFY_WITH_TIMEOUT(FForm->ComLog->Count() >= 4, 3000);
    QVERIFY(WaitUntilIdle(3000));
    QTest::qWait(1000); // the version's own late answer, too
    QList<int> unmatched;
    for (int row = 0; row < FForm->ComLog->Count(); ++row) {
        if (FForm->ComLog->Row(row).Kind == TComLogKind::Unmatched)
            unmatched << row;
    }
    // Each late answer arrives in the quiet time after its own time-out: logged, credited to nobody.
    QCOMPARE(unmatched.size(), 2);
    // The first unmatched frame is the device ID's answer, as in readsIdentity; the second is the
    // version's.
    QVERIFY(Cell(unmatched[0], lcString).startsWith("Rx: [<b> 0F0314"));
    QVERIFY(Cell(unmatched[0], lcDescription).contains("unmatched frame"));
    QVERIFY(Cell(unmatched[1], lcString).startsWith("Rx: [<b> 0F0302"));
    // Neither answer was taken: both fields still show what they showed, marked as not read.
    QCOMPARE(FForm->EDeviceID->Text(), QStringLiteral("????????"));
    QCOMPARE(FForm->lblVersion->text(), QStringLiteral("1.0"));
    QVERIFY(FForm->FieldStates->IsStale("Version"));
    QVERIFY(FForm->lblVersion->accessibleDescription().endsWith(" — never read"));
}

// While connected the bar is visible, Connect is disabled, and the port setup is locked.
void TestK3370Frm::statusBarWhileConnected()
{
    Open();
    QVERIFY(FForm->StatusBar->isVisible());
    QCOMPARE(FForm->StatusBar->PanelText(1), QStringLiteral("<b>OPEN</b>"));
    QTRY_VERIFY(!FForm->acConnect->isEnabled());
    QVERIFY(FForm->acReadInfo->isEnabled() && !FForm->acSetupComPort->isEnabled());
    // A silent simulator answers nothing. Panel 7 shows WAITING while StatusTimer runs, then IDLE
    // once the time-out ends the request, and panel 8 counts one unanswered request.
    F->Sim->Faults.Silent = true;
    FForm->SendRxCOMItem("Version");
    QTRY_COMPARE(FForm->StatusBar->PanelText(7), QStringLiteral("<b>WAITING...</b>"));
    QVERIFY(FForm->StatusTimer->isActive());
    QVERIFY(WaitUntilIdle(3000));
    QTRY_COMPARE(FForm->StatusBar->PanelText(7), QStringLiteral("<b>IDLE</b>"));
    QTRY_VERIFY(!FForm->StatusTimer->isActive());
    QCOMPARE(FForm->StatusBar->PanelText(8), QStringLiteral("<b>1</b> no answer"));
    FForm->acDisconnect->trigger();
    QVERIFY(!FForm->StatusBar->isVisible());
    QCOMPARE(FForm->StatusBar->PanelText(1), QStringLiteral("<b>CLOSED</b>"));
    QTRY_VERIFY(FForm->acConnect->isEnabled());
    // An unplugged line says so until the user acts.
    F->Sim->Faults = {};
    FForm->acConnect->trigger();
    // The count of unanswered requests starts empty for each new connection.
    QCOMPARE(FForm->StatusBar->PanelText(8), QString()); // counted afresh for the new connection
    // Destroying the simulator closes the other end of the line. The panel shows LOST and keeps
    // the bar visible, unlike a Disconnect.
    F->Sim.reset();
    QTRY_COMPARE(FForm->StatusBar->PanelText(1), QStringLiteral("<b>LOST</b>"));
    QVERIFY(FForm->StatusBar->isVisible());
}

// One request logs a Tx and an Rx row, so the event index is 2. Clearing the log resets it to 0,
// and the next row is numbered 1 again.
void TestK3370Frm::clearLogRestartsAtOne()
{
    Open();
    FForm->SendRxCOMItem("Version");
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->FEventIndex, 2);
    FForm->btnClearCOMLog->click();
    QCOMPARE(FForm->ComLog->Count(), 0);
    QCOMPARE(FForm->FEventIndex, 0);
    FForm->SendRxCOMItem("Version");
    QVERIFY(WaitUntilIdle());
    QCOMPARE(Cell(0, lcEvent), QStringLiteral("1"));
}

// TickCount is replaced by a clock the test moves by hand. The first tick records 5000 ms as the
// start, so that point sits at x 0. Adding 90000 ms puts the next at 90000 / 60000 = 1.5.
void TestK3370Frm::calibrationPlot()
{
    Open();
    qint64 now = 5000;
    FForm->TickCount = [&now] { return now; };
    FForm->btnStartCalib->click();
    QVERIFY(FForm->CalibTimer->isActive());
    QCOMPARE(FForm->StartTime, 0.0);
    FForm->CalibTimerTimer();
    QVERIFY(WaitUntilIdle());
    now += 90000;
    FForm->CalibTimerTimer();
    QVERIFY(WaitUntilIdle());
    FForm->btnStopCalib->click();
    QVERIFY(!FForm->CalibTimer->isActive());
    const QList<QPointF>& points = FForm->CalibGraph->Points(0);
    QVERIFY(points.size() >= 2);
    QCOMPARE(points[0].x(), 0.0);
    QCOMPARE(points.last().x(), 1.5);
    // The simulated resistance is read near 10000, so the plotted value falls inside this band.
    QVERIFY(points.last().y() > 9000 && points.last().y() < 12000);
    const QStringList memo = FForm->Memo1->toPlainText().split('\n');
    QCOMPARE(memo.first(), QString::number(int(points.last().y()))); // newest first
    FForm->btnClearCalib->click();
    QVERIFY(FForm->CalibGraph->Points(0).isEmpty());
    QVERIFY(FForm->Memo1->toPlainText().isEmpty());
    QCOMPARE(FForm->StartTime, 5000.0); // Clear keeps the start of the run
}

// Calibration must stop both on a user Disconnect and when the line drops by itself.
void TestK3370Frm::calibrationStopsWithTheLine_data()
{
    QTest::addColumn<bool>("unplug");
    QTest::newRow("Disconnect") << false;
    QTest::newRow("unplugged") << true;
}

void TestK3370Frm::calibrationStopsWithTheLine()
{
    QFETCH(bool, unplug);
    Open();
    FForm->btnStartCalib->click();
    QVERIFY(FForm->CalibTimer->isActive());
    QTRY_VERIFY(F->Sim->RequestCount() >= 1);
    if (unplug)
        F->Sim.reset();
    else
        FForm->acDisconnect->trigger();
    QTRY_VERIFY(!APPDataModule->ComPort1->Connected());
    QVERIFY(!FForm->CalibTimer->isActive());
    QVERIFY(!FForm->btnStartCalib->isEnabled());
    const int rows = FForm->ComLog->Count();
    // Waits long enough for further ticks. The log row count staying the same shows that no reads
    // were queued after the line closed.
    QTest::qWait(2500);
    QCOMPARE(FForm->ComLog->Count(), rows); // nothing queued on the closed line
    QVERIFY(F->Boxes.Shown().size() <= 1);  // at most the one notice of the event
    // Start is disabled while closed; the click is sent anyway to check that the timer does not
    // start.
    FForm->btnStartCalib->click();          // refuses while closed
    QVERIFY(!FForm->CalibTimer->isActive());
}

// The identity controls follow the user level while the form is open. cbDC[0] stays disabled even
// at the top level, and a change to usNone leaves the controls as they were.
void TestK3370Frm::userLevelsLockTheIdentity()
{
    Open(usService);
    QVERIFY(!FForm->EDeviceID->isEnabled() && !FForm->cbOption[0]->isEnabled());
    F->Module->SetUserState(usOrvan);
    QVERIFY(FForm->EDeviceID->isEnabled() && FForm->cbOption[0]->isEnabled());
    QVERIFY(!FForm->cbDC[0]->isEnabled());
    F->Module->SetUserState(usNone); // a logoff leaves the controls as they are
    QVERIFY(FForm->EDeviceID->isEnabled());
}

// The 200 ms delay keeps a request waiting for its answer while the panel closes. The panel
// deletes itself, emits PanelClosed once, and clears the engine's Rx and Tx handlers.
void TestK3370Frm::closingWithReadsQueued()
{
    Open();
    QSignalSpy closed(FForm.data(), &TDevicePanel::PanelClosed);
    F->Sim->Faults.DelayMs = 200;
    FForm->acReadInfo->trigger();
    QTRY_COMPARE(APPDataModule->ComState(), csWaitingForAnswer);
    FForm->close();
    QTRY_VERIFY(!FForm);
    QCOMPARE(closed.size(), 1);
    QVERIFY(!APPDataModule->OnRxItem && !APPDataModule->OnTxItem);
    APPDataModule->ComPort1->Close(); // what the main window does next: the rest of the queue is dropped
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
    // Lets the delayed answer and any time-out pass while no panel exists.
    QTest::qWait(700);
}

void TestK3370Frm::savesTheLog()
{
    Open();
    FForm->SendRxCOMItem("Version");
    QVERIFY(WaitUntilIdle());
    // The CSV keeps the frame text but not the markup the log cells carry.
    const QString csv = ComLogToCsv(*FForm->ComLog);
    QVERIFY(csv.contains(":0F03002D0001??"));
    QVERIFY(!csv.contains("<b>"));
}

// QTEST_MAIN supplies main for this test class. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestK3370Frm)
#include "tst_K3370Frm.moc"
