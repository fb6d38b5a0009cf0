// The oven's window against the simulated oven: every write of a group, of the identity and of a command
// is one journal entry with the value before and after as the window showed them; refused and unanswered
// writes are recorded as such, writes that never went out are not, and closing the window does not lose
// what it wrote. The autosampler's teach dialog journals its writes the same way, and a script run is one
// entry, not one per motion.
#include "panels/K3370Frm.h"

#include "autosampler/K7290Frm.h"
#include "autosampler/K7290ScriptPage.h"
#include "autosampler/K7290SetPosDlg.h"
#include "autosampler/ScriptEditor.h"

#include "journal/JournalTable.h"
#include "journal/ServiceJournal.h"
#include "widgets/LabeledEdit.h"

#include "../panels/PanelFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QSignalSpy>

namespace {

// "Register | Field | Before | Written | Outcome" of each entry, newest first.
QStringList Summary(const std::vector<TJournalEntry>& entries)
{
    // Builds one row per entry in the order given, which for Entries() is newest first: the five
    // cells are joined with " | ", so an empty cell shows as two spaces between bars, as in the
    // enable-write row of identityWriteWithItsCommands.
    QStringList rows;
    for (const TJournalEntry& entry : entries) {
        QStringList cells;
        for (int column : {jcRegister, jcField, jcBefore, jcWritten, jcOutcome})
            cells << JournalCellText(entry, column);
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

} // namespace

// Each test gets a fresh fixture and journal from init. The oven tests share FForm through Open,
// ReadAll and TypeAndWrite. The autosampler tests replace the fixture through OpenAutosampler and
// delete their own window.
class TestPanelJournal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void groupWrite_data();
    void groupWrite();
    void identityWriteWithItsCommands();
    void refusedAndUnanswered_data();
    void refusedAndUnanswered();
    void closingTheWindowLosesNothing();
    void readsOfAnEarlierConnectionAreNotBefore();
    void teachDialogWrites();
    void scriptRunIsOneEntry();

private:
    void Open();
    void ReadAll();
    void TypeAndWrite();
    // The autosampler's window, connected, its status poll stopped.
    QPointer<TK7290Frm> OpenAutosampler();
    // Reads through the journal on every call rather than keeping a copy, so a call after
    // WaitUntilIdle sees every entry made up to then.
    std::vector<TJournalEntry> Entries() const { return FJournal->Read().Entries; }

    // The simulated instrument (Sim), the settings folder (Config) and the recorder of shown
    // message boxes (Boxes) that the tests check against.
    std::unique_ptr<TPanelFixture> F;
    // Created after F so that its store folder is the one init compares against the fixture's
    // settings folder.
    std::unique_ptr<TServiceJournal> FJournal;
    // A QPointer turns null when the window is deleted, which closingTheWindowLosesNothing relies
    // on to prove the close destroyed it.
    QPointer<TK3370Frm> FForm;
};

// The oven fixture at usOrvan; every journal entry these tests expect carries the user "Protected
// Access".
void TestPanelJournal::init()
{
    F = std::make_unique<TPanelFixture>("K3370", usOrvan);
    // The settings folder moves the journal along.
    FJournal = std::make_unique<TServiceJournal>();
    QCOMPARE(FJournal->Store().Folder(), F->Config.filePath("journal"));
}

void TestPanelJournal::cleanup()
{
    // The window goes first, while the fixture it was opened against still exists; if the window
    // already deleted itself, data() is null and the delete does nothing.
    delete FForm.data();
    F.reset();
    FJournal.reset();
}

void TestPanelJournal::Open()
{
    // A failing QVERIFY in this helper returns only from Open; the calling test goes on but is
    // already marked failed.
    FForm = new TK3370Frm;
    FForm->show();
    FForm->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
}

void TestPanelJournal::ReadAll()
{
    // The identity and parameter reads give the window the values it shows. Those become each
    // entry's Before, and the identity gives DeviceId and Serial. SIM03370 is the serial the
    // simulator answers with.
    FForm->acReadInfo->trigger();
    FForm->acReadParams->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->ESerial->Text(), QStringLiteral("SIM03370"));
}

