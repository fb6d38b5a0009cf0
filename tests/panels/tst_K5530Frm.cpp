// The degasser panel against the simulated degasser on a pseudo-terminal, through the real engine, and the
// simulated degasser's vacuum on its own.
#include "panels/K5530Frm.h"

#include "comm/ComDataPacket.h"
#include "comm/ComPort.h"
#include "modbus/DeviceData.h"
#include "sim/InstrumentModel.h"
#include "widgets/HtmlStatusBar.h"
#include "widgets/LabeledEdit.h"
#include "widgets/LineChart.h"
#include "widgets/TitleStrip.h"
#include "widgets/TriStateCheckBox.h"

#include "PanelFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace {

// Transfer order of the device parameters.
const QStringList ParameterFields = {"u16_OperationMode",   "u16_MotorSpeed_Low", "u16_MotorSpeed_Medium",
                                     "u16_MotorSpeed_High", "u16_MotorAcc",       "u16_VacuumFailTime",
                                     "u16_Hysteresis",      "u16_VacuumLevel",    "u16_SelectedSpeed"};

// The simulated degasser alone, its clock in the test's hands.
struct TDegasserRig
{
    // Map is declared before Bank, so it is fully built when Bank is constructed from it; the
    // model is created last and then initialised against the bank. Swapping the member order would
    // hand Bank an unconstructed map.
    TDegasserRig() : Bank(Map), Model(CreateInstrumentModel(QStringLiteral("K5530")))
    {
        Model->Initialise(Bank);
    }

    // Every caller passes the rig's elapsed time in milliseconds, rising from call to call. The
    // method advances the model to that time and reads the vacuum straight out of the register
    // bank, truncated to int.
    int VacuumAt(qint64 ms)
    {
        Model->Advance(Bank, ms);
        return int(Bank.Get(QStringLiteral("u16_Vacuum")));
    }

    // The register map of the degasser; the bank's layout comes from it.
    TMBK5530 Map;
    TRegisterBank Bank;
    // Owned here, so the model is destroyed together with the rig that drives its clock.
    std::unique_ptr<TInstrumentModel> Model;
};

} // namespace

class TestK5530Frm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void layoutAndCaptions();
    void parameterEdits_data();
    void parameterEdits();
    void connectShowsThePages();
    void readsIdentityIntoTheWindowOnly();
    void lateAnswersAreNotLogged();
    void writesIdentityOnlyAtTheTopLevel_data();
    void writesIdentityOnlyAtTheTopLevel();
    void readsParametersInOrder();
    void writesParameters_data();
    void writesParameters();
    void typingErrorsStopTheWrite();
    void vacuumPackets_data();
    void vacuumPackets();
    void plotPollsOnItsOwnPortAndStopGivesTheLineBack();
    void stopLeavesAClosedLineClosed();
    void connectDuringThePlotTakesTheLineBack();
    void closingDuringThePlotReleasesThePort();
    void startWithoutAPort();
    void lineLostDuringThePlot();
    void identityIsWrittenOnlyOnceRead();
    void unzoomAndAutoscale();
    void simulatedPullDown_data();
    void simulatedPullDown();
    void simulatedHysteresis_data();
    void simulatedHysteresis();

private:
    // Opens the panel at the given user level. With connect set it presses "Connect" and checks
    // that the data module's port really opened. A failing QVERIFY here returns only from this
    // helper, not from the calling test.
    void Open(TUserState level = usOrvan, bool connect = true);
    // Button3 is "Start". The plot polls every 500 ms on its own port, so a few points can take
    // seconds; the 10 s limit leaves room for that.
    void StartPlotAndWaitForPoints(int points);
    // Returns the first labelled edit whose caption matches exactly, or nullptr when none does. It
    // lets the data-driven tests name an edit by what the user sees.
    TLabeledEdit* EditCaptioned(const QString& caption) const;
    QString Cell(int row, int column) const { return FForm->ComLog->Markup(row, column); }
    // Collects the field column of every communication-log row, top to bottom. This gives the
    // order in which the frames were logged.
    QStringList LoggedFields() const;

    // A new fixture is built in init() for every test function and data row, so no simulator or
    // port state carries over between rows.
    std::unique_ptr<TPanelFixture> F;
    // A QPointer, so it becomes null once the form is deleted, for example after close() in
    // closingDuringThePlotReleasesThePort. Deleting it is then a no-op.
    QPointer<TK5530Frm> FForm;
};

void TestK5530Frm::init()
{
    // Each test starts at usOrvan, the level at which identity writes are queued (see
    // writesIdentityOnlyAtTheTopLevel).
    F = std::make_unique<TPanelFixture>("K5530", usOrvan);
}

void TestK5530Frm::cleanup()
{
    // The form goes first, while the fixture it was opened against still exists; the fixture is
    // reset only afterwards.
    delete FForm.data();
    F.reset();
}

void TestK5530Frm::Open(TUserState level, bool connect)
{
    F->Module->SetUserState(level);
    FForm = new TK5530Frm;
    FForm->show();
    if (connect) {
        FForm->acConnect->trigger();
        QVERIFY(APPDataModule->ComPort1->Connected());
    }
}

