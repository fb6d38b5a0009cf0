// The pump's "Print Protocol...": the identity read into the record, then the report window for the pump,
// over a pseudo-terminal with the simulated pump.
#include "panels/K2040Frm.h"
#include "reports/PrintPreviewFrm.h"
#include "reports/RecordingCanvas.h"

#include "PanelFixture.h"

#include <QAction>

class TestPumpProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void printOpensTheProtocolWithTheIdentity();
    void printNeedsTheLine();
    void closingWhileCollectingOpensNothing();
    void failedReadsAreNamedToThePreview_data();
    void failedReadsAreNamedToThePreview();
    void collectionCutOffByTheLineSaysSo();

private:
    void Connect();

    std::unique_ptr<TPanelFixture> F;
    QPointer<TK2040Frm> FForm;
};

void TestPumpProtocol::init()
{
    F = std::make_unique<TPanelFixture>("K2040", usCustomer);
    Common_Data_DeviceData = TCommon_Data_DeviceData();
    FForm = new TK2040Frm;
    FForm->show();
}

void TestPumpProtocol::cleanup()
{
    delete PrintPreviewFrm;
    delete FForm.data();
    F.reset();
    Common_Data_DeviceData = TCommon_Data_DeviceData();
}

void TestPumpProtocol::Connect()
{
    QTRY_VERIFY(FForm->acConnect->isEnabled());
    FForm->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
}

void TestPumpProtocol::printOpensTheProtocolWithTheIdentity()
{
    Connect();
    QTRY_VERIFY(FForm->acPrint->isEnabled());
    FForm->acPrint->trigger();
    QCOMPARE(PrintPreviewFrm, nullptr); // not before the identity has been read
    QTRY_VERIFY(PrintPreviewFrm);
    TPrintPreviewFrm* window = PrintPreviewFrm;
    QCOMPARE(window->parentWidget(), FForm.data());
    QVERIFY(window->isVisible() && window->isModal());
    QCOMPARE(window->ActiveInstrument, aiK2040);

    // The record holds what the pump said: the five texts, the version and both bit sets.
    QCOMPARE(Common_Data_DeviceData.ManufacturerDeviceID, QStringLiteral("K2040"));
    QCOMPARE(Common_Data_DeviceData.Serial, QStringLiteral("SIM02040"));
    QVERIFY(!Common_Data_DeviceData.Version.isEmpty());
    std::array<bool, 10> pumpOnly{};
    pumpOnly[0] = true;
    QCOMPARE(Common_Data_DeviceData.DeviceClass, pumpOnly);
    QVERIFY(Common_Data_DeviceData.Options[2]); // the simulated pump has its vacuum degasser

    // The page: identity printed, "Pump" the one device class checked (black; unchecked ones are silver).
    TReportPage page = window->Page();
    TRecordingCanvas canvas;
    page.GeneratePages(canvas);
    QCOMPARE(canvas.TextOps(QStringLiteral("K2040")).size(), 2); // device ID and OEM device ID
    QCOMPARE(canvas.TextOps(QStringLiteral("SIM02040")).size(), 1);
    const QList<TDrawOp> pump = canvas.TextOps(QStringLiteral("Pump"));
    QCOMPARE(pump.size(), 1);
    QCOMPARE(pump.first().Font.Color, QColor(Qt::black));
    for (const char* other : {"Autosampler", "Detector", "Column Oven"})
        QCOMPARE(canvas.TextOps(QLatin1String(other)).first().Font.Color, QColor(192, 192, 192));
    // The pump's protocol has no option items.
    QVERIFY(canvas.TextOps(QStringLiteral("Derivatisation")).isEmpty());
    QVERIFY(canvas.TextOps(QStringLiteral("Online Scan")).isEmpty());

    window->reject();
    QTRY_VERIFY(!PrintPreviewFrm);
}

