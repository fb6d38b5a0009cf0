// "Searching Instrument" offscreen, over pseudo-terminals: one silent, one with a pump, one with an
// autosampler; and the pump panel's "Search..." through to a connect on the port found.
#include "panels/InstrumentSearchDlg.h"

#include "panels/K2040Frm.h"
#include "widgets/HtmlStatusBar.h"
#include "widgets/LabeledEdit.h"

#include "PanelFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

class TestInstrumentSearchDlg : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // init and cleanup run around each test function, so each one starts with a new fixture and
    // with no dialog or panel left over.
    void init();
    void cleanup();
    void layoutAndCaptions();
    void searchShowsOneLinePerPort_data();
    void searchShowsOneLinePerPort();
    void abortButton();
    void longPortNamesShowWhole();
    void closeDuringASearchWaitsForThePort();
    void searchFromThePumpPanel();

private:
    // Silent line, the fixture's pump, an autosampler.
    QStringList ThreePorts();
    QStringList Lines(const TInstrumentSearchDlg& dialog) const;

    std::unique_ptr<TPanelFixture> F;
    // Simulators that ThreePorts adds, owned here until cleanup.
    std::vector<std::unique_ptr<TSimulatedInstrument>> FOthers;
    // A QPointer, so it turns null once a dialog deletes itself on close.
    QPointer<TInstrumentSearchDlg> FDialog;
};

void TestInstrumentSearchDlg::init()
{
    F = std::make_unique<TPanelFixture>("K2040", usCustomer);
}

void TestInstrumentSearchDlg::cleanup()
{
    // Deleting through a QPointer that has gone null deletes nothing, so this works whether or not
    // the dialog freed itself. The dialog and panel go before the fixture and the simulators.
    delete FDialog.data();
    delete K2040Frm.data();
    F.reset();
    FOthers.clear();
}

QStringList TestInstrumentSearchDlg::ThreePorts()
{
    // Both extra simulators start before any port list is built. If one fails, the run ends with
    // the simulator's own error instead of a later time-out.
    for (const char* kind : {"K2040", "K7290"}) {
        auto sim = std::make_unique<TSimulatedInstrument>(kind);
        if (!sim->Start())
            qFatal("cannot start the simulator: %s", qPrintable(sim->ErrorString()));
        FOthers.push_back(std::move(sim));
    }
    // The first simulator is made silent, so its port times out in every search.
    FOthers[0]->Faults.Silent = true;
    return {FOthers[0]->PortName(), F->Sim->PortName(), FOthers[1]->PortName()};
}

QStringList TestInstrumentSearchDlg::Lines(const TInstrumentSearchDlg& dialog) const
{
    QStringList lines;
    for (int i = 0; i < dialog.lbPorts->count(); ++i)
        lines << dialog.lbPorts->item(i)->text();
    return lines;
}

void TestInstrumentSearchDlg::layoutAndCaptions()
{
    FDialog = new TInstrumentSearchDlg;
    // Constructing the dialog sets the global InstrumentSearchDlg pointer, which
    // searchFromThePumpPanel reads to reach the dialog that the panel opens.
    QCOMPARE(InstrumentSearchDlg.data(), FDialog.data());
    QCOMPARE(FDialog->windowTitle(), QStringLiteral("Searching Instrument"));
    QCOMPARE(FDialog->size(), QSize(259, 295));
    // The designed size is the least; the dialog can be made larger.
    QCOMPARE(FDialog->minimumSize(), QSize(259, 295));
    QVERIFY(FDialog->maximumWidth() > 259 && FDialog->maximumHeight() > 295);
    QVERIFY(FDialog->isSizeGripEnabled());
    QCOMPARE(FDialog->SearchGroup->title(), QStringLiteral("Search"));
    QVERIFY(FDialog->SearchGroup->font().bold());
    QCOMPARE(FDialog->btnSearch->text(), QStringLiteral("Search"));
    QCOMPARE(FDialog->btnAbort->text(), QStringLiteral("Abort"));
    QCOMPARE(FDialog->btnClose->text(), QStringLiteral("Close"));
    QVERIFY(FDialog->btnSearch->isEnabled());
    QVERIFY(!FDialog->btnAbort->isEnabled());
    // Search is green (0x008000) and Abort dark red (0x800000) while enabled. A disabled Abort
    // uses a different text colour.
    QCOMPARE(FDialog->btnSearch->palette().color(QPalette::Active, QPalette::ButtonText),
             QColor(0x00, 0x80, 0x00));
    QCOMPARE(FDialog->btnAbort->palette().color(QPalette::Active, QPalette::ButtonText),
             QColor(0x80, 0x00, 0x00));
    QVERIFY(FDialog->btnAbort->palette().color(QPalette::Disabled, QPalette::ButtonText) !=
            QColor(0x80, 0x00, 0x00));
    QVERIFY(FDialog->btnSearch->font().bold() && !FDialog->lbPorts->font().bold());
    QCOMPARE(FDialog->lbPorts->objectName(), QStringLiteral("lbPorts"));
    QCOMPARE(FDialog->DeviceClass, dcK2040);
    // Between searches the answers are the panel's.
    QVERIFY(!APPDataModule->OnRxItem);
}