void TestK5530Frm::StartPlotAndWaitForPoints(int points)
{
    FForm->Button3->click();
    QVERIFY(FForm->IsPlotting());
    QTRY_VERIFY_WITH_TIMEOUT(FForm->VacuumGraph->Points(0).size() >= points, 10000);
}

TLabeledEdit* TestK5530Frm::EditCaptioned(const QString& caption) const
{
    for (TLabeledEdit* edit : FForm->findChildren<TLabeledEdit*>()) {
        if (edit->Caption() == caption)
            return edit;
    }
    return nullptr;
}

QStringList TestK5530Frm::LoggedFields() const
{
    QStringList fields;
    for (int row = 0; row < FForm->ComLog->Count(); ++row)
        fields << Cell(row, lcField);
    return fields;
}

void TestK5530Frm::layoutAndCaptions()
{
    // Not shown and never connected, so every check below sees the panel as it is right after
    // construction.
    FForm = new TK5530Frm;
    QCOMPARE(FForm->objectName(), QStringLiteral("K5530Frm"));
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Active Instrument: ORVAN K 5530 Vacuum Degasser System"));
    // The global K5530Frm pointer must refer to this very instance once it is constructed.
    QCOMPARE(K5530Frm.data(), FForm.data());
    QCOMPARE(FForm->StatusPanel->Caption(), QStringLiteral("<B>  ORVAN K 5530</B> Vacuum Degasser System"));
    QStringList pages;
    for (int i = 0; i < FForm->Pager->count(); ++i)
        pages << FForm->Pager->tabText(i);
    QCOMPARE(pages, (QStringList{"Instrument Information", "Vacuum", "Communication Log"}));
    QCOMPARE(FForm->StatusBar->PanelText(2), QStringLiteral("K5530 Status:"));
    // The status bar stays hidden until a connection is made (see connectShowsThePages).
    QVERIFY(FForm->StatusBar->isHidden());

    // Identity: the maker's fields are fixed, the OEM's open; no options on the degasser.
    QVERIFY(!FForm->EDeviceID->isEnabled() && !FForm->EManufacturerID->isEnabled());
    QVERIFY(FForm->EOEMID->isEnabled() && FForm->EOEMManufacturerID->isEnabled() &&
            FForm->ESerial->isEnabled());
    // All nine device-class boxes are read-only and start in the grey, undetermined state until an
    // identity read sets them.
    for (TTriStateCheckBox* box : FForm->cbDC)
        QVERIFY(!box->isEnabled() && box->IsGrey());
    for (TTriStateCheckBox* box : FForm->cbOption)
        QVERIFY(box->isHidden());
    for (QLabel* label : FForm->findChildren<QLabel*>()) {
        if (label->text() == QLatin1String("Option(s):"))
            QVERIFY(label->isHidden());
    }
    // Only the enabled state is checked again after the level change; the editable identity fields
    // stay the same at every level.
    F->Module->SetUserState(usCustomer); // the user level does not move them
    QVERIFY(FForm->EOEMID->isEnabled() && !FForm->EDeviceID->isEnabled());

    QCOMPARE(FForm->VacuumGraph->XCaption(), QStringLiteral("Time"));
    QCOMPARE(FForm->VacuumGraph->YCaption(), QStringLiteral("Vacuum [mBar]"));
    QCOMPARE(FForm->VacuumGraph->SeriesCount(), 1);
    QCOMPARE((QStringList{FForm->Button1->text(), FForm->Button2->text(), FForm->Button3->text(),
                          FForm->Button4->text()}),
             (QStringList{"Unzoom", "Autoscale", "Start", "Stop"}));
    // Start is available and Stop is not, and no polling runs before a plot has begun.
    QVERIFY(FForm->Button3->isEnabled() && !FForm->Button4->isEnabled());
    QVERIFY(!FForm->VacuumTimer->isActive());

    // QTRY because the enabled state of the actions may be applied after construction, through the
    // event loop.
    QTRY_VERIFY(!FForm->acReadParams->isEnabled());
    QVERIFY(!FForm->acReadInfo->isEnabled() && !FForm->acWriteParams->isEnabled());
    QVERIFY(FForm->acConnect->isEnabled() && FForm->acSetupComPort->isEnabled());
    QVERIFY(!FForm->acSearchDevice->isEnabled() && !FForm->acPrint->isEnabled());
}

void TestK5530Frm::parameterEdits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("hint");
    // Every edit takes integers and starts at "0". Only the fail time and the two pressure values
    // carry a unit suffix.
    QTest::newRow("ESpeedLow") << "ESpeedLow"
                               << "Speed (Low):"
                               << ""
                               << "(default: 400)";
    QTest::newRow("ESpeedMedium") << "ESpeedMedium"
                                  << "Speed (Medium):"
                                  << ""
                                  << "(default: 800)";
    QTest::newRow("ESpeedHigh") << "ESpeedHigh"
                                << "Speed (High):"
                                << ""
                                << "(default: 1200)";
    QTest::newRow("EAcceleration") << "EAcceleration"
                                   << "Acceleration:"
                                   << ""
                                   << "(default: 32)";
    QTest::newRow("EVacFailTime") << "EVacFailTime"
                                  << "Vacuum-Fail Time:"
                                  << " sec."
                                  << "(default: 1800)";
    QTest::newRow("EHysteresis") << "EHysteresis"
                                 << "Hysteresis:"
                                 << " mbar"
                                 << "(default: 20)";
    QTest::newRow("EVacLevel") << "EVacLevel"
                               << "Vacuum Level:"
                               << " mbar"
                               << "(default: 800)";
    QTest::newRow("ESelectedSpeed") << "ESelectedSpeed"
                                    << "Selected Speed:"
                                    << ""
                                    << "(default: 1)";
    QTest::newRow("EOperationMode") << "EOperationMode"
                                    << "Operation Mode:"
                                    << ""
                                    << "(default: 1)";
}