void TestPanelJournal::TypeAndWrite()
{
    // Three changed fields and one write action, with no wait, so a caller can close the window
    // before any answer. The expected lists show the threshold written first and the enabled flag
    // last.
    FForm->ESensorThreshold->SetText("100");
    FForm->ECalibRes->SetText("12000");
    FForm->cbSensorEnabled->setChecked(false);
    FForm->acWriteParams->trigger();
}

void TestPanelJournal::groupWrite_data()
{
    // Before and Written cells show the value as the window showed it, then its register digits,
    // e.g. 400 ppm is 0x0190 and 12000 Ohm is 0x2EE0. Rows are newest first, so the threshold,
    // written first, comes last.
    QTest::addColumn<bool>("readFirst");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("read first")
        << true
        << QStringList{"u16_GasSensorAlarmEnabled | Gas-Sensor Enabled | checked (0001) | "
                       "not checked (0000) | Confirmed",
                       "u16_GasSensorCalibrationResistance | Calibration Resistance | "
                       "10000 Ohm (2710) | 12000 Ohm (2EE0) | Confirmed",
                       "u16_GasSensorAlarmThresholdPPM | Sensing Threshold | 400 ppm (0190) | "
                       "100 ppm (0064) | Confirmed"};
    // With nothing read, Before is "not read" while Written still carries unit and digits.
    QTest::newRow("never read") << false
                                << QStringList{
                                       "u16_GasSensorAlarmEnabled | Gas-Sensor Enabled | not read | "
                                       "not checked (0000) | Confirmed",
                                       "u16_GasSensorCalibrationResistance | Calibration Resistance | "
                                       "not read | 12000 Ohm (2EE0) | Confirmed",
                                       "u16_GasSensorAlarmThresholdPPM | Sensing Threshold | not read | "
                                       "100 ppm (0064) | Confirmed"};
}

void TestPanelJournal::groupWrite()
{
    QFETCH(bool, readFirst);
    QFETCH(QStringList, entries);
    Open();
    if (readFirst)
        ReadAll();
    TypeAndWrite();
    QVERIFY(WaitUntilIdle());
    const std::vector<TJournalEntry> made = Entries();
    QCOMPARE(Summary(made), entries);
    for (const TJournalEntry& entry : made) {
        QCOMPARE(entry.Kind, TJournalKind::Write);
        QCOMPARE(entry.User, QStringLiteral("Protected Access"));
        QCOMPARE(entry.Port, F->Sim->PortName());
        // DeviceId and Serial come only from an identity read on this connection; without ReadAll
        // both stay empty.
        QCOMPARE(entry.DeviceId, readFirst ? std::optional(QStringLiteral("K3370")) : std::nullopt);
        QCOMPARE(entry.Serial, readFirst ? std::optional(QStringLiteral("SIM03370")) : std::nullopt);
    }
    // What the journal says was written is what the instrument holds.
    QCOMPARE(F->Sim->Simulator().Bank().Get("u16_GasSensorCalibrationResistance"), 12000);
}

// One identity write makes eight entries: an enable-write command first, six field writes, then a
// save command. Newest first, the save comes first and the enable command comes last.
void TestPanelJournal::identityWriteWithItsCommands()
{
    Open();
    ReadAll();
    FForm->ESerial->SetText("SIM09999");
    FForm->acWriteInfo->trigger();
    QVERIFY(WaitUntilIdle());
    const std::vector<TJournalEntry> made = Entries();
    QStringList kinds;
    for (const TJournalEntry& entry : made)
        kinds << entry.Register + QLatin1Char(' ') + JournalKindText(entry.Kind);
    QCOMPARE(kinds, (QStringList{"CommonCmdsOwner_OrvanDeviceDataSave Command", "Options Write",
                                 "Serial Write", "OEMID Write", "OEMDeviceID Write", "ManufacturerID Write",
                                 "ManufacturerDeviceID Write", "CommonCmdsOwner_Enable_Write Command"}));
    // made[2] is the Serial write; its digits are the hex codes of the text's characters, two per
    // character.
    QCOMPARE(
        Summary({made[2]}),
        QStringList{
            "Serial | Serial-# | SIM03370 (53494D3033333730) | SIM09999 (53494D3039393939) | Confirmed"});
    // The instrument as it was known when the write went out.
    QCOMPARE(made[2].Serial, QStringLiteral("SIM03370"));
    // The enable command has no caption, so its Field cell is empty. It was never read, and 34343
    // is 0x8627.
    QCOMPARE(Summary({made[7]}),
             QStringList{"CommonCmdsOwner_Enable_Write |  | not read | 34343 (8627) | Confirmed"});
}

