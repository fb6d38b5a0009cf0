// A customer's session reproduced from the log they saved: the oven panel against the simulator, saved with
// "Save Log...", then the same steps against `orvan-sim --replay`'s instrument: the same frames in the same
// order, and the panel shows the same values after every step.
#include "panels/K3370Frm.h"

#include "comm/ComLogCsvReader.h"
#include "sim/LogReplay.h"
#include "widgets/LabeledEdit.h"
#include "widgets/TriStateCheckBox.h"

#include "PanelFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QSignalSpy>

class TestPanelReplay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void panelShowsTheRecordedValues();

private:
    // The steps of the customer's session; `sim` makes the instrument misbehave where it did, and is null
    // when the replay plays it. Returns what the panel showed after each step.
    QList<QStringList> RunSession(TSimulatedInstrument* sim);
    QStringList Shown() const;
    QStringList Frames() const;

    std::unique_ptr<TPanelFixture> F;
    QPointer<TK3370Frm> FForm;
    QTemporaryDir FDir;
};

void TestPanelReplay::init()
{
    F = std::make_unique<TPanelFixture>("K3370", usOrvan);
}

void TestPanelReplay::cleanup()
{
    delete FForm.data();
    F.reset();
}

QStringList TestPanelReplay::Shown() const
{
    QStringList shown{FForm->EDeviceID->Text(),  FForm->EManufacturerID->Text(),
                      FForm->EOEMID->Text(),     FForm->ESerial->Text(),
                      FForm->lblVersion->text(), FForm->ESensorThreshold->Text(),
                      FForm->ECalibRes->Text(),  FForm->cbSensorEnabled->isChecked() ? "on" : "off"};
    for (const TTriStateCheckBox* box : FForm->cbDC)
        shown << QString::number(box->checkState());
    for (const TTriStateCheckBox* box : FForm->cbOption)
        shown << QString::number(box->checkState());
    return shown;
}

QStringList TestPanelReplay::Frames() const
{
    QStringList frames;
    for (const TComLogRow& row : FForm->ComLog->Rows())
        frames << QString("%1 %2 %3").arg(int(row.Kind)).arg(row.Frame, row.Field);
    return frames;
}

QList<QStringList> TestPanelReplay::RunSession(TSimulatedInstrument* sim)
{
    QList<QStringList> shown;
    FForm = new TK3370Frm;
    FForm->show();
    FForm->acConnect->trigger();
    if (!APPDataModule->ComPort1->Connected())
        return {};
    const auto step = [&] {
        if (!WaitUntilIdle())
            qWarning("the queue did not run empty");
        shown << Shown();
    };
    FForm->acReadInfo->trigger();
    step();
    FForm->acReadParams->trigger();
    step();
    FForm->ESensorThreshold->SetText("250");
    FForm->acWriteParams->trigger();
    FForm->acReadParams->trigger();
    step();
    if (sim)
        sim->Faults.Silent = true;
    FForm->SendRxCOMItem("Version");
    step();
    if (sim) {
        sim->Faults.Silent = false;
        sim->Faults.LateEveryNth = 1;
        sim->Faults.LateMs = 600; // in the middle of the quiet time after the time-out
    }
    FForm->SendRxCOMItem("Serial");
    step();
    if (!QTest::qWaitFor([&] { return FForm->ComLog->Rows().last().Kind == TComLogKind::Unmatched; }, 3000))
        qWarning("the late answer was not logged");
    if (sim) {
        sim->Faults.LateEveryNth = 0;
        sim->Simulator().Bank().Set("u16_GasSensorAlarmThresholdPPM", 321);
        sim->Simulator().Bank().Set("u16_GasSensorAlarmEnabled", 0);
    }
    FForm->acReadParams->trigger();
    step();
    FForm->acReadInfo->trigger();
    step();
    return shown;
}

void TestPanelReplay::panelShowsTheRecordedValues()
{
    const QList<QStringList> recorded = RunSession(F->Sim.get());
    QCOMPARE(recorded.size(), 7);
    const QStringList recordedFrames = Frames();
    // The steps show what they were made for.
    QCOMPARE(recorded[0][0], QStringLiteral("K3370"));
    QCOMPARE(recorded[2][5], QStringLiteral("250"));
    QCOMPARE(recorded[3][4], QLocale().toString(1.23, 'f', 2)); // the version read that timed out kept it
    QCOMPARE(recorded[5][5], QStringLiteral("321"));
    QCOMPARE(recorded[5][7], QStringLiteral("off"));

    // "Save Log...", as the technician saves it.
    const QString path = FDir.filePath("customer.csv");
    FForm->acSaveLog->trigger();
    auto* dialog = FForm->findChild<QFileDialog*>();
    QVERIFY(dialog);
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();
    QVERIFY(QFile::exists(path));
    delete FForm.data();
    APPDataModule->ComPort1->Close();
    F->Sim.reset();

    QString error;
    const std::optional<QList<TComLogRow>> rows = LoadComLogCsv(path, &error);
    QVERIFY2(rows, qPrintable(error));
    TLogReplay replay(RecordingFromLog(*rows), TReplayTiming::AtOnce);
    QSignalSpy missing(&replay, &TLogReplay::NotInRecording);
    QVERIFY2(replay.Start(), qPrintable(replay.ErrorString()));
    APPDataModule->ComPort1->SetPort(replay.PortName());

    const QList<QStringList> replayed = RunSession(nullptr);
    QCOMPARE(replayed.size(), recorded.size());
    for (int index = 0; index < recorded.size(); ++index)
        QCOMPARE(replayed[index], recorded[index]);
    QCOMPARE(Frames(), recordedFrames);
    QVERIFY(missing.isEmpty());
    QCOMPARE(replay.Summary().AnswersUnused, 0);
}

QTEST_MAIN(TestPanelReplay)
#include "tst_PanelReplay.moc"