void TestK5530Frm::parameterEdits()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, suffix);
    QFETCH(QString, hint);
    FForm = new TK5530Frm;
    auto* edit = FForm->findChild<TLabeledEdit*>(name);
    QVERIFY(edit);
    QCOMPARE(edit->Caption(), caption);
    // The caption label's buddy is the inner line edit, so the label's mnemonic moves focus into
    // it.
    QCOMPARE(edit->CaptionLabel()->buddy(), edit->Edit());
    QCOMPARE(edit->Suffix(), suffix);
    QCOMPARE(edit->Hint(), hint);
    QCOMPARE(edit->Text(), QStringLiteral("0"));
    QCOMPARE(edit->Mode(), TLabeledEdit::TEditMode::Integer);
}

void TestK5530Frm::connectShowsThePages()
{
    Open(usOrvan, false);
    // The pages are visible before the first connection, but a disconnect hides them and the
    // status bar together. A later connect brings them back.
    QVERIFY(!FForm->Pager->isHidden()); // visible from the start, every action off until "Connect"
    FForm->acConnect->trigger();
    QVERIFY(!FForm->Pager->isHidden() && FForm->StatusBar->isVisible());
    // Panel 1 of the status bar shows the state of the data module's port; it reads "CLOSED" while
    // a plot holds the line.
    QCOMPARE(FForm->StatusBar->PanelText(1), QStringLiteral("<b>OPEN</b>"));
    QTRY_VERIFY(!FForm->acConnect->isEnabled());
    QVERIFY(FForm->acReadParams->isEnabled() && FForm->acDisconnect->isEnabled());
    FForm->acDisconnect->trigger();
    QVERIFY(FForm->Pager->isHidden() && FForm->StatusBar->isHidden());
    QVERIFY(!APPDataModule->ComPort1->Connected());
    QTRY_VERIFY(FForm->acConnect->isEnabled());
    FForm->acConnect->trigger();
    QVERIFY(!FForm->Pager->isHidden());
}

void TestK5530Frm::readsIdentityIntoTheWindowOnly()
{
    Open();
    // The global device data is cleared and given a marker serial. The checks at the end show that
    // an identity read fills only the window's edits and leaves this global untouched.
    Common_Data_DeviceData = {};
    Common_Data_DeviceData.Serial = QStringLiteral("PUMP0001");
    FForm->acReadInfo->trigger();
    // The status timer is off while the panel works through a queued read.
    QVERIFY(!FForm->StatusTimer->isActive());
    QVERIFY(WaitUntilIdle());
    // Seven identity fields are read in this order, one frame each; only the requests are logged.
    QCOMPARE(LoggedFields(), (QStringList{"ManufacturerDeviceID", "ManufacturerID", "OEMDeviceID", "OEMID",
                                          "Serial", "DeviceClass", "Version"}));
    // Only sent frames are logged, from the degasser's own identity addresses.
    for (int row = 0; row < FForm->ComLog->Count(); ++row)
        QCOMPARE(FForm->ComLog->Row(row).Kind, TComLogKind::Tx);
    // The first frame is a Modbus ASCII read-holding-registers request (function 03) to slave 0F,
    // starting at register 0x32 (50) for 10 registers.
    QCOMPARE(Cell(0, lcString), QStringLiteral("Tx: [<b> :0F030032000A?? </b>]"));
    QCOMPARE(FForm->EDeviceID->Text(), QStringLiteral("K5530"));
    QCOMPARE(FForm->EOEMManufacturerID->Text(), QStringLiteral("ORVAN"));
    QCOMPARE(FForm->ESerial->Text(), QStringLiteral("SIM05530"));
    // The version is shown with two decimals in the current locale, so the expected text comes
    // from QLocale rather than a literal.
    QCOMPARE(FForm->lblVersion->text(), QLocale().toString(1.23, 'f', 2));
    // Of the nine device-class bits, only bit 8 is set in the simulated identity.
    for (int bit = 0; bit < 9; ++bit)
        QCOMPARE(FForm->cbDC[bit]->Checked(), bit == 8);
    QCOMPARE(Common_Data_DeviceData.Serial, QStringLiteral("PUMP0001"));
    QVERIFY(Common_Data_DeviceData.ManufacturerDeviceID.isEmpty() &&
            Common_Data_DeviceData.Version.isEmpty());
    QVERIFY(F->Boxes.Shown().isEmpty());
}