// The expected entries show the writes going out threshold first, then resistance, then enabled. A
// refusal of the resistance write leaves the earlier threshold entry Confirmed and cancels the
// enabled write. With no answer at all, the first write is the failure and nothing follows it.
void TestPanelJournal::refusedAndUnanswered_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("refused") << "refuse"
                             << QStringList{
                                    "u16_GasSensorCalibrationResistance | Calibration Resistance | "
                                    "10000 Ohm (2710) | 12000 Ohm (2EE0) | Refused: exception 03, "
                                    "illegal data value",
                                    "u16_GasSensorAlarmThresholdPPM | Sensing Threshold | 400 ppm (0190) | "
                                    "100 ppm (0064) | Confirmed"};
    // The writes after a failed one are cancelled: they never went out and make no entry.
    QTest::newRow("unanswered")
        << "silent"
        << QStringList{"u16_GasSensorAlarmThresholdPPM | Sensing Threshold | 400 ppm (0190) | "
                       "100 ppm (0064) | No answer"};
}

// The newest entry is the failed write. ExceptionCode holds the refusal's code "03" and stays
// empty when there was no answer.
void TestPanelJournal::refusedAndUnanswered()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, entries);
    Open();
    ReadAll();
    // Faults are set only after ReadAll, so the reads still answer and the entries carry Before
    // values.
    if (fault == "refuse")
        F->Sim->Faults.RefuseWrites = {"u16_GasSensorCalibrationResistance"};
    else
        F->Sim->Faults.Silent = true;
    TypeAndWrite();
    QVERIFY(WaitUntilIdle());
    const std::vector<TJournalEntry> made = Entries();
    QCOMPARE(Summary(made), entries);
    QCOMPARE(made.front().ExceptionCode, fault == "refuse" ? QStringLiteral("03") : QString());
    QCOMPARE(F->Boxes.Shown().size(), 1); // the window tells it as before
}

// The writes are queued and the window closed before any answer. The three entries still arrive,
// all Confirmed, after the window is gone.
void TestPanelJournal::closingTheWindowLosesNothing()
{
    Open();
    ReadAll();
    TypeAndWrite();
    FForm->close(); // before any answer came
    QVERIFY(WaitUntilIdle());
    // A null pointer shows the close deleted the window rather than hiding it.
    QVERIFY(!FForm);
    QCOMPARE(Entries().size(), std::size_t(3));
    for (const TJournalEntry& entry : Entries())
        QCOMPARE(entry.Outcome, TJournalOutcome::Confirmed);
}

// Disconnecting and connecting again drops what was read. The writes that follow have no Before,
// no DeviceId and no Serial.
void TestPanelJournal::readsOfAnEarlierConnectionAreNotBefore()
{
    Open();
    ReadAll();
    // Another instrument may be on the line after a reconnect: nothing read before it counts.
    FForm->acDisconnect->trigger();
    FForm->acConnect->trigger();
    TypeAndWrite();
    QVERIFY(WaitUntilIdle());
    const std::vector<TJournalEntry> made = Entries();
    QCOMPARE(made.size(), std::size_t(3));
    for (const TJournalEntry& entry : made) {
        QVERIFY(!entry.Before);
        QVERIFY(!entry.Serial && !entry.DeviceId);
    }
}

// Swaps the oven fixture for the autosampler's in the same order as init and cleanup: the journal
// is built after the fixture, so it follows the new settings folder. The caller checks the
// connection.
QPointer<TK7290Frm> TestPanelJournal::OpenAutosampler()
{
    FJournal.reset();
    F.reset(); // one data module and one message recorder at a time
    F = std::make_unique<TPanelFixture>("K7290", usOrvan);
    FJournal = std::make_unique<TServiceJournal>();
    QPointer<TK7290Frm> form = new TK7290Frm;
    form->show();
    form->acConnect->trigger();
    form->GetStatusTimer->stop();
    return form;
}