void TestPumpProtocol::printNeedsTheLine()
{
    QTRY_VERIFY(FForm->acConnect->isEnabled());
    QVERIFY(!FForm->acPrint->isEnabled());
    FForm->acPrintExecute();
    QTest::qWait(100);
    QCOMPARE(PrintPreviewFrm, nullptr);
    QCOMPARE(FForm->ComLog->Count(), 0);
}

void TestPumpProtocol::closingWhileCollectingOpensNothing()
{
    Connect();
    F->Sim->Faults.DelayMs = 100;
    QTRY_VERIFY(FForm->acPrint->isEnabled());
    FForm->acPrint->trigger();
    FForm->close();
    QTRY_VERIFY(!FForm);
    APPDataModule->ComPort1->Close(); // what the main window does when a panel closes
    QTest::qWait(300);
    QCOMPARE(PrintPreviewFrm, nullptr);
}

void TestPumpProtocol::failedReadsAreNamedToThePreview_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("time-out") << "drop";
    QTest::newRow("exception answer") << "refuse";
}

void TestPumpProtocol::failedReadsAreNamedToThePreview()
{
    QFETCH(QString, fault);
    Connect();
    // What an earlier reading left in the record.
    Common_Data_DeviceData.Serial = QStringLiteral("OLD00001");
    Common_Data_DeviceData.Options[1] = true;
    const QStringList failing = {"Serial", "Options"};
    if (fault == "drop")
        F->Sim->Faults.DropReads = failing;
    else
        F->Sim->Faults.RefuseReads = failing;
    QTRY_VERIFY(FForm->acPrint->isEnabled());
    FForm->acPrint->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(PrintPreviewFrm, 5000);
    // The preview is told what was not read, so it asks before printing it.
    QCOMPARE(PrintPreviewFrm->FailedRegisters, failing);
    // Nothing that did not come was put into the record: the old serial and option bits stay, the rest is
    // the pump's.
    QCOMPARE(Common_Data_DeviceData.Serial, QStringLiteral("OLD00001"));
    QVERIFY(Common_Data_DeviceData.Options[1] && !Common_Data_DeviceData.Options[2]);
    QCOMPARE(Common_Data_DeviceData.ManufacturerDeviceID, QStringLiteral("K2040"));
    QVERIFY(Common_Data_DeviceData.DeviceClass[0]);
    PrintPreviewFrm->reject();
    QTRY_VERIFY(!PrintPreviewFrm);

    // Read well the next time: nothing to ask about.
    F->Sim->Faults = {};
    FForm->acPrint->trigger();
    QTRY_VERIFY(PrintPreviewFrm);
    QVERIFY(PrintPreviewFrm->FailedRegisters.isEmpty());
    QCOMPARE(Common_Data_DeviceData.Serial, QStringLiteral("SIM02040"));
    QVERIFY(Common_Data_DeviceData.Options[2]);
}

void TestPumpProtocol::collectionCutOffByTheLineSaysSo()
{
    Connect();
    Common_Data_DeviceData.Serial = QStringLiteral("OLD00001");
    QTRY_VERIFY(FForm->acPrint->isEnabled());
    F->Boxes.Clear();
    FForm->acPrint->trigger();
    FForm->acDisconnect->trigger();
    QTest::qWait(300);
    QCOMPARE(PrintPreviewFrm, nullptr);
    QCOMPARE(Common_Data_DeviceData.Serial, QStringLiteral("OLD00001"));
    QVERIFY(!F->Boxes.Shown().isEmpty());
    for (const TShownMessage& box : F->Boxes.Shown())
        QCOMPARE(box.Kind, TMessageKind::Notice);
    // The line's own notice of the same close comes first, in the same message.
    QVERIFY2(F->Boxes.LastText().endsWith(QStringLiteral(
                 "The protocol was not opened: the line closed before the pump's identity was read.")),
             qPrintable(F->Boxes.LastText()));
    // Nothing is printed later, when the line comes back.
    FForm->acConnect->trigger();
    QTest::qWait(300);
    QCOMPARE(PrintPreviewFrm, nullptr);
}

QTEST_MAIN(TestPumpProtocol)
#include "tst_PumpProtocol.moc"