void TestK5530Frm::writesIdentityOnlyAtTheTopLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("fields");
    // Only usOrvan queues identity writes, and then only the three OEM-side fields. At the two
    // lower levels the write queues nothing and shows no message.
    QTest::newRow("Protected Access") << int(usOrvan) << QStringList{"OEMDeviceID", "OEMID", "Serial"};
    QTest::newRow("Restricted Access") << int(usService) << QStringList{};
    QTest::newRow("Standard Access") << int(usCustomer) << QStringList{};
}

void TestK5530Frm::writesIdentityOnlyAtTheTopLevel()
{
    QFETCH(int, level);
    QFETCH(QStringList, fields);
    Open(TUserState(level));
    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    FForm->btnClearCOMLogClick();
    // The device ID is changed as well, but the bank still holds K5530 at the end, so the maker's
    // field is never sent.
    FForm->EDeviceID->SetText("K9999");
    FForm->EOEMID->SetText("DG-1");
    FForm->EOEMManufacturerID->SetText("ACME");
    FForm->ESerial->SetText("00042");
    FForm->acWriteInfo->trigger();
    // Counted right after the trigger, before the queue drains, so it gives the number of frames
    // queued.
    QCOMPARE(APPDataModule->ComQueueCount(), fields.size());
    QVERIFY(WaitUntilIdle());
    QCOMPARE(LoggedFields(), fields);
    QVERIFY(F->Boxes.Shown().isEmpty());
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    QCOMPARE(bank.GetString("ManufacturerDeviceID"), QStringLiteral("K5530")); // never written
    QCOMPARE(bank.GetString("Serial"),
             fields.isEmpty() ? QStringLiteral("SIM05530") : QStringLiteral("00042"));
    // The bank's "OEMID" field is expected to hold the text typed into EOEMManufacturerID.
    QCOMPARE(bank.GetString("OEMID"), fields.isEmpty() ? QStringLiteral("ORVAN") : QStringLiteral("ACME"));
    if (!fields.isEmpty())
        QVERIFY(Cell(0, lcString).startsWith("Tx: [<b> :0F100046000A14")); // OEM device ID at 70
}

void TestK5530Frm::lateAnswersAreNotLogged()
{
    Open();
    // Every answer is delayed past the engine's time-out. After the queue gives up, the 800 ms
    // wait lets the late answers arrive; they must not add rows, so only the seven requests
    // remain.
    F->Sim->Faults.LateEveryNth = 1;
    F->Sim->Faults.LateMs = 700; // after the time-out: each answer reaches the engine as an unmatched frame
    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle(10000));
    QTest::qWait(800);
    QCOMPARE(FForm->ComLog->Count(), 7);
    for (int row = 0; row < FForm->ComLog->Count(); ++row)
        QCOMPARE(FForm->ComLog->Row(row).Kind, TComLogKind::Tx);
}

void TestK5530Frm::readsParametersInOrder()
{
    Open();
    // The vacuum level is changed in the simulator before the read, so 650 in the edit proves the
    // value came over the line rather than from a default.
    F->Sim->Simulator().Bank().Set("u16_VacuumLevel", 650);
    FForm->acReadParams->trigger();
    // One frame per parameter; nine are queued at once.
    QCOMPARE(APPDataModule->ComQueueCount(), 9);
    QVERIFY(WaitUntilIdle());
    QCOMPARE(LoggedFields(), ParameterFields);
    // A single-register read at 0xC8. The nine parameters sit at consecutive addresses 0xC8
    // through 0xD0, in ParameterFields order.
    QCOMPARE(Cell(0, lcString), QStringLiteral("Tx: [<b> :0F0300C80001?? </b>]"));
    // The simulated degasser starts with the defaults the hints give.
    for (TLabeledEdit* edit :
         {FForm->ESpeedLow, FForm->ESpeedMedium, FForm->ESpeedHigh, FForm->EAcceleration, FForm->EVacFailTime,
          FForm->EHysteresis, FForm->ESelectedSpeed, FForm->EOperationMode})
        QCOMPARE(QStringLiteral("(default: %1)").arg(edit->Text()), edit->Hint());
    QCOMPARE(FForm->EVacLevel->Text(), QStringLiteral("650"));
}

void TestK5530Frm::writesParameters_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<int>("stored");
    // Each frame is a function 06 single-register write. For example, the fail time goes to
    // address 0xCD with 1800 written as 0x0708, and the largest u16 value, 65535, becomes FFFF.
    // Surrounding blanks in " 120 " are accepted and 0x78 is sent.
    QTest::newRow("fail time 1800 is 0708") << "Vacuum-Fail Time:"
                                            << "1800"
                                            << "u16_VacuumFailTime"
                                            << ":0F0600CD0708??" << 1800;
    QTest::newRow("operation mode first") << "Operation Mode:"
                                          << "0"
                                          << "u16_OperationMode"
                                          << ":0F0600C80000??" << 0;
    QTest::newRow("high speed") << "Speed (High):"
                                << "1500"
                                << "u16_MotorSpeed_High"
                                << ":0F0600CB05DC??" << 1500;
    QTest::newRow("vacuum level, blanks around") << "Vacuum Level:"
                                                 << " 120 "
                                                 << "u16_VacuumLevel"
                                                 << ":0F0600CF0078??" << 120;
    QTest::newRow("largest value") << "Hysteresis:"
                                   << "65535"
                                   << "u16_Hysteresis"
                                   << ":0F0600CEFFFF??" << 65535;
    QTest::newRow("selected speed last") << "Selected Speed:"
                                         << "2"
                                         << "u16_SelectedSpeed"
                                         << ":0F0600D00002??" << 2;
}