void TestInstrumentSearchDlg::searchShowsOneLinePerPort_data()
{
    QTest::addColumn<int>("deviceClass");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<int>("found");
    QTest::newRow("pump") << int(dcK2040) << QStringList{"No Device Found!", "K2040/2045 FOUND!"} << 1;
    QTest::newRow("autosampler") << int(dcK7290)
                                 << QStringList{"No Device Found!", "not K7290/7260!", "K7290 FOUND!"} << 2;
}

void TestInstrumentSearchDlg::searchShowsOneLinePerPort()
{
    QFETCH(int, deviceClass);
    QFETCH(QStringList, results);
    QFETCH(int, found);
    const QStringList ports = ThreePorts();
    FDialog = new TInstrumentSearchDlg;
    FDialog->DeviceClass = TDeviceClass(deviceClass);
    // ListPorts is replaced so the search tries exactly these three ports, in this order.
    FDialog->Search->ListPorts = [ports] { return ports; };
    FDialog->show();
    QSignalSpy finished(FDialog->Search, &TInstrumentSearch::Finished);
    FDialog->btnSearch->click();
    // The click starts the search and returns at once. Only the first port's line shows, with no
    // result yet, the wait cursor is on, and only Abort can be pressed.
    QVERIFY(!FDialog->btnSearch->isEnabled());
    QVERIFY(FDialog->btnAbort->isEnabled());
    QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    QCOMPARE(Lines(*FDialog), QStringList{ports[0] + " searching... "});
    QVERIFY(finished.wait(10000));

    // Each port tried gets one line with its result, and the search stops at the first match. For
    // the pump that is port 1, so the autosampler's port is never listed. For the autosampler, the
    // pump on port 1 answers as not K7290/7260.
    QStringList expected;
    for (int i = 0; i < results.size(); ++i)
        expected << ports[i] + " searching... " + results[i];
    QCOMPARE(Lines(*FDialog), expected);
    QVERIFY(FDialog->btnSearch->isEnabled());
    QVERIFY(!FDialog->btnAbort->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    // The port found is left set in ComPort1, but it is not connected.
    QCOMPARE(APPDataModule->ComPort1->Port(), ports[found]);
    QVERIFY(!APPDataModule->ComPort1->Connected());
}

void TestInstrumentSearchDlg::abortButton()
{
    const QStringList ports = ThreePorts();
    APPDataModule->ComPort1->SetPort(QStringLiteral("/dev/ttyUSB3")); // what the user had configured
    APPDataModule->ComPort1->SetBaudRate(19200);
    FDialog = new TInstrumentSearchDlg;
    FDialog->Search->ListPorts = [ports] { return ports; };
    FDialog->show();
    QSignalSpy finished(FDialog->Search, &TInstrumentSearch::Finished);
    FDialog->btnSearch->click();
    // The abort comes while the first port waits for its time-out. The pump then gets no request,
    // which shows that no further port was tried.
    FDialog->btnAbort->click(); // while the silent first port waits
    QVERIFY(finished.wait(5000));
    QCOMPARE(Lines(*FDialog), QStringList{ports[0] + " searching... No Device Found!"});
    QCOMPARE(F->Sim->RequestCount(), 0);
    // Nothing was found: the port setting is the user's again, not the last port tried.
    QCOMPARE(APPDataModule->ComPort1->Port(), QStringLiteral("/dev/ttyUSB3"));
    QCOMPARE(APPDataModule->ComPort1->BaudRate(), 19200);
    QVERIFY(FDialog->btnSearch->isEnabled() && !FDialog->btnAbort->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TestInstrumentSearchDlg::longPortNamesShowWhole()
{
    // A USB adapter's stable name, as udev makes it under /dev, leading to the simulated pump.
    QTemporaryDir dir(QStringLiteral("/tmp/dXXXXXX"));
    QVERIFY(QDir(dir.path()).mkpath("serial/by-id"));
    const QString port = dir.filePath("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    // The link gives the pump's port a long path like a stable adapter name, so the line written
    // for it is long.
    QVERIFY(QFile::link(F->Sim->PortName(), port));
    FDialog = new TInstrumentSearchDlg;
    FDialog->Search->ListPorts = [port] { return QStringList{port}; };
    FDialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(FDialog));
    QSignalSpy finished(FDialog->Search, &TInstrumentSearch::Finished);
    FDialog->btnSearch->click();
    QVERIFY(finished.wait(10000));
    QCOMPARE(Lines(*FDialog), QStringList{port + " searching... K2040/2045 FOUND!"});
    QCOMPARE(APPDataModule->ComPort1->Port(), port);

    // The whole line shows: the dialog grew, nothing scrolls sideways.
    QVERIFY(FDialog->width() > 259);
    QCOMPARE(FDialog->height(), 295);
    QTRY_VERIFY(FDialog->lbPorts->sizeHintForColumn(0) <= FDialog->lbPorts->viewport()->width());
    QTRY_COMPARE(FDialog->lbPorts->horizontalScrollBar()->maximum(), 0);
}

void TestInstrumentSearchDlg::closeDuringASearchWaitsForThePort()
{
    const QStringList ports = ThreePorts();
    FDialog = new TInstrumentSearchDlg;
    FDialog->Search->ListPorts = [ports] { return ports; };
    FDialog->show();
    QSignalSpy finishedDialog(FDialog.data(), &QDialog::finished);
    FDialog->btnSearch->click();
    FDialog->btnClose->click();
    // Close during a search does not close at once. The dialog stays until the silent port's try
    // ends, then finishes as Accepted.
    QVERIFY(FDialog->isVisible()); // the silent port is still being tried
    QCOMPARE(finishedDialog.size(), 0);
    QVERIFY(finishedDialog.wait(5000));
    QCOMPARE(finishedDialog.first().first().toInt(), int(QDialog::Accepted));
    QVERIFY(!FDialog->isVisible());
    QCOMPARE(Lines(*FDialog), QStringList{ports[0] + " searching... No Device Found!"});
    // No request reached the pump, so the search ended after the silent port.
    QCOMPARE(F->Sim->RequestCount(), 0);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!APPDataModule->ComPort1->Connected());
}

void TestInstrumentSearchDlg::searchFromThePumpPanel()
{
    const QStringList ports = ThreePorts();
    // A port that is not the pump's, so the check after closing shows that the search wrote the
    // port it found.
    APPDataModule->ComPort1->SetPort(QStringLiteral("/dev/orvan-not-the-pump"));
    auto* panel = new TK2040Frm;
    panel->show();
    // QTRY_ is used because the action's enabled state is set through events after show.
    QTRY_VERIFY(panel->acSearchDevice->isEnabled());
    panel->acSearchDevice->trigger();
    FDialog = InstrumentSearchDlg.data();
    QVERIFY(FDialog);
    QVERIFY(FDialog->isVisible() && FDialog->isModal());
    QCOMPARE(FDialog->parentWidget(), panel);
    QCOMPARE(FDialog->DeviceClass, dcK2040);
    FDialog->Search->ListPorts = [ports] { return ports; };
    QSignalSpy finished(FDialog->Search, &TInstrumentSearch::Finished);
    FDialog->btnSearch->click();
    QVERIFY(finished.wait(10000));
    // The identity reads and their answers went through the panel's log; the answers went to the search,
    // not to the panel's fields.
    QCOMPARE(panel->ComLog->Count(), 4);
    QCOMPARE(panel->ComLog->Row(0).Field, QStringLiteral("ManufacturerDeviceID"));
    QCOMPARE(panel->ComLog->Row(1).Kind, TComLogKind::Timeout);
    QCOMPARE(panel->ComLog->Row(3).Kind, TComLogKind::Rx);
    QCOMPARE(panel->EDeviceID->Text(), QStringLiteral("????????"));

    FDialog->btnClose->click();
    // The dialog deletes itself on close, which turns the QPointer null.
    QTRY_VERIFY(!FDialog); // freed on close
    QVERIFY(panel->StatusBar->isVisible());
    QCOMPARE(panel->StatusBar->PanelText(1), QStringLiteral("<b>CLOSED</b>"));
    // The status bar shows CLOSED, and ComPort1 now holds the pump's port.
    QCOMPARE(APPDataModule->ComPort1->Port(), F->Sim->PortName());

    // Connect on the port found: answers reach the panel again.
    QTRY_VERIFY(panel->acConnect->isEnabled());
    panel->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
    QTRY_VERIFY(panel->acReadInfo->isEnabled());
    panel->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(panel->EDeviceID->Text(), QStringLiteral("K2040"));
    // Read Info adds 16 rows to the four from the search, and this time the answer reaches
    // EDeviceID.
    QCOMPARE(panel->ComLog->Count(), 4 + 16);
}

QTEST_MAIN(TestInstrumentSearchDlg)
#include "tst_InstrumentSearchDlg.moc"