// The simulator holds X 10981 (0x2AE5) and Y 458 (0x01CA) before the dialog opens and reads them.
// Only X is retyped, yet pressing Write sends both. Y goes back unchanged and X as typed, each
// with the value read as Before.
void TestPanelJournal::teachDialogWrites()
{
    QPointer<TK7290Frm> form = OpenAutosampler();
    QVERIFY(form && APPDataModule->ComPort1->Connected());
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    bank.Set("u16_VPos_PosX", 10981);
    bank.Set("u16_VPos_PosY", 458);
    form->OpenTeachDialog(QStringLiteral("Needle Service Station"), ptNeedleService, true);
    // OpenTeachDialog leaves the open dialog in SetPosDlg; a QPointer turns null if it is deleted.
    QPointer<TSetPosDlg> dialog = SetPosDlg;
    QVERIFY(dialog);
    QVERIFY(WaitUntilIdle());
    // The dialog's text for X as read; the journal's shown Before must be this text plus " mm".
    const QString before = dialog->EPosX->Text();
    dialog->EPosX->SetText(TeachShown(TTeachEdit::PosX, 12000));
    dialog->btnWriteClick();
    dialog->close(); // before the answers came: the entries are made all the same
    QVERIFY(WaitUntilIdle());
    // Reads X back from the simulator as four upper-case hex digits, the form of the journal's
    // Digits.
    const QString written =
        QStringLiteral("%1").arg(bank.Get("u16_VPos_PosX"), 4, 16, QLatin1Char('0')).toUpper();
    // The written value must differ from what was read, or the Before/Written comparison would
    // prove nothing.
    QVERIFY(written != QLatin1String("2AE5"));
    const std::vector<TJournalEntry> made = Entries();
    QCOMPARE(made.size(), std::size_t(2));
    // Newest first: Y went back as read, X as typed; both with what the dialog read before.
    QCOMPARE(made[0].Register, QStringLiteral("u16_VPos_PosY"));
    QCOMPARE(made[0].Before->Digits, QStringLiteral("01CA"));
    QCOMPARE(made[0].Written.Digits, QStringLiteral("01CA"));
    QCOMPARE(made[1].Register, QStringLiteral("u16_VPos_PosX"));
    QCOMPARE(made[1].Caption, QStringLiteral("Position (X-Axis)"));
    QCOMPARE(made[1].Before->Digits, QStringLiteral("2AE5"));
    QCOMPARE(made[1].Before->Shown, before + QStringLiteral(" mm"));
    QCOMPARE(made[1].Written.Digits, written);
    for (const TJournalEntry& entry : made) {
        QCOMPARE(entry.Kind, TJournalKind::Write);
        QCOMPARE(entry.Outcome, TJournalOutcome::Confirmed);
        QCOMPARE(entry.User, QStringLiteral("Protected Access"));
    }
    delete form.data();
}

// A two-line script is written into the settings folder, loaded and run to its Finished signal. It
// must leave exactly one ScriptRun entry, which names the file without its folder.
void TestPanelJournal::scriptRunIsOneEntry()
{
    QPointer<TK7290Frm> form = OpenAutosampler();
    QVERIFY(form && APPDataModule->ComPort1->Connected());
    auto* page = form->findChild<TK7290ScriptPage*>();
    QVERIFY(page);
    const QString path = F->Config.filePath("valves.isf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("MOVE VS 1\nMOVE VS 0\n");
    file.close();
    QVERIFY(page->LoadScript(path));
    // The spy is connected before the run starts, so a quick Finished is not missed.
    QSignalSpy finished(page->Engine, &TScriptEngine::Finished);
    // Waits until the run action becomes enabled after the load.
    QTRY_VERIFY(page->acRunScript->isEnabled());
    page->acRunScript->trigger();
    QVERIFY(finished.wait(20000));
    QVERIFY(WaitUntilIdle());
    const std::vector<TJournalEntry> made = Entries();
    QCOMPARE(made.size(), std::size_t(1));
    QCOMPARE(made[0].Kind, TJournalKind::ScriptRun);
    QCOMPARE(made[0].Script, (TJournalScriptRun{"valves.isf", 2, 1, TScriptRunEnd::Completed, {}}));
    QCOMPARE(made[0].User, QStringLiteral("Protected Access"));
    delete form.data();
}

QTEST_MAIN(TestPanelJournal)
#include "tst_PanelJournal.moc"