void TestK5530Frm::writesParameters()
{
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QString, field);
    QFETCH(QString, frame);
    QFETCH(int, stored);
    Open();
    // The parameters are read first so the other eight edits hold the device's values. The full
    // write of all nine then changes only the chosen field in the bank.
    FForm->acReadParams->trigger();
    QVERIFY(WaitUntilIdle());
    TLabeledEdit* edit = EditCaptioned(caption);
    QVERIFY(edit);
    edit->SetText(text);
    FForm->btnClearCOMLogClick();
    FForm->acWriteParams->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(LoggedFields(), ParameterFields);
    // Frames are logged in transfer order, so the field's position in ParameterFields is its log
    // row.
    const int row = int(ParameterFields.indexOf(field));
    QCOMPARE(Cell(row, lcString), QStringLiteral("Tx: [<b> %1 </b>]").arg(frame));
    QCOMPARE(F->Sim->Simulator().Bank().Get(field), stored);
    // Written values stay: a new read shows them.
    edit->SetText("7");
    FForm->acReadParams->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(edit->Text(), QString::number(stored));
}

void TestK5530Frm::typingErrorsStopTheWrite()
{
    Open();
    FForm->ESpeedLow->SetText("450");
    FForm->EAcceleration->SetText("abc");
    // The write is built field by field in transfer order: it stops at acceleration, the fifth
    // field, and shows a message there.
    FForm->acWriteParams->trigger();
    QCOMPARE(F->Boxes.LastText(), QStringLiteral("'abc' is not a valid integer value."));
    // Operation mode and the three speeds, queued before the acceleration, stay queued.
    QCOMPARE(APPDataModule->ComQueueCount(), 4);
    QVERIFY(WaitUntilIdle());
    QCOMPARE(LoggedFields(), ParameterFields.mid(0, 4));
    QCOMPARE(F->Sim->Simulator().Bank().Get("u16_MotorSpeed_Low"), 450);
    QCOMPARE(F->Sim->Simulator().Bank().Get("u16_MotorAcc"), 32);

    // Out of range: refused with a message before anything is queued.
    FForm->EAcceleration->SetText("40");
    // 70000 is above the u16 maximum of 65535 and -1 is below zero. Both are refused before
    // anything is queued, unlike the parse error above.
    FForm->EOperationMode->SetText("70000");
    FForm->acWriteParams->trigger();
    QVERIFY(F->Boxes.LastText().contains("out of range"));
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
    FForm->EOperationMode->SetText("-1");
    FForm->acWriteParams->trigger();
    QVERIFY(F->Boxes.LastText().contains("out of range"));
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
    QVERIFY(WaitUntilIdle());
    QCOMPARE(F->Sim->Simulator().Bank().Get("u16_MotorAcc"), 32);
}

void TestK5530Frm::vacuumPackets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<double>>("values");
    // Answers as the degasser sends them: ":0F", the answer, its LRC, CR LF.
    QTest::newRow("800 mbar") << QByteArray(":0F04020320C8\r\n") << QList<double>{800};
    QTest::newRow("check field not looked at") << QByteArray(":0F0402000A??\r\n") << QList<double>{10};
    QTest::newRow("two in one read") << QByteArray(":0F04020320C8\r\n:0F040202BC2D\r\n")
                                     << QList<double>{800, 700};
    QTest::newRow("lower-case digits") << QByteArray(":0F040201f4xx\r") << QList<double>{500};
    // Only function 04 answers from slave 0F make points. Function 03, the exception 84, a cut
    // frame, a non-hex digit, slave 0x11, and a frame missing the slave bytes all add nothing.
    QTest::newRow("holding register answer adds no point")
        << QByteArray(":0F03020320C9\r\n") << QList<double>{};
    QTest::newRow("exception answer adds no point") << QByteArray(":0F84026B\r\n") << QList<double>{};
    QTest::newRow("cut answer adds no point") << QByteArray(":0F04020\r\n") << QList<double>{};
    QTest::newRow("not a number adds no point") << QByteArray(":0F0402G320C8\r\n") << QList<double>{};
    QTest::newRow("another slave adds no point") << QByteArray(":1104020320C6\r\n") << QList<double>{};
    QTest::newRow("a colon alone starts nothing") << QByteArray(":04020320C8\r\n") << QList<double>{};
}

void TestK5530Frm::vacuumPackets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<double>, values);
    Open();
    // A silent simulator sends no answers of its own, so only the bytes fed below reach the packet
    // parser.
    F->Sim->Faults.Silent = true;
    FForm->Button3->click();
    QVERIFY(FForm->IsPlotting());
    QCOMPARE(FForm->ComDataPacket1->StartString(), QStringLiteral(":0F"));
    FForm->ComDataPacket1->Feed(bytes);
    QList<double> got;
    for (const QPointF& point : FForm->VacuumGraph->Points(0))
        got << point.y();
    // Reading the points directly after Feed shows that each complete frame in the bytes is added
    // synchronously.
    QCOMPARE(got, values);
    // No x values: the points follow each other in the order they came.
    for (int i = 0; i < FForm->VacuumGraph->Points(0).size(); ++i)
        QCOMPARE(FForm->VacuumGraph->Points(0)[i].x(), double(i));
}

void TestK5530Frm::plotPollsOnItsOwnPortAndStopGivesTheLineBack()
{
    Open();
    // A leftover point; the empty check after Start proves Start clears the series.
    FForm->VacuumGraph->AppendY(0, 5); // an old plot is emptied by "Start"
    QSignalSpy requests(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    FForm->Button3->click();
    QVERIFY(FForm->IsPlotting());
    // During the plot the data module's port is closed, and the form's own ComPort1 holds the same
    // simulator port name.
    QVERIFY(!APPDataModule->ComPort1->Connected());
    QVERIFY(FForm->ComPort1->Connected());
    QCOMPARE(FForm->ComPort1->Port(), F->Sim->PortName());
    QVERIFY(FForm->VacuumTimer->isActive());
    QCOMPARE(FForm->VacuumTimer->interval(), 500);
    QVERIFY(!FForm->Button3->isEnabled() && FForm->Button4->isEnabled());
    QCOMPARE(FForm->StatusBar->PanelText(1), QStringLiteral("<b>CLOSED</b>"));
    QVERIFY(FForm->VacuumGraph->Points(0).isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(FForm->VacuumGraph->Points(0).size() >= 3, 10000);
    QVERIFY(requests.size() >= 3);
    for (const QList<QVariant>& request : requests)
        QCOMPARE(request.at(0).toByteArray(), QByteArray(":0F04006B0001??"));
    // The simulated chamber is being pulled down from room pressure towards 800 mbar.
    const QList<QPointF>& points = FForm->VacuumGraph->Points(0);
    // Each point must lie between 800 and 1013 mbar and be no higher than the one before, so the
    // vacuum falls without overshoot.
    for (qsizetype i = 0; i < points.size(); ++i) {
        QVERIFY2(points[i].y() >= 800 && points[i].y() <= 1013, qPrintable(QString::number(points[i].y())));
        if (i > 0)
            QVERIFY(points[i].y() <= points[i - 1].y());
    }
    QVERIFY(points.last().y() < 1013);
    // The polls go through the form's own port, so the communication log stays empty.
    QCOMPARE(FForm->ComLog->Count(), 0); // the plot's requests are not logged

    FForm->Button4->click();
    QVERIFY(!FForm->IsPlotting() && !FForm->VacuumTimer->isActive());
    QVERIFY(!FForm->ComPort1->Connected());
    // Stop closes the form's port and reopens the data module's, because the data module had it
    // open before Start.
    QVERIFY(APPDataModule->ComPort1->Connected());
    QVERIFY(FForm->Button3->isEnabled() && !FForm->Button4->isEnabled());
    QCOMPARE(FForm->StatusBar->PanelText(1), QStringLiteral("<b>OPEN</b>"));
    const qsizetype plotted = FForm->VacuumGraph->Points(0).size();

    // The data module has the line again: a normal read works on the same port.
    QTRY_VERIFY(FForm->acReadParams->isEnabled());
    FForm->acReadParams->trigger();
    QVERIFY(WaitUntilIdle());
    // A normal read works again on the reopened line and returns the simulator's defaults, while
    // the plot's points stay as they were.
    QCOMPARE(FForm->EVacLevel->Text(), QStringLiteral("800"));
    QCOMPARE(FForm->ESpeedHigh->Text(), QStringLiteral("1200"));
    QCOMPARE(FForm->VacuumGraph->Points(0).size(), plotted); // and the plot is kept
    QVERIFY(F->Boxes.Shown().isEmpty());
}

void TestK5530Frm::stopLeavesAClosedLineClosed()
{
    Open(usOrvan, false);
    // Started without connecting, so the data module's port was closed before the plot.
    StartPlotAndWaitForPoints(1);
    FForm->Button4->click();
    QVERIFY(!FForm->ComPort1->Connected());
    // Stop reopens the data module's port only if it was open before the plot; here it stays
    // closed until "Connect".
    QVERIFY(!APPDataModule->ComPort1->Connected());
    FForm->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
}

void TestK5530Frm::connectDuringThePlotTakesTheLineBack()
{
    Open();
    StartPlotAndWaitForPoints(1);
    // Connect is enabled during the plot because the data module's port is closed then.
    QTRY_VERIFY(FForm->acConnect->isEnabled()); // the data module's port is closed
    // Connecting ends the plot and moves the line from the form's port back to the data module's,
    // without any message.
    FForm->acConnect->trigger();
    QVERIFY(!FForm->IsPlotting() && !FForm->VacuumTimer->isActive());
    QVERIFY(!FForm->ComPort1->Connected());
    QVERIFY(APPDataModule->ComPort1->Connected());
    QVERIFY(F->Boxes.Shown().isEmpty());
    // A single read through the data module shows the line is usable again.
    FForm->SendRxCOMItem("Version");
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->lblVersion->text(), QLocale().toString(1.23, 'f', 2));
}

void TestK5530Frm::closingDuringThePlotReleasesThePort()
{
    Open();
    StartPlotAndWaitForPoints(1);
    QSignalSpy closed(FForm.data(), &TDevicePanel::PanelClosed);
    QSignalSpy requests(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    FForm->close();
    QTRY_VERIFY(!FForm);
    QCOMPARE(closed.size(), 1); // the main window goes back to the instrument list
    // Closing clears the data module's receive and transmit handlers, so nothing is routed to a
    // deleted form.
    QVERIFY(!APPDataModule->OnRxItem && !APPDataModule->OnTxItem);
    // Nobody holds the line any more, and nothing polls it.
    QVERIFY(APPDataModule->ComPort1->Open());
    requests.clear();
    QTest::qWait(1200);
    QCOMPARE(requests.size(), 0);
}

void TestK5530Frm::startWithoutAPort()
{
    Open(usOrvan, false);
    // Start takes its port name from the data module's port; a name that does not exist makes the
    // open fail.
    APPDataModule->ComPort1->SetPort(QStringLiteral("/dev/orvan-no-such-port"));
    FForm->Button3->click();
    QVERIFY(!FForm->IsPlotting() && !FForm->VacuumTimer->isActive());
    QCOMPARE(F->Boxes.Shown().size(), 1);
    // The single message names the port that could not be opened, and the buttons return to their
    // idle state.
    QVERIFY(F->Boxes.LastText().contains("/dev/orvan-no-such-port"));
    QVERIFY(FForm->Button3->isEnabled() && !FForm->Button4->isEnabled());
}

void TestK5530Frm::lineLostDuringThePlot()
{
    Open();
    StartPlotAndWaitForPoints(1);
    // Destroying the simulator removes the far end of the line. The next polls fail, and the plot
    // must stop on its own within 5 s.
    F->Sim.reset(); // the instrument's side of the line goes away
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->IsPlotting(), 5000);
    QVERIFY(!FForm->VacuumTimer->isActive() && !FForm->ComPort1->Connected());
    // Said once, in a box that does not block; the plot keeps its points.
    QCOMPARE(F->Boxes.Shown().size(), 1);
    // A Notice-kind box, not a blocking question, and its text says the line was lost.
    QCOMPARE(F->Boxes.Shown()[0].Kind, TMessageKind::Notice);
    QVERIFY(F->Boxes.LastText().startsWith("The vacuum plot stopped: "));
    QVERIFY(F->Boxes.LastText().contains("was lost"));
    QVERIFY(!FForm->VacuumGraph->Points(0).isEmpty());
    QVERIFY(!APPDataModule->ComPort1->Connected());
    // Waiting beyond two poll intervals checks that the stopped timer raises no second message.
    QTest::qWait(1200);
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QVERIFY(FForm->Button3->isEnabled() && !FForm->Button4->isEnabled());
}

void TestK5530Frm::identityIsWrittenOnlyOnceRead()
{
    Open();
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    // Never read: the empty initial texts would wipe the instrument's identity.
    FForm->acWriteInfo->trigger();
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
    QCOMPARE(F->Boxes.LastText(),
             QStringLiteral("The identity was not written: OEM Device ID, OEM Manufacturer "
                            "ID, Serial-# have not been read from this instrument since it "
                            "was connected. Press \"Read\" first, or type every field."));
    QCOMPARE(bank.GetString("OEMID"), QStringLiteral("ORVAN"));

    // Read, one field changed: the others go back as they were.
    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    F->Boxes.Clear();
    // selectAll then keyClicks replaces the serial as typed input. Only the serial changes, and
    // OEMID in the bank keeps ORVAN.
    FForm->ESerial->Edit()->selectAll();
    QTest::keyClicks(FForm->ESerial->Edit(), "DG000042");
    FForm->acWriteInfo->trigger();
    QVERIFY(WaitUntilIdle());
    QVERIFY(F->Boxes.Shown().isEmpty());
    QCOMPARE(bank.GetString("Serial"), QStringLiteral("DG000042"));
    QCOMPARE(bank.GetString("OEMID"), QStringLiteral("ORVAN"));

    // A read that failed holds the identity back until it is read again.
    F->Sim->Faults.DropReads = {"OEMID"};
    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    // Faults are cleared before the write, so the refusal comes from the earlier failed read, not
    // from a fault still active on the line.
    F->Sim->Faults = {};
    FForm->acWriteInfo->trigger();
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
    QVERIFY(F->Boxes.LastText().startsWith(
        "The identity was not written: OEM Manufacturer ID has not been read"));
    // A new connection wants a new read.
    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    // A disconnect and reconnect after a full read makes the fields unread again, so the write
    // refuses with one message.
    FForm->acDisconnect->trigger();
    FForm->acConnect->trigger();
    F->Boxes.Clear();
    FForm->acWriteInfo->trigger();
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
    QCOMPARE(F->Boxes.Shown().size(), 1);
}

void TestK5530Frm::unzoomAndAutoscale()
{
    Open(usOrvan, false);
    FForm->resize(1000, 700);
    FForm->Pager->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(FForm.data()));
    TLineChart* chart = FForm->VacuumGraph;
    {
        // The scoped TChartUpdate covers the five appends and ends at the closing brace, before
        // the range is checked.
        const TChartUpdate update(*chart);
        for (double y : {1000.0, 950.0, 900.0, 860.0, 830.0})
            chart->AppendY(0, y);
    }
    // A wide range of 0 to 2000 is set first, so Autoscale must visibly narrow it to the data, 830
    // to 1000, with less than 30 mbar of margin on each side.
    chart->SetYRange(0, 2000);
    FForm->Button2->click();
    const auto [yMin, yMax] = chart->YRange();
    QVERIFY(yMin > 800 && yMin <= 830 && yMax >= 1000 && yMax < 1030);

    // Zoom into the middle of the plot by dragging, then back.
    QWidget* view = chart->viewport();
    // The drag runs from 45% to 75% of the width and from 30% to 70% of the height, inside the
    // plotted area. The zoomed x range then starts above 0.
    const QPoint from(view->width() * 45 / 100, view->height() * 30 / 100);
    const QPoint to(view->width() * 75 / 100, view->height() * 70 / 100);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    QVERIFY(chart->IsZoomed());
    QVERIFY(chart->XRange().first > 0);
    FForm->Button1->click();
    QVERIFY(!chart->IsZoomed());
    // The five points sit at x = 0..4, so Unzoom returns the x range to exactly 0 to 4.
    QCOMPARE(chart->XRange(), std::make_pair(0.0, 4.0));
}

void TestK5530Frm::simulatedPullDown_data()
{
    QTest::addColumn<int>("selectedSpeed");
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("fastest");
    QTest::addColumn<double>("slowest");
    // Seconds from room pressure to the level.
    QTest::newRow("low speed") << 0 << 800 << 18.0 << 40.0;
    QTest::newRow("medium speed") << 1 << 800 << 10.0 << 16.0;
    QTest::newRow("high speed") << 2 << 800 << 4.0 << 9.0;
    QTest::newRow("deeper level takes longer") << 1 << 200 << 60.0 << 200.0;
}

void TestK5530Frm::simulatedPullDown()
{
    QFETCH(int, selectedSpeed);
    QFETCH(int, level);
    QFETCH(double, fastest);
    QFETCH(double, slowest);
    TDegasserRig rig;
    // The model starts at room pressure, 1013 mbar.
    QCOMPARE(rig.Bank.Get("u16_Vacuum"), 1013);
    rig.Bank.Set("u16_SelectedSpeed", selectedSpeed);
    rig.Bank.Set("u16_VacuumLevel", level);
    int previous = 1013;
    qint64 ms = 0;
    // Steps of 100 ms, up to 300 s. The loop stops at the first reading at or below the level, so
    // ms is the time to reach the level, to within 100 ms.
    while (ms < 300000) {
        ms += 100;
        const int vacuum = rig.VacuumAt(ms);
        QVERIFY(vacuum <= previous);
        previous = vacuum;
        if (vacuum <= level)
            break;
    }
    // The reading where the loop stopped must equal the level exactly. This fails on an overshoot
    // below it, and also if the level was never reached within 300 s.
    QCOMPARE(previous, level);
    QVERIFY2(ms / 1000.0 >= fastest && ms / 1000.0 <= slowest, qPrintable(QString::number(ms)));
}

void TestK5530Frm::simulatedHysteresis_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("hysteresis");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    // Where the vacuum stays once the level is reached.
    QTest::newRow("hysteresis 20") << 1 << 800 << 20 << 800 << 820;
    QTest::newRow("hysteresis 50") << 1 << 600 << 50 << 600 << 650;
    QTest::newRow("continuous mode holds the level") << 0 << 700 << 20 << 700 << 700;
    QTest::newRow("level above room pressure") << 1 << 1100 << 20 << 1013 << 1013;
}

void TestK5530Frm::simulatedHysteresis()
{
    QFETCH(int, mode);
    QFETCH(int, level);
    QFETCH(int, hysteresis);
    QFETCH(int, low);
    QFETCH(int, high);
    TDegasserRig rig;
    rig.Bank.Set("u16_OperationMode", mode);
    rig.Bank.Set("u16_VacuumLevel", level);
    rig.Bank.Set("u16_Hysteresis", hysteresis);
    // 120 s is enough to reach every level in the table, so the sampling below sees only the
    // settled behaviour.
    rig.VacuumAt(120000); // settled
    // Starts at the u16 maximum, so the first reading always lowers it.
    int seenLow = 65535;
    int seenHigh = 0;
    // 1201 samples, 250 ms apart, over 300 s. This is long enough for the vacuum to pass both
    // switching points more than once.
    for (qint64 ms = 120000; ms <= 420000; ms += 250) {
        const int vacuum = rig.VacuumAt(ms);
        seenLow = std::min(seenLow, vacuum);
        seenHigh = std::max(seenHigh, vacuum);
    }
    // The pump switches exactly at the limits: the whole band is used, nothing beyond it.
    QCOMPARE(seenLow, low);
    QCOMPARE(seenHigh, high);
}

QTEST_MAIN(TestK5530Frm)
#include "tst_K5530Frm.moc"
