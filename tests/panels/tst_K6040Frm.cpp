// The detector panel against the simulated detector on a pseudo-terminal, through the real engine.
#include "panels/K6040Frm.h"

#include "comm/ComDataPacket.h"
#include "comm/ComPort.h"
#include "comm/RegisterTransaction.h"
#include "modbus/DeviceData.h"
#include "panels/core/K6040Values.h"
#include "reports/PreviewDialogs.h"
#include "reports/PrintPreviewFrm.h"
#include "util/StrUtils.h"
#include "widgets/FieldStates.h"
#include "widgets/HtmlStatusBar.h"
#include "widgets/LabeledEdit.h"
#include "widgets/LineChart.h"
#include "widgets/TitleStrip.h"
#include "widgets/TriStateCheckBox.h"

#include "PanelFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

// Collects tab captions in tab order; with visibleOnly set, tabs hidden through setTabVisible are
// skipped, so a caller can tell a hidden tab from one that was taken out of the widget altogether.
QStringList TabTexts(const QTabWidget* tabs, bool visibleOnly = false)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i) {
        if (!visibleOnly || tabs->isTabVisible(i))
            texts << tabs->tabText(i);
    }
    return texts;
}

// The report window's save dialog, answered with a file of the test's.
class TSaveTo : public TPreviewDialogs
{
public:
    // Holds the path every save request is answered with; the report window takes ownership of the
    // object through SetDialogs, and the test keeps a plain pointer to read Proposed and Errors
    // afterwards.
    explicit TSaveTo(QString path) : FPath(std::move(path)) {}
    // Records the name the report window proposes, so the print test can check it, and returns the
    // fixed path without showing any dialog.
    QString SavePdfFileName(QWidget*, const QString& proposedName) override
    {
        Proposed = proposedName;
        return FPath;
    }
    // Error texts are kept instead of shown; an empty list after saving means the report window
    // reported no failure.
    void ShowError(QWidget*, const QString&, const QString& message) override { Errors << message; }
    QString Proposed;
    QStringList Errors;

private:
    QString FPath;
};

// Each word of a PDF with its box in 0.1 mm, from poppler's pdftotext.
QList<std::tuple<QString, double, double, double>> PdfWords(const QString& pdf)
{
    // Runs pdftotext with -bbox and "-" as output, so the word listing comes on standard output;
    // waits at most 30 s. If the program cannot start, the output is empty and so is the returned
    // list, and the caller's search for a word fails.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    // Captures xMin, yMin, xMax and the word text; yMax is matched but not captured, since only
    // the top edge is compared.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re"));
    QList<std::tuple<QString, double, double, double>> words;
    for (auto it = word.globalMatch(QString::fromUtf8(process.readAllStandardOutput())); it.hasNext();) {
        const auto match = it.next();
        // pdftotext reports points of 1/72 inch, and an inch is 254 tenths of a millimetre, so 72
        // pt becomes 254 in the units of the expected table.
        const double scale = 254.0 / 72.0;
        // The tuple is (text, left edge, right edge, top edge), the order the PDF check reads with
        // get<1>, get<2> and get<3>.
        words.append({match.captured(4), match.captured(1).toDouble() * scale,
                      match.captured(3).toDouble() * scale, match.captured(2).toDouble() * scale});
    }
    return words;
}

// What a control shows, whatever its kind: the text of an edit or a label, a box's state, a chart's points.
QString Shown(const QWidget* control)
{
    if (const auto* edit = qobject_cast<const TLabeledEdit*>(control))
        return edit->Text();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    // The state goes out as its Qt::CheckState number (0 unchecked, 1 partially, 2 checked), so a
    // tri-state change shows in the comparison.
    if (const auto* box = qobject_cast<const QCheckBox*>(control))
        return QString::number(int(box->checkState()));
    // A chart is compared by point count per series, joined with commas, e.g. "1,0" for one point
    // in series 0 and none in series 1; the values themselves are not part of it.
    if (const auto* chart = qobject_cast<const TLineChart*>(control)) {
        QStringList points;
        for (int series = 0; series < chart->SeriesCount(); ++series)
            points << QString::number(chart->Points(series).size());
        return points.join(',');
    }
    // Any other widget yields an empty string, so a before-and-after comparison of it always
    // matches.
    return {};
}

// Where a control shows its mark and its description.
QWidget* ValueOf(QWidget* control)
{
    // On a labeled edit the mark, tooltip and accessible description sit on its inner line edit;
    // labels, boxes and charts carry them themselves.
    if (auto* edit = qobject_cast<TLabeledEdit*>(control))
        return edit->Edit();
    return control;
}

// A scan as if one had been read before: every reference value 0x200 + k, every signal value 0x100 + k.
TK6040_Scan EarlierScan()
{
    // Each position gets its own value (reference 0x200 + k, signal 0x100 + k, as 8 hex digits),
    // so a failed scan that overwrote even a single entry makes the comparison with a fresh
    // EarlierScan() fail.
    TK6040_Scan scan;
    for (int k = 0; k < K6040::ScanValues; ++k) {
        scan.RefData << Dec2Hex(0x200 + k, 8);
        scan.SignalData << Dec2Hex(0x100 + k, 8);
    }
    return scan;
}

TK6040_Params EarlierParams()
{
    TK6040_Params params;
    params.u16_DAC_Offset_Zero_1 = "7000";
    params.u16_DAC_Offset_Zero_2 = "7001";
    params.u16_DAC_Offset_Span_1 = "21000";
    params.u16_DAC_Offset_Span_2 = "21001";
    params.u16_Integration_Time = "12.0";
    params.u16_FilterWL = "400";
    params.u32_Runtime_D2 = "2.0";
    params.u32_Ignitions_D2 = "17";
    params.u32_Energy_D2 = "90";
    params.Raw.u16_Integration_Time = "0078";
    params.Raw.u32_Runtime_D2 = "00001C20";
    return params;
}

} // namespace

// Qt runs init before and cleanup after every slot and every data row, so each row gets a fresh
// fixture, simulator and panel.
class TestK6040Frm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void layoutAndCaptions();
    void editsAndLabels_data();
    void editsAndLabels();
    void registerActions_data();
    void registerActions();
    void writes_data();
    void writes();
    void typingErrorsSendNothing_data();
    void typingErrorsSendNothing();
    void decoders();
    void decodersOfAnswersByHand_data();
    void decodersOfAnswersByHand();
    void resetD2AsksFirst_data();
    void resetD2AsksFirst();
    void userLevels_data();
    void userLevels();
    void identityReadFillsTheWindowOnly();
    void wholeScanThroughThePanel();
    void closingDuringTheScan();
    void streamOnItsOwnPortAndStopGivesTheLineBack();
    void streamPacketsThatAreNotNumbers();
    void closingDuringTheStream();
    void printProtocolCollectsAndOpensTheReport();
    void failedReadChangesNothingAndMarks_data();
    void failedReadChangesNothingAndMarks();
    void readThenWriteSendsTheDigitsRead_data();
    void readThenWriteSendsTheDigitsRead();
    void refusedWriteIsTold_data();
    void refusedWriteIsTold();
    void protocolOfASilentOrRefusingDetector_data();
    void protocolOfASilentOrRefusingDetector();
    void scanFailsHonestly_data();
    void scanFailsHonestly();
    void losingTheLineEndsEveryWait_data();
    void losingTheLineEndsEveryWait();

private:
    void Open(TUserState level = usOrvan, bool connect = true);
    QStringList Requests() const;
    void WaitForRequests(qsizetype count);

    // The fixture owns the simulated detector on its pseudo-terminal and the recorder of message
    // boxes; it is rebuilt for every row.
    std::unique_ptr<TPanelFixture> F;
    // A QPointer, so it reads null once the panel has deleted itself after close, which the
    // closing tests wait for.
    QPointer<TK6040Frm> FForm;
    // Records every request line the simulator receives; it is tied to the simulator object, so it
    // must be replaced whenever the simulator is.
    std::unique_ptr<QSignalSpy> FRequests;
};

void TestK6040Frm::init()
{
    F = std::make_unique<TPanelFixture>("K6040", usOrvan);
    // The spy attaches to the simulator the fixture has just made; it sees requests from any port
    // that talks to it, the data module's or the stream's.
    FRequests = std::make_unique<QSignalSpy>(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
}

void TestK6040Frm::cleanup()
{
    // Deleting through data() does nothing when the panel already closed itself and the pointer is
    // null.
    delete FForm.data();
    // The spy goes before the fixture because it is connected to the fixture's simulator.
    FRequests.reset();
    F.reset();
    // Several rows set a German or other default locale; resetting it keeps the next test parsing
    // and formatting in the C locale.
    QLocale::setDefault(QLocale::c());
}

void TestK6040Frm::Open(TUserState level, bool connect)
{
    // The level is set before the panel exists, so the panel is built with it rather than reacting
    // to a change.
    F->Module->SetUserState(level);
    FForm = new TK6040Frm;
    FForm->show();
    if (connect) {
        // Connect opens the data module's port at once, as the check right after it requires.
        FForm->acConnect->trigger();
        QVERIFY(APPDataModule->ComPort1->Connected());
    }
    // The panel enables its actions some time after connecting, so this polls; with connect false
    // the condition holds immediately.
    QTRY_VERIFY(!connect || FForm->acReadInfo->isEnabled());
}

QStringList TestK6040Frm::Requests() const
{
    QStringList lines;
    for (const QList<QVariant>& request : *FRequests)
        lines << QString::fromLatin1(request.at(0).toByteArray());
    // Each spy entry holds the received request bytes as its first argument; Latin-1 keeps the
    // ASCII frames character for character.
    return lines;
}

void TestK6040Frm::WaitForRequests(qsizetype count)
{
    // Polls for up to 10 s until at least count lines arrived, then requires WaitUntilIdle to
    // succeed, so the checks that follow see the panel after the answers were handled.
    QTRY_VERIFY_WITH_TIMEOUT(FRequests->size() >= count, 10000);
    QVERIFY(WaitUntilIdle());
}

void TestK6040Frm::layoutAndCaptions()
{
    // Opened without connecting, so the first checks see the panel as it is before any port opens.
    Open(usOrvan, false);
    QCOMPARE(FForm->objectName(), QStringLiteral("K6040Frm"));
    // The global K6040Frm pointer refers to the panel while it is open.
    QCOMPARE(K6040Frm.data(), FForm.data());
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Active Instrument: ORVAN K 6040 UV/Vis Detector"));
    QCOMPARE(FForm->StatusPanel->Caption(), QStringLiteral("<B>  ORVAN K 6040</B> UV/Vis Detector"));
    QCOMPARE(FForm->StatusBar->PanelText(2), QStringLiteral("K6035 Status:"));
    QCOMPARE(FForm->StatusBar->PanelText(3), QStringLiteral("<b>IDLE</b>"));
    QCOMPARE(TabTexts(FForm->Pager),
             (QStringList{"Instrument Information", "Instrument Operation", "Communication Log"}));
    QCOMPARE(FForm->Pager->tabPosition(), QTabWidget::West);
    // The panel opens on the operation page, not on the first tab.
    QCOMPARE(FForm->Pager->tabText(FForm->Pager->currentIndex()), QStringLiteral("Instrument Operation"));
    QCOMPARE(TabTexts(FForm->OperationPager), (QStringList{"DAC Offset", "Signal Scan", "Signal"}));
    QCOMPARE(FForm->OperationPager->tabPosition(), QTabWidget::North);
    QCOMPARE(FForm->OperationPager->currentIndex(), 0);

    QStringList groups;
    // Titles of every group box anywhere in the panel; each expected title must be among them,
    // further groups are allowed.
    for (const QGroupBox* group : FForm->findChildren<QGroupBox*>())
        groups << group->title();
    for (const char* title : {"Instrument Information", "DAC Offset", "DAC Channel-1", "DAC Channel-2",
                              "D2-Lamp Parameters", "Cut-Off Filter", "Integration Time Settings",
                              "Signal Analysis", "Signal Spectrum", "Calibration Spectrum"})
        QVERIFY2(groups.contains(QLatin1String(title)), title);
    QCOMPARE(FForm->cbOption[0]->text(), QStringLiteral("Online-Scan"));
    QCOMPARE(FForm->cbOption[1]->text(), QStringLiteral("Dual-Wavelength"));
    // Options 3 and 4 exist as boxes but are never shown on this detector.
    QVERIFY(FForm->cbOption[2]->isHidden() && FForm->cbOption[3]->isHidden());

    // The scan chart: fixed wavelength axis, red signal and navy reference, legend above.
    TLineChart* scan = FForm->ScanGraph;
    QCOMPARE(scan->XCaption(), QStringLiteral("Wavelength [nm]"));
    QCOMPARE(scan->YCaption(), QStringLiteral("Signal"));
    QCOMPARE(scan->XRange(), std::make_pair(150.0, 800.0));
    QCOMPARE(scan->SeriesName(0), QStringLiteral("ScanLine_Signal"));
    QCOMPARE(scan->SeriesName(1), QStringLiteral("ScanLine_Reference"));
    QCOMPARE(scan->Series(0)->pen().color(), QColor(Qt::red));
    QCOMPARE(scan->Series(1)->pen().color(), QColor(0, 0, 128));
    QVERIFY(scan->chart()->legend()->isVisible());
    QCOMPARE(scan->chart()->legend()->alignment(), Qt::AlignTop);
    TLineChart* calib = FForm->CalibGraph;
    QCOMPARE(calib->XCaption(), QStringLiteral("Time"));
    QCOMPARE(calib->YCaption(), QStringLiteral("Signal [RAW]"));
    QCOMPARE(calib->SeriesName(0), QStringLiteral("CalibLine_Sig"));
    QCOMPARE(calib->SeriesName(1), QStringLiteral("CalibLine_Ref"));
    // The reference curve of the calibration chart exists but starts hidden; reads and the stream
    // still append to it.
    QVERIFY(calib->Series(0)->isVisible() && !calib->Series(1)->isVisible());

    QCOMPARE(FForm->Button3->text(), QStringLiteral("Start Scan"));
    QCOMPARE(FForm->Button5->text(), QStringLiteral("Start Diag"));
    QCOMPARE(FForm->Button6->text(), QStringLiteral("Stop Diag"));
    QCOMPARE(FForm->btnTestOff->text(), QStringLiteral("Test OFF"));
    QCOMPARE(FForm->btnTestOn->text(), QStringLiteral("Test ON"));
    QCOMPARE(FForm->acDAC_0V->text(), QStringLiteral("0 mV"));
    QCOMPARE(FForm->acDAC_1V->text(), QStringLiteral("1000 mV"));
    QCOMPARE(FForm->acResetD2->text(), QStringLiteral("Reset D2"));
    QCOMPARE(FForm->acReadSignal1->text(), QStringLiteral("read"));
    QCOMPARE(FForm->acPrint->text(), QStringLiteral("Print Protocol..."));
    QCOMPARE(FForm->acSearchDevice->toolTip(), QStringLiteral("Search for K 7290/K 7260"));

    // No status timer, no scan timer running; nothing that talks may run while the port is closed, only
    // the stream, which opens a port of its own.
    QVERIFY(!FForm->StatusTimer->isActive());
    // 1000 ms is the scan's polling interval as built; the scan tests shorten it to 250 ms.
    QCOMPARE(FForm->Scan->ScanTimer->interval(), 1000);
    QVERIFY(!FForm->Scan->ScanTimer->isActive());
    QTRY_VERIFY(FForm->acConnect->isEnabled());
    QVERIFY(!FForm->acPrint->isEnabled() && !FForm->acReadD2->isEnabled() &&
            !FForm->acSearchDevice->isEnabled());
    QVERIFY(!FForm->Button3->isEnabled() && !FForm->btnTestOn->isEnabled());
    // Start Diag stays enabled on a closed port because the stream opens a port of its own; Stop
    // Diag has nothing to stop yet.
    QVERIFY(FForm->Button5->isEnabled() && !FForm->Button6->isEnabled());
    FForm->acConnect->trigger();
    // Enabling after Connect happens later, hence the polling.
    QTRY_VERIFY(FForm->acPrint->isEnabled());
    QVERIFY(FForm->Button3->isEnabled() && FForm->btnTestOn->isEnabled() && FForm->StatusBar->isVisible());
    FForm->acDisconnect->trigger();
    // Disconnect hides the pages and the status bar; the next Connect shows the pages again.
    QVERIFY(FForm->Pager->isHidden() && FForm->StatusBar->isHidden());
    FForm->acConnect->trigger();
    QVERIFY(!FForm->Pager->isHidden());
}

void TestK6040Frm::editsAndLabels_data()
{
    // initial is the text before any read; readOnly tells which fields take input.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("EOffset_Ch1_0") << "EOffset_Ch1_0"
                                   << "Offset-0:"
                                   << ""
                                   << "0" << false;
    QTest::newRow("EOffset_Ch1_1") << "EOffset_Ch1_1"
                                   << "Offset-Span:"
                                   << ""
                                   << "0" << false;
    QTest::newRow("EOffset_Ch2_0") << "EOffset_Ch2_0"
                                   << "Offset-0:"
                                   << ""
                                   << "0" << false;
    QTest::newRow("EOffset_Ch2_1") << "EOffset_Ch2_1"
                                   << "Offset-Span:"
                                   << ""
                                   << "0" << false;
    QTest::newRow("ECutOffWL") << "ECutOffWL"
                               << "Wavelength:"
                               << " nm"
                               << "0" << false;
    QTest::newRow("EInteg") << "EInteg"
                            << "Integration Time:"
                            << " msec."
                            << "0" << false;
    QTest::newRow("EIntegVis") << "EIntegVis"
                               << "Integration Time Vis:"
                               << " msec."
                               << "0" << false;
    // The signal-analysis and dark-current fields only show what was read.
    QTest::newRow("ERef1") << "ERef1"
                           << "Reference (CH1):"
                           << ""
                           << "0" << true;
    QTest::newRow("ESig1") << "ESig1"
                           << "Signal (CH1):"
                           << ""
                           << "0" << true;
    QTest::newRow("ERef2") << "ERef2"
                           << "Reference (CH2):"
                           << ""
                           << "0" << true;
    QTest::newRow("ESig2") << "ESig2"
                           << "Signal (CH2):"
                           << ""
                           << "0" << true;
    QTest::newRow("EDarkCurRef") << "EDarkCurRef"
                                 << "DarkCur. (Ref):"
                                 << ""
                                 << "0" << true;
    QTest::newRow("EDarkCurSig") << "EDarkCurSig"
                                 << "DarkCur. (Sig):"
                                 << ""
                                 << "0" << true;
    // The absorbance fields show six decimals even before a read.
    QTest::newRow("EAU1") << "EAU1"
                          << "Absorbtion (CH1):"
                          << " AU"
                          << "0.000000" << true;
    QTest::newRow("EAU2") << "EAU2"
                          << "Absorbtion (CH2):"
                          << " AU"
                          << "0.000000" << true;
    QTest::newRow("lblD2Runtime") << "lblD2Runtime"
                                  << "D2-Lamp Runtime:"
                                  << ""
                                  << "??? h" << true;
    QTest::newRow("lblD2Ignitions") << "lblD2Ignitions"
                                    << "D2-Lamp Ignitions:"
                                    << ""
                                    << "??? x" << true;
    QTest::newRow("lblD2Energy") << "lblD2Energy"
                                 << "D2-Lamp Energy:"
                                 << ""
                                 << "??? %" << true;
    QTest::newRow("lblIntegTime") << "lblIntegTime"
                                  << "Integration Time:"
                                  << ""
                                  << "??? msec." << true;
    QTest::newRow("Label1") << "Label1"
                            << "Integration Time:"
                            << ""
                            << "??? msec." << true;
}

void TestK6040Frm::editsAndLabels()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, suffix);
    QFETCH(QString, initial);
    QFETCH(bool, readOnly);
    // Built without Open or show: construction alone sets captions and initial texts.
    FForm = new TK6040Frm;
    // Labeled edits are checked here and the row ends; any other name must be a plain label.
    if (auto* edit = FForm->findChild<TLabeledEdit*>(name)) {
        QCOMPARE(edit->Caption(), caption);
        // The caption's buddy is the inner edit, so the caption's mnemonic moves focus into the
        // input.
        QCOMPARE(edit->CaptionLabel()->buddy(), edit->Edit());
        QCOMPARE(edit->Suffix(), suffix);
        QCOMPARE(edit->Text(), initial);
        QCOMPARE(edit->IsReadOnly(), readOnly);
        QVERIFY(edit->Edit()->alignment() & Qt::AlignRight);
        return;
    }
    auto* label = FForm->findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), initial);
    // Its caption is its buddy; the value keeps its own text as what a screen reader reads.
    const QList<QLabel*> labels = label->parentWidget()->findChildren<QLabel*>();
    // The caption of a value label is a sibling label in the same parent whose buddy is the value
    // label.
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [&](const QLabel* l) { return l->buddy() == label && l->text() == caption; }));
    QVERIFY(label->accessibleName().isEmpty());
}

void TestK6040Frm::registerActions_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QStringList>("frames");
    // After ":" come the device address 0F and the Modbus function: 06 writes one register with
    // the four hex digits after the register number, 03 and 04 read the number of registers given
    // there.
    QTest::newRow("0 mV") << "acDAC_0V" << QStringList{":0F0601624001??"};
    QTest::newRow("1000 mV") << "acDAC_1V" << QStringList{":0F0601628001??"};
    QTest::newRow("Test OFF") << "btnTestOff" << QStringList{":0F0601620000??"};
    // Span 22000 (55F0) and zero 7550 (1D7E), span first.
    QTest::newRow("Test ON") << "btnTestOn"
                             << QStringList{":0F06013055F0??", ":0F06013155F0??", ":0F06012E1D7E??",
                                            ":0F06012F1D7E??"};
    QTest::newRow("channel 1 offset-0") << "acDACChannel1_Read_0V" << QStringList{":0F03012E0001??"};
    QTest::newRow("channel 1 span") << "acDACChannel1_Read_1V" << QStringList{":0F0301300001??"};
    QTest::newRow("channel 2 offset-0") << "acDACChannel2_Read_0V" << QStringList{":0F03012F0001??"};
    QTest::newRow("channel 2 span") << "acDACChannel2_Read_1V" << QStringList{":0F0301310001??"};
    QTest::newRow("cut-off filter") << "acReadCutoffWL" << QStringList{":0F0300F80001??"};
    QTest::newRow("integration time") << "acReadInteg" << QStringList{":0F0301320001??"};
    QTest::newRow("integration time vis") << "acReadIntegVis" << QStringList{":0F0301340001??"};
    // Each D2 value is read as two registers, a 32-bit value, with function 04.
    QTest::newRow("D2 lamp") << "acReadD2"
                             << QStringList{":0F0405D20002??", ":0F0405D40002??", ":0F0405D60002??"};
    // Signal analysis reads two single registers, then six pairs.
    QTest::newRow("signal analysis") << "acReadSignal1"
                                     << QStringList{":0F0400780001??", ":0F0400790001??", ":0F0400660002??",
                                                    ":0F0400680002??", ":0F04006A0002??", ":0F04006C0002??",
                                                    ":0F0400720002??", ":0F0400740002??"};
}

void TestK6040Frm::registerActions()
{
    QFETCH(QString, trigger);
    QFETCH(QStringList, frames);
    Open();
    // Buttons are found by object name and clicked; every other name goes through the panel's
    // Action lookup.
    if (auto* button = FForm->findChild<QPushButton*>(trigger))
        button->click();
    else
        FForm->Action(trigger.toLatin1().constData())->trigger();
    // Counted right after the trigger, before the event loop runs: an action queues all its frames
    // at once.
    QCOMPARE(APPDataModule->ComQueueCount(), frames.size());
    WaitForRequests(frames.size());
    QCOMPARE(Requests(), frames);
    // None of these actions shows a message box.
    QVERIFY(F->Boxes.Shown().isEmpty());
}

void TestK6040Frm::writes_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("frame");
    // 7550 = 0x1D7E.
    QTest::newRow("offset-0 7550") << "C"
                                   << "EOffset_Ch1_0"
                                   << "7550"
                                   << "acDACChannel1_Write_0V"
                                   << ":0F06012E1D7E??";
    QTest::newRow("span 22000") << "C"
                                << "EOffset_Ch1_1"
                                << "22000"
                                << "acDACChannel1_Write_1V"
                                << ":0F06013055F0??";
    QTest::newRow("channel 2 offset-0") << "C"
                                        << "EOffset_Ch2_0"
                                        << "0"
                                        << "acDACChannel2_Write_0V"
                                        << ":0F06012F0000??";
    // 0 and 65535 (0xFFFF) are the two ends of the accepted range and both go out.
    QTest::newRow("channel 2 span") << "C"
                                    << "EOffset_Ch2_1"
                                    << "65535"
                                    << "acDACChannel2_Write_1V"
                                    << ":0F060131FFFF??";
    // 395 nm = 0x018B.
    QTest::newRow("cut-off 395 nm") << "C"
                                    << "ECutOffWL"
                                    << "395"
                                    << "acWriteCutoffWL"
                                    << ":0F0600F8018B??";
    // Tenths of a millisecond, halves to the even neighbour.
    QTest::newRow("integration 12.25") << "C"
                                       << "EInteg"
                                       << "12.25"
                                       << "acWriteInteg"
                                       << ":0F060132007A??";
    // 7.5 ms is exactly 75 tenths, 0x4B, with nothing to round.
    QTest::newRow("integration 7.5") << "C"
                                     << "EInteg"
                                     << "7.5"
                                     << "acWriteInteg"
                                     << ":0F060132004B??";
    // The German locale reads "7,5" as 7.5, so the frame equals the C row's.
    QTest::newRow("integration 7,5 with a German locale") << "de_DE"
                                                          << "EInteg"
                                                          << "7,5"
                                                          << "acWriteInteg"
                                                          << ":0F060132004B??";
    // 25 ms is 250 tenths, 0xFA.
    QTest::newRow("integration vis 25") << "C"
                                        << "EIntegVis"
                                        << "25"
                                        << "acWriteIntegVis"
                                        << ":0F06013400FA??";
}

void TestK6040Frm::writes()
{
    QFETCH(QString, locale);
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QString, action);
    QFETCH(QString, frame);
    // Set before the panel is made, so its edits parse with this locale.
    QLocale::setDefault(QLocale(locale));
    Open();
    auto* field = FForm->findChild<TLabeledEdit*>(edit);
    // The field was never read; only a field marked by a failed read holds its Write back, so
    // typed text goes out as it is.
    field->SetText(text);
    FForm->Action(action.toLatin1().constData())->trigger();
    WaitForRequests(1);
    QCOMPARE(Requests(), QStringList{frame});
    // The edit keeps what was typed: the answer to a write decodes nothing.
    QCOMPARE(field->Text(), text);
    QVERIFY(F->Boxes.Shown().isEmpty());
}

void TestK6040Frm::typingErrorsSendNothing_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    // message is the exact box text: parse errors use one form, range errors name caption, value,
    // unit and range and say that nothing was sent.
    QTest::newRow("integration not a number") << "EInteg"
                                              << "abc"
                                              << "acWriteInteg"
                                              << "'abc' is not a valid floating point value.";
    QTest::newRow("offset not an integer") << "EOffset_Ch1_0"
                                           << "1.5"
                                           << "acDACChannel1_Write_0V"
                                           << "'1.5' is not a valid integer value.";
    // 70000 is above the 16-bit limit of 65535.
    QTest::newRow("offset too large")
        << "EOffset_Ch1_1"
        << "70000"
        << "acDACChannel1_Write_1V"
        << "\"Offset-Span\": 70000 is out of range (0 to 65535). Nothing was sent.";
    // The range starts at 0, so -1 nm is refused with its unit.
    QTest::newRow("negative cut-off")
        << "ECutOffWL"
        << "-1"
        << "acWriteCutoffWL"
        << "\"Wavelength\": -1 nm is out of range (0 to 65535 nm). Nothing was sent.";
    // Checked in the unit typed, before anything is scaled: no conversion of a number that cannot fit.
    QTest::newRow("integration 1e30") << "EInteg"
                                      << "1e30"
                                      << "acWriteInteg"
                                      << "\"Integration Time\": 1e30 msec. is out of range (0.0 to 6553.5 "
                                         "msec.). Nothing was sent.";
    QTest::newRow("integration -1e30") << "EInteg"
                                       << "-1e30"
                                       << "acWriteInteg"
                                       << "\"Integration Time\": -1e30 msec. is out of range (0.0 to 6553.5 "
                                          "msec.). Nothing was sent.";
    // nan and inf are refused as text that is not a number, before any range check.
    QTest::newRow("integration nan") << "EInteg"
                                     << "nan"
                                     << "acWriteInteg"
                                     << "'nan' is not a valid floating point value.";
    QTest::newRow("integration inf") << "EIntegVis"
                                     << "inf"
                                     << "acWriteIntegVis"
                                     << "'inf' is not a valid floating point value.";
    // An integer field takes no exponent form, so 1e30 fails at parsing, not at the range.
    QTest::newRow("offset 1e30") << "EOffset_Ch2_0"
                                 << "1e30"
                                 << "acDACChannel2_Write_0V"
                                 << "'1e30' is not a valid integer value.";
    // 6553.5 ms is 65535 tenths, the largest value; 6553.6 would need 65536.
    QTest::newRow("integration too long") << "EIntegVis"
                                          << "6553.6"
                                          << "acWriteIntegVis"
                                          << "\"Integration Time Vis\": 6553.6 msec. is out of range (0.0 to "
                                             "6553.5 msec.). Nothing was sent.";
}

void TestK6040Frm::typingErrorsSendNothing()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QString, action);
    QFETCH(QString, message);
    Open();
    FForm->findChild<TLabeledEdit*>(edit)->SetText(text);
    FForm->Action(action.toLatin1().constData())->trigger();
    // Checked right after the trigger: parsing, range check and box happen synchronously.
    QCOMPARE(F->Boxes.LastText(), message);
    // Nothing queued at once, and after idle nothing has reached the simulator.
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
    QVERIFY(WaitUntilIdle());
    QVERIFY(FRequests->isEmpty());
}

void TestK6040Frm::decoders()
{
    Open();
    // Only the values set here are forced; the offsets and dark currents compared below come from
    // the simulator's own bank.
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    bank.Set("u32_Runtime_D2", 5400);
    bank.Set("u32_Ignitions_D2", 312);
    bank.Set("u32_Energy_D2", 85);
    bank.Set("u16_Integration_Time", 125);
    bank.Set("u16_Integration_Time_Vis", 250);
    bank.Set("u16_FilterWL", 395);
    // Seven single reads, then the D2 and signal-analysis groups, all queued before a single wait.
    for (const char* action : {"acDACChannel1_Read_0V", "acDACChannel1_Read_1V", "acDACChannel2_Read_0V",
                               "acDACChannel2_Read_1V", "acReadCutoffWL", "acReadInteg", "acReadIntegVis"})
        FForm->Action(action)->trigger();
    FForm->acReadD2->trigger();
    FForm->acReadSignal1->trigger();
    QVERIFY(WaitUntilIdle());
    // 5400 s / 3600 = 1.5 h.
    QCOMPARE(FForm->lblD2Runtime->text(), QStringLiteral("1.5 h"));
    QCOMPARE(FForm->lblD2Ignitions->text(), QStringLiteral("312 x"));
    QCOMPARE(FForm->lblD2Energy->text(), QStringLiteral("85 %"));
    // 125 tenths give 12.5 ms; the same read fills the scan page's label and the edit.
    QCOMPARE(FForm->lblIntegTime->text(), QStringLiteral("12.5 msec."));
    QCOMPARE(FForm->EInteg->Text(), QStringLiteral("12.5"));
    // 250 tenths show as "25.0": one decimal is kept even when it is zero.
    QCOMPARE(FForm->EIntegVis->Text(), QStringLiteral("25.0"));
    QCOMPARE(FForm->ECutOffWL->Text(), QStringLiteral("395"));
    QCOMPARE(FForm->EOffset_Ch1_0->Text(), QStringLiteral("7550"));
    QCOMPARE(FForm->EOffset_Ch1_1->Text(), QStringLiteral("22000"));
    QCOMPARE(FForm->EOffset_Ch2_0->Text(), QStringLiteral("7550"));
    QCOMPARE(FForm->EOffset_Ch2_1->Text(), QStringLiteral("22000"));
    QCOMPARE(FForm->EDarkCurRef->Text(), QStringLiteral("850"));
    QCOMPARE(FForm->EDarkCurSig->Text(), QStringLiteral("832"));
    // The channel values agree with each other as the detector reports them.
    QCOMPARE(FForm->ERef1->Text(), QString::number(bank.Get("u32_Signal_Ref_1")));
    QCOMPARE(FForm->ESig1->Text(), QString::number(bank.Get("u32_Signal_Sig_1")));
    QCOMPARE(FForm->ERef2->Text(), QString::number(bank.Get("u32_Signal_Ref_2")));
    QCOMPARE(FForm->ESig2->Text(), QString::number(bank.Get("u32_Signal_Sig_2")));
    // Formatted with the same absorbance function the panel uses.
    QCOMPARE(FForm->EAU1->Text(), K6040::AbsorbanceText(int(bank.Get("u16_Absorbtion_1"))));
    // The reference of channel 1 also goes to the "Signal" page: its label and the hidden reference curve.
    QCOMPARE(FForm->Label1->text(), FForm->ERef1->Text());
    // One signal-analysis read adds exactly one point to the hidden reference curve.
    QCOMPARE(FForm->CalibGraph->Points(TK6040Frm::CalibLine_Ref).size(), 1);
    QCOMPARE(FForm->CalibGraph->Points(TK6040Frm::CalibLine_Ref).first().y(), bank.Get("u32_Signal_Ref_1"));
    QVERIFY(F->Boxes.Shown().isEmpty());
}

void TestK6040Frm::decodersOfAnswersByHand_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("answer"); // without ":"; empty: timed out
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shown");
    // 32-bit answers come low word first: "09C4 0000" is 0x000009C4 = 2500, shown as 2.500000.
    QTest::newRow("absorbance 2500") << "u16_Absorbtion_1"
                                     << "0F040409C4000022"
                                     << "EAU1"
                                     << "2.500000";
    // "FFF4 FFFF" is 0xFFFFFFF4, which as a signed number is -12, shown as -0.012000.
    QTest::newRow("absorbance CH2 negative") << "u16_Absorbtion_2"
                                             << "0F0404FFF4FFFF??"
                                             << "EAU2"
                                             << "-0.012000";
    // "1518 0000" is 0x1518 = 5400 s, 1.5 h.
    QTest::newRow("runtime 5400 s") << "u32_Runtime_D2"
                                    << "0F0404151800000A"
                                    << "lblD2Runtime"
                                    << "1.5 h";
    // A failure shows nothing new: the label keeps what it said.
    QTest::newRow("runtime timed out") << "u32_Runtime_D2"
                                       << ""
                                       << "lblD2Runtime"
                                       << "??? h";
    // Byte count 02, then 0x007D = 125 tenths, 12.5 ms.
    QTest::newRow("integration 125") << "u16_Integration_Time"
                                     << "0F0302007D??"
                                     << "lblIntegTime"
                                     << "12.5 msec.";
    QTest::newRow("energy exception answer") << "u32_Energy_D2"
                                             << "0F840271"
                                             << "lblD2Energy"
                                             << "??? %";
}

void TestK6040Frm::decodersOfAnswersByHand()
{
    QFETCH(QString, field);
    QFETCH(QString, answer);
    QFETCH(QString, control);
    QFETCH(QString, shown);
    Open(usOrvan, false);
    // A read transaction for the field is built from the panel's Modbus map but never sent; the
    // answer is put into it and handed to ReceivePacket as if the port had delivered it.
    const TRegisterTransaction read = MakeRegisterTransaction(*FForm->ModBus, mbaRead, field);
    read.Item->RxBuffer = answer;
    // An empty answer stands for a time-out, with Outcome and IsTimeout set to agree.
    read.Item->Outcome = answer.isEmpty() ? TComOutcome::TimedOut : TComOutcome::Answered;
    read.Item->IsTimeout = answer.isEmpty();
    FForm->ReceivePacket(read.Item);
    // Edits are compared by their text without suffix, labels by their full text with unit.
    if (auto* edit = FForm->findChild<TLabeledEdit*>(control))
        QCOMPARE(edit->Text(), shown);
    else
        QCOMPARE(FForm->findChild<QLabel*>(control)->text(), shown);
}

void TestK6040Frm::resetD2AsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    // No: nothing is queued, nothing sent, the counters stay.
    QTest::newRow("No queues nothing") << false;
    QTest::newRow("Yes resets the counters") << true;
}

void TestK6040Frm::resetD2AsksFirst()
{
    QFETCH(bool, yes);
    Open();
    // The answer is queued before the trigger because the question box comes up during it.
    F->Boxes.QueueAnswer(yes);
    FForm->acResetD2->trigger();
    // Exactly one box, the question, whatever the answer.
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(F->Boxes.LastText(),
             QStringLiteral("\"Reset D2-Lamp\" overwrites current D2-Lamp data! Do you want to proceed ?"));
    // On Yes the write is queued synchronously once the box is answered.
    QCOMPARE(APPDataModule->ComQueueCount(), yes ? 1 : 0);
    QVERIFY(WaitUntilIdle());
    QCOMPARE(Requests(), yes ? QStringList{":0F06015F0001??"} : QStringList{});
    // On No the runtime keeps the simulator's starting value; on Yes the write of 0001 has set it
    // to zero.
    QCOMPARE(F->Sim->Simulator().Bank().Get("u32_Runtime_D2"), yes ? 0 : 3090600);
    // The panel does not read the lamp back after the reset.
    QCOMPARE(FForm->lblD2Runtime->text(), QStringLiteral("??? h")); // not read back
}

void TestK6040Frm::userLevels_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QStringList>("operationPages");
    // Customers see only the first operation page, service sees all three but cannot edit the
    // identity, only Orvan can.
    QTest::newRow("Standard Access") << int(usCustomer) << false << QStringList{"DAC Offset"};
    QTest::newRow("Restricted Access")
        << int(usService) << false << QStringList{"DAC Offset", "Signal Scan", "Signal"};
    QTest::newRow("Protected Access")
        << int(usOrvan) << true << QStringList{"DAC Offset", "Signal Scan", "Signal"};
}

void TestK6040Frm::userLevels()
{
    QFETCH(int, level);
    QFETCH(bool, editable);
    QFETCH(QStringList, operationPages);
    Open(TUserState(level));
    // The outer pages are all visible at every level.
    QCOMPARE(TabTexts(FForm->Pager, true),
             (QStringList{"Instrument Information", "Instrument Operation", "Communication Log"}));
    // Pages a level may not see are not in the tab widget at all.
    QCOMPARE(TabTexts(FForm->OperationPager), operationPages);
    for (TLabeledEdit* edit :
         {FForm->EDeviceID, FForm->EManufacturerID, FForm->EOEMID, FForm->EOEMManufacturerID, FForm->ESerial})
        QCOMPARE(edit->isEnabled(), editable);
    // The option boxes follow the same rule as the identity edits.
    QCOMPARE(FForm->cbOption[0]->isEnabled(), editable);
    QCOMPARE(FForm->cbOption[1]->isEnabled(), editable);
    // The device-class boxes are never enabled, whatever the level.
    for (TTriStateCheckBox* box : FForm->cbDC)
        QVERIFY(!box->isEnabled());

    // Only the top level writes the identity, once it was read; the options word is 1 × Online-Scan +
    // 2 × Dual-Wavelength, the bits without a box as the detector has them.
    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    FRequests->clear();
    FForm->cbOption[0]->SetChecked(false);
    // With Online-Scan cleared and Dual-Wavelength set, the boxes give 0 + 2; the simulator's word
    // read earlier is 1, so no other bit is set and the word written is 2.
    FForm->cbOption[1]->SetChecked(true);
    FForm->acWriteInfo->trigger();
    QVERIFY(WaitUntilIdle());
    const QStringList requests = Requests();
    // The top level sends the 0x0002 word among its writes; lower levels send nothing at all.
    QCOMPARE(requests.contains(":0F06002E0002??"), editable);
    QCOMPARE(requests.isEmpty(), !editable);

    // A new login while the panel is open applies at once; the pages come back in their places.
    F->Module->SetUserState(usCustomer);
    QCOMPARE(TabTexts(FForm->OperationPager), QStringList{"DAC Offset"});
    QVERIFY(!FForm->EDeviceID->isEnabled());
    F->Module->SetUserState(usService);
    QCOMPARE(TabTexts(FForm->OperationPager), (QStringList{"DAC Offset", "Signal Scan", "Signal"}));
    // Restored pages go back to their own positions, not to the end.
    QCOMPARE(FForm->OperationPager->widget(1), FForm->ScanPage);
    QCOMPARE(FForm->OperationPager->widget(2)->objectName(), QStringLiteral("SignalPage"));
    QVERIFY(FForm->ScanPage->isEnabled());
}

void TestK6040Frm::identityReadFillsTheWindowOnly()
{
    Open();
    // The global record is emptied, so anything in it afterwards came from this read.
    Common_Data_DeviceData = {};
    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->EDeviceID->Text(), QStringLiteral("K6040"));
    QCOMPARE(FForm->ESerial->Text(), QStringLiteral("SIM06040"));
    // The simulator reports Online-Scan only.
    QVERIFY(FForm->cbOption[0]->Checked() && !FForm->cbOption[1]->Checked());
    QVERIFY(FForm->cbDC[5]->Checked());
    // The read fills the window, but the global record stays empty; the print test shows that the
    // protocol collection is what fills it.
    QVERIFY(Common_Data_DeviceData.ManufacturerDeviceID.isEmpty() && Common_Data_DeviceData.Serial.isEmpty());
    QVERIFY(!Common_Data_DeviceData.Options[0]);
}

void TestK6040Frm::wholeScanThroughThePanel()
{
    Open();
    FForm->OperationPager->setCurrentIndex(1);
    // A single point in series 0 stands for the previous scan.
    FForm->ScanGraph->Append(0, 400, 5); // an old scan is emptied by "Start Scan"
    K6040_Scan_Data.View = TScanView{};
    // 250 ms between state reads keeps the test short.
    FForm->Scan->ScanTimer->setInterval(250); // the simulated scan takes 3 s
    FForm->Button3->click();
    // Scanning starts at once on the click.
    QVERIFY(FForm->IsScanning());
    // The label is emptied at the start and filled again when the scan ends.
    QCOMPARE(FForm->lblIntegTime->text(), QStringLiteral("??? msec."));
    QCOMPARE(FForm->cursor().shape(), Qt::WaitCursor);
    QVERIFY(!FForm->Button3->isEnabled() && !FForm->Button5->isEnabled());
    QTRY_VERIFY(!FForm->acPrint->isEnabled());
    // Neither a second scan nor the protocol can start meanwhile.
    FForm->Button3Click();
    FForm->acPrintExecute();
    // The Print slot did not start a collection.
    QVERIFY(!FForm->IsCollecting());
    // The old scan stays on view until the new one is complete.
    QCOMPARE(FForm->ScanGraph->Points(0).size(), 1);
    // Up to a minute for the whole scan.
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->IsScanning(), 60000);

    // 612 values per list, read in 153 blocks of 4, numbered 0 to 152 in the log.
    QCOMPARE(K6040_Scan_Data.RefData.size(), 612);
    QCOMPARE(K6040_Scan_Data.SignalData.size(), 612);
    for (int series : {TK6040Frm::ScanLine_Signal, TK6040Frm::ScanLine_Reference}) {
        const QList<QPointF>& points = FForm->ScanGraph->Points(series);
        // 611 points, one per nm from 190 to 800 (800 - 190 + 1 = 611), so one value of each list
        // is not plotted.
        QCOMPARE(points.size(), 611);
        QCOMPARE(points.first().x(), 190.0);
        QCOMPARE(points.last().x(), 800.0);
        const QStringList& list =
            series == TK6040Frm::ScanLine_Signal ? K6040_Scan_Data.SignalData : K6040_Scan_Data.RefData;
        // At index 64 the plotted value equals the list entry converted from hex.
        QCOMPARE(points[64].y(), double(Hex2Dec(list[64])));
    }
    // The label ends with the integration time the simulator holds, 125 tenths.
    QCOMPARE(FForm->lblIntegTime->text(), QStringLiteral("12.5 msec."));
    QCOMPARE(FForm->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(FForm->Button3->isEnabled() && FForm->Button5->isEnabled());
    QTRY_VERIFY(FForm->acPrint->isEnabled());
    QVERIFY(F->Boxes.Shown().isEmpty());
    // The blocks are logged like any read.
    QStringList fields;
    for (int row = 0; row < FForm->ComLog->Count(); ++row)
        fields << FForm->ComLog->Row(row).Field;
    // ScanBuffer_152 is the last of the 153 block reads.
    QVERIFY(fields.contains("ScanBuffer_152") && fields.contains("u64_ScanProgToModify"));
}

void TestK6040Frm::closingDuringTheScan()
{
    Open();
    FForm->Scan->ScanTimer->setInterval(250);
    FForm->Button3->click();
    // Waits until block 20 is asked for, so the close lands in the middle of the block reads.
    QTRY_VERIFY_WITH_TIMEOUT(Requests().contains(K6040::ScanBlockRequest(*FForm->ModBus, 20)), 30000);
    QSignalSpy closed(FForm.data(), &TDevicePanel::PanelClosed);
    // Closing deletes the panel, which turns FForm null.
    FForm->close();
    QTRY_VERIFY(!FForm);
    QCOMPARE(closed.size(), 1);
    // The panel leaves no handlers on the data module.
    QVERIFY(!APPDataModule->OnRxItem && !APPDataModule->OnTxItem);
    // What was still queued comes back to nobody; nothing asks for more.
    QVERIFY(WaitUntilIdle());
    // 1.5 s is six ticks of the 250 ms scan timer; the count must not grow in that time.
    const qsizetype requests = FRequests->size();
    QTest::qWait(1500);
    QCOMPARE(FRequests->size(), requests);
}

void TestK6040Frm::streamOnItsOwnPortAndStopGivesTheLineBack()
{
    Open();
    // The "Signal" page.
    FForm->OperationPager->setCurrentIndex(2);
    FForm->CalibGraph->AppendY(TK6040Frm::CalibLine_Sig, 7); // the signal curve keeps its values
    FForm->CalibGraph->AppendY(TK6040Frm::CalibLine_Ref, 7); // the reference curve starts anew
    // The stream's line has fixed settings; only the port name follows the data module.
    TComPortSettings other = APPDataModule->ComPort1->Settings();
    other.BaudRate = 9600;
    other.FlowControl = QStringLiteral("None");
    APPDataModule->ComPort1->SetSettings(other);
    FForm->Button5->click();
    QVERIFY(FForm->IsStreaming());
    // The stream takes the line: the data module's port is closed while the panel's own port is
    // open on the same name.
    QVERIFY(!APPDataModule->ComPort1->Connected());
    QVERIFY(FForm->ComPort1->Connected());
    QCOMPARE(FForm->ComPort1->Port(), F->Sim->PortName());
    QCOMPARE(FForm->ComPort1->Settings().BaudRate, 115200);
    QCOMPARE(FForm->ComPort1->Settings().FlowControl, QStringLiteral("Hardware"));
    QVERIFY(!FForm->Button5->isEnabled() && FForm->Button6->isEnabled() && !FForm->Button3->isEnabled());
    // Connected through the stream: Disconnect ends it, Connect waits until it ended.
    QTRY_VERIFY(FForm->acDisconnect->isEnabled() && !FForm->acConnect->isEnabled());
    // Reference packets start with ":R1\t", signal packets with ":S1\t", and both end at ';'.
    QCOMPARE(FForm->ComDataPacket1->StartString(), QStringLiteral(":R1\t"));
    QCOMPARE(FForm->ComDataPacket2->StartString(), QStringLiteral(":S1\t"));
    QCOMPARE(FForm->ComDataPacket1->StopChar(), QLatin1Char(';'));

    // The signal curve holds its earlier point 7 plus at least 5 new ones; the reference curve was
    // emptied, so 5 are new.
    QTRY_VERIFY_WITH_TIMEOUT(FForm->CalibGraph->Points(TK6040Frm::CalibLine_Ref).size() >= 5, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(FForm->CalibGraph->Points(TK6040Frm::CalibLine_Sig).size() >= 6, 10000);
    // The stream starts with a write of 0006 and ends with 0000 to the same register.
    QCOMPARE(Requests().first(), QStringLiteral(":0F06015E0006??"));
    QVERIFY(F->Sim->Simulator().IsSending());
    QCOMPARE(FForm->CalibGraph->Points(TK6040Frm::CalibLine_Sig).first().y(), 7.0);
    const TRegisterBank& bank = F->Sim->Simulator().Bank();
    for (const QPointF& point : FForm->CalibGraph->Points(TK6040Frm::CalibLine_Ref))
        QVERIFY(std::abs(point.y() / double(bank.Get("u32_Signal_Ref_1")) - 1) < 0.01);
    // No x values: the points follow each other in the order they came.
    QCOMPARE(FForm->CalibGraph->Points(TK6040Frm::CalibLine_Ref)[3].x(), 3.0);

    FForm->Button6->click();
    // Stopping is immediate; the detector stops sending shortly after.
    QVERIFY(!FForm->IsStreaming());
    QTRY_VERIFY(!F->Sim->Simulator().IsSending());
    QCOMPARE(Requests().last(), QStringLiteral(":0F06015E0000??"));
    QVERIFY(!FForm->ComPort1->Connected());
    // Stop closes the stream's port and reconnects the data module's.
    QVERIFY(APPDataModule->ComPort1->Connected());
    QVERIFY(FForm->Button5->isEnabled() && !FForm->Button6->isEnabled() && FForm->Button3->isEnabled());
    // The data module has the line again.
    QTRY_VERIFY(FForm->Action("acReadInteg")->isEnabled());
    FForm->Action("acReadInteg")->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->EInteg->Text(), QStringLiteral("12.5"));
    QVERIFY(F->Boxes.Shown().isEmpty());
}

void TestK6040Frm::streamPacketsThatAreNotNumbers()
{
    // The German locale makes "5,5" read as 5.5 and still takes "1e3" as 1000.
    QLocale::setDefault(QLocale(QLocale::German));
    Open();
    // Silent, so the simulator sends nothing of its own and only these packets count.
    F->Sim->Faults.Silent = true; // only the packets fed here
    FForm->Button5->click();
    QVERIFY(FForm->IsStreaming());
    // "123" and "5,5" become points; "abc" and the empty payload after "garbage" are rejected; the
    // text before a start marker is skipped without being counted.
    FForm->ComDataPacket1->Feed(":R1\t123;:R1\tabc;:R1\t5,5;garbage:R1\t;");
    // "1e3" becomes one signal point, "4x" is rejected.
    FForm->ComDataPacket2->Feed(":S1\t1e3;:S1\t4x;");
    QList<double> reference;
    for (const QPointF& point : FForm->CalibGraph->Points(TK6040Frm::CalibLine_Ref))
        reference << point.y();
    QCOMPARE(reference, (QList<double>{123, 5.5}));
    QCOMPARE(FForm->CalibGraph->Points(TK6040Frm::CalibLine_Sig).size(), 1);
    // Three rejected: "abc", the empty payload and "4x".
    QCOMPARE(FForm->RejectedPackets(), 3);
    // One box for the stream, shown once the splitter is done, with the first text that was not a number.
    QVERIFY(F->Boxes.Shown().isEmpty());
    QTRY_COMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(F->Boxes.LastText(), QStringLiteral("'abc' is not a valid floating point value."));
    // 50 more bad packets raise the count to 53 without a second box.
    for (int i = 0; i < 50; ++i)
        FForm->ComDataPacket1->Feed(":R1\tnoise;");
    QTest::qWait(50);
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(FForm->RejectedPackets(), 53);
}

void TestK6040Frm::closingDuringTheStream()
{
    Open();
    FForm->Button5->click();
    // Two signal points prove the stream is running when the panel closes.
    QTRY_VERIFY_WITH_TIMEOUT(FForm->CalibGraph->Points(TK6040Frm::CalibLine_Sig).size() >= 2, 10000);
    FForm->close();
    QTRY_VERIFY(!FForm);
    // The detector was told to stop, and the port is free for the next user.
    QTRY_VERIFY(!F->Sim->Simulator().IsSending());
    // Closing sends the stream's stop write.
    QCOMPARE(Requests().last(), QStringLiteral(":0F06015E0000??"));
    // Open succeeds: the stream released the port.
    QVERIFY(APPDataModule->ComPort1->Open());
}

void TestK6040Frm::printProtocolCollectsAndOpensTheReport()
{
    Open();
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    // 5000 s and 85 %; 1255 tenths is 125.5 ms, shown with three significant digits as "126.0".
    bank.Set("u32_Runtime_D2", 5000);
    bank.Set("u32_Energy_D2", 85);
    bank.Set("u16_Integration_Time", 1255); // shown "126.0"
    // Both records emptied, so every value checked below came from this collection.
    Common_Data_DeviceData = {};
    K6040_Params_Data = {};
    QSignalSpy opened(FForm.data(), &TK6040Frm::ReportOpened);
    FForm->acPrint->trigger();
    // The collection starts synchronously with the wait cursor.
    QVERIFY(FForm->IsCollecting());
    QCOMPARE(FForm->cursor().shape(), Qt::WaitCursor);
    QVERIFY(!FForm->Button3->isEnabled());
    // Up to 15 s for the report window.
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 15000);
    // The signal carries the report as a QDialog; it must be the print preview.
    auto* report = qobject_cast<TPrintPreviewFrm*>(opened.first().at(0).value<QDialog*>());
    QVERIFY(report);
    QCOMPARE(report->ActiveInstrument, aiK6040);
    // Either form of modality is accepted.
    QVERIFY(report->isModal() || report->windowModality() != Qt::NonModal);
    QVERIFY(!report->Simulated); // a pty of the test, not a port of demo mode
    QVERIFY(report->FailedRegisters.isEmpty());
    QCOMPARE(FForm->cursor().shape(), Qt::ArrowCursor);

    // The first 17 requests in order: the identity in blocks, the four offsets, the filter, the
    // three D2 values, the integration time.
    QCOMPARE(Requests().mid(0, 17),
             (QStringList{":0F030000000A??", ":0F03000A000A??", ":0F030014000A??", ":0F03001E000A??",
                          ":0F0300280004??", ":0F03002C0001??", ":0F03002D0001??", ":0F03002E0001??",
                          ":0F03012E0001??", ":0F03012F0001??", ":0F0301300001??", ":0F0301310001??",
                          ":0F0300F80001??", ":0F0405D20002??", ":0F0405D40002??", ":0F0405D60002??",
                          ":0F0301320001??"}));
    QCOMPARE(Common_Data_DeviceData.ManufacturerDeviceID, QStringLiteral("K6040"));
    QCOMPARE(Common_Data_DeviceData.Serial, QStringLiteral("SIM06040"));
    // The version is stored formatted in the current locale.
    QCOMPARE(Common_Data_DeviceData.Version, QLocale().toString(1.23, 'f', 2));
    QVERIFY(Common_Data_DeviceData.DeviceClass[5] && Common_Data_DeviceData.Options[0]);
    const TK6040_Params& params = K6040_Params_Data;
    QCOMPARE(params.u16_DAC_Offset_Zero_1, QStringLiteral("7550"));
    QCOMPARE(params.u16_DAC_Offset_Span_2, QStringLiteral("22000"));
    QCOMPARE(params.u16_FilterWL, QStringLiteral("395"));
    QCOMPARE(params.u16_Integration_Time, QStringLiteral("126.0"));
    // 5000 s / 3600 = 1.388... h, shown "1.4".
    QCOMPARE(params.u32_Runtime_D2, QStringLiteral("1.4"));
    QCOMPARE(params.u32_Ignitions_D2, QStringLiteral("312"));
    QCOMPARE(params.u32_Energy_D2, QStringLiteral("85"));
    // The register's own digits beside them: 5000 s is 1388, not the 1.4 h rebuilt (13B0); 1255 is 04E7,
    // not the 126.0 ms rebuilt (04EC).
    QCOMPARE(params.Raw.u32_Runtime_D2, QStringLiteral("00001388"));
    QCOMPARE(params.Raw.u16_Integration_Time, QStringLiteral("04E7"));
    // 85 = 0x55.
    QCOMPARE(params.Raw.u32_Energy_D2, QStringLiteral("00000055"));
    // The collection also fills the integration edit.
    QCOMPARE(FForm->EInteg->Text(), QStringLiteral("126.0"));
    // The chart's view went with it; the collection's answers are not logged, its requests are.
    QVERIFY(K6040_Scan_Data.View.has_value());
    // Counts rows that are not requests: none; all 17 rows are the 17 requests.
    int received = 0;
    for (int row = 0; row < FForm->ComLog->Count(); ++row)
        received += FForm->ComLog->Row(row).Kind == TComLogKind::Tx ? 0 : 1;
    QCOMPARE(received, 0);
    QCOMPARE(FForm->ComLog->Count(), 17);

    // Saved as PDF from the report window: the register's own digits at their places.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        QTemporaryDir dir;
        auto dialogs = std::make_unique<TSaveTo>(dir.filePath(QStringLiteral("protocol.pdf")));
        TSaveTo* answers = dialogs.get();
        // The report owns the dialogs now; answers stays valid while the report is open.
        report->SetDialogs(std::move(dialogs));
        // No scan was run: the window asks first.
        F->Boxes.QueueAnswer(true);
        report->findChild<QToolButton*>(QStringLiteral("btnSaveToPDF"))->click();
        QCOMPARE(F->Boxes.LastText(), QStringLiteral("1 value on this protocol was not read from the "
                                                     "instrument: Spectrum Scan  Save anyway?"));
        // The proposed name is built from device ID and serial.
        QCOMPARE(answers->Proposed, QStringLiteral("K6040_SIM06040.pdf"));
        QVERIFY(answers->Errors.isEmpty());
        const auto words = PdfWords(dir.filePath(QStringLiteral("protocol.pdf")));
        // (text, right edge or left edge when negative, top), rows at x = 1070.
        const std::tuple<const char*, int, int> expected[] = {
            {"22000", 1570, 410},    {"[0x55F0]", 1810, 410},      {"[0x1D7E]", 1810, 360},
            {"[0x04E7]", 1810, 670}, {"[0x00001388]", -1670, 870}, {"[0x00000055]", -1670, 970}};
        for (const auto& [text, x, y] : expected) {
            const auto found = std::find_if(words.begin(), words.end(), [&](const auto& w) {
                return std::get<0>(w) == QLatin1String(text);
            });
            QVERIFY2(found != words.end(), text);
            const double edge = x < 0 ? std::get<1>(*found) : std::get<2>(*found);
            QVERIFY2(qAbs(edge - qAbs(x)) <= 1.5 && qAbs(std::get<3>(*found) - y) <= 1.5, text);
        }
    }
    report->close();
    // Closing removes the report from the panel's children.
    QTRY_VERIFY(FForm->findChildren<TPrintPreviewFrm*>().isEmpty());

    // The edit holds what the collection read: written untouched, it sends those digits back.
    FRequests->clear();
    // The Write is enabled again once the report is closed, hence the polling.
    QTRY_VERIFY(FForm->Action("acWriteInteg")->isEnabled());
    FForm->Action("acWriteInteg")->trigger();
    WaitForRequests(1);
    // 0x04E7 = 1255: the edit shows "126.0", yet the register's own digits go out, not 1260 =
    // 0x04EC.
    QCOMPARE(Requests(), QStringList{":0F06013204E7??"});
}

void TestK6040Frm::failedReadChangesNothingAndMarks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("write"); // empty: nothing to write
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("said");
    // A field, the controls that show it, its read, its Write (empty when there is none) and the
    // caption a refused Write names.
    struct TKind
    {
        const char* Name;
        const char* Field;
        QStringList Controls;
        const char* Read;
        const char* Write;
        const char* Caption;
    };
    const TKind kinds[] = {
        {"numeric edit",
         "u16_DAC_Offset_Zero_1",
         {"EOffset_Ch1_0"},
         "acDACChannel1_Read_0V",
         "acDACChannel1_Write_0V",
         "Offset-0 (Channel-1)"},
        {"float edit and the scan page's label",
         "u16_Integration_Time",
         {"EInteg", "lblIntegTime"},
         "acReadInteg",
         "acWriteInteg",
         "Integration Time"},
        {"signal analysis, its label and the calibration plot",
         "u32_Signal_Ref_1",
         {"ERef1", "Label1", "CalibGraph"},
         "acReadSignal1",
         "",
         "Reference (CH1)"},
        {"lamp label", "u32_Runtime_D2", {"lblD2Runtime"}, "acReadD2", "", "D2-Lamp Runtime"},
        {"identity text", "Serial", {"ESerial"}, "acReadInfo", "acWriteInfo", "Serial-#"},
        {"option boxes", "Options", {"cbOption1", "cbOption2"}, "acReadInfo", "acWriteInfo", "Option(s)"},
    };
    // Each fault with the start of the accessible description it must leave.
    const std::pair<const char*, const char*> faults[] = {
        {"time-out", "No answer at "},
        {"exception answer", "Refused: exception 02, illegal data address at "},
        {"not sent", "Not sent: the line was closed at "},
    };
    // Six kinds times three faults give 18 rows.
    for (const TKind& kind : kinds) {
        for (const auto& [fault, said] : faults)
            QTest::addRow("%s, %s", kind.Name, fault)
                << kind.Field << kind.Controls << kind.Read << kind.Write << kind.Caption << fault << said;
    }
}

void TestK6040Frm::failedReadChangesNothingAndMarks()
{
    QFETCH(QString, field);
    QFETCH(QStringList, controls);
    QFETCH(QString, read);
    QFETCH(QString, write);
    QFETCH(QString, caption);
    QFETCH(QString, fault);
    QFETCH(QString, said);
    Open();
    QAction* readAction =
        read == "acReadInfo" ? FForm->acReadInfo : FForm->Action(read.toLatin1().constData());
    QAction* writeAction = write.isEmpty()          ? nullptr
                           : write == "acWriteInfo" ? FForm->acWriteInfo
                                                    : FForm->Action(write.toLatin1().constData());
    // A real read first, so the controls hold the detector's values.
    readAction->trigger();
    QVERIFY(WaitUntilIdle());
    // The records are then set to values that differ from those, so a failed read that wrote to
    // them would show.
    K6040_Params_Data = EarlierParams();
    Common_Data_DeviceData = {};
    Common_Data_DeviceData.Serial = QStringLiteral("00099");
    K6040_Scan_Data = EarlierScan();
    // What the controls show before the fault.
    QStringList shown;
    for (const QString& name : controls)
        shown << Shown(FForm->findChild<QWidget*>(name));

    // Dropped reads get no answer, refused reads an exception 02, and with the line closed the
    // read cannot be sent.
    if (fault == "time-out")
        F->Sim->Faults.DropReads = {field};
    else if (fault == "exception answer")
        F->Sim->Faults.RefuseReads = {field};
    else
        FForm->acDisconnect->trigger();
    // Asks for this one field only.
    FForm->SendRxCOMItem(field);
    // The field is marked stale once its read failed.
    QTRY_VERIFY_WITH_TIMEOUT(FForm->FieldStates->IsStale(field), 5000);

    // Shown, plotted and stored as before.
    for (qsizetype i = 0; i < controls.size(); ++i)
        QCOMPARE(Shown(FForm->findChild<QWidget*>(controls[i])), shown[i]);
    QCOMPARE(K6040_Params_Data, EarlierParams());
    QCOMPARE(Common_Data_DeviceData.Serial, QStringLiteral("00099"));
    QCOMPARE(K6040_Scan_Data, EarlierScan());
    // Marked, and described for a screen reader.
    for (const QString& name : controls) {
        QWidget* value = ValueOf(FForm->findChild<QWidget*>(name));
        // Charts get no colour but do carry the description.
        if (!qobject_cast<TLineChart*>(value))
            QCOMPARE(value->palette().color(QPalette::Window), TFieldStates::MarkColor());
        QVERIFY2(value->accessibleDescription().startsWith(said), qPrintable(value->accessibleDescription()));
        QVERIFY(value->accessibleDescription().contains(" — shows the value read at "));
        // The tooltip gives the same text as the screen reader.
        QCOMPARE(value->toolTip(), value->accessibleDescription());
    }

    if (fault == "not sent")
        FForm->acConnect->trigger();
    // The line is back and the faults cleared, so only the stale mark can hold the Write back.
    F->Sim->Faults = {};
    if (writeAction) {
        // Its Write sends nothing while what the field shows may not be the detector's.
        F->Boxes.Clear();
        FRequests->clear();
        // Enabling after reconnecting happens later, hence the polling.
        QTRY_VERIFY(writeAction->isEnabled());
        writeAction->trigger();
        // Nothing queued, and the box names the field's caption.
        QCOMPARE(APPDataModule->ComQueueCount(), 0);
        QCOMPARE(F->Boxes.Shown().size(), 1);
        QVERIFY2(F->Boxes.LastText().contains(caption), qPrintable(F->Boxes.LastText()));
        QVERIFY(WaitUntilIdle());
        QVERIFY(FRequests->isEmpty());
    }
    // A good read takes the mark away; then the Write goes out, with what was read.
    readAction->trigger();
    QVERIFY(WaitUntilIdle());
    QVERIFY(!FForm->FieldStates->IsStale(field));
    for (const QString& name : controls)
        QCOMPARE(ValueOf(FForm->findChild<QWidget*>(name))->toolTip(), QString());
    if (writeAction) {
        F->Boxes.Clear();
        writeAction->trigger();
        QVERIFY(WaitUntilIdle());
        QVERIFY2(F->Boxes.Shown().isEmpty(), qPrintable(F->Boxes.LastText()));
        const TRegisterBank& bank = F->Sim->Simulator().Bank();
        // The bank holds what was read back: serial SIM06040, option word 1, 125 tenths, offset
        // 7550.
        if (field == "Serial")
            QCOMPARE(bank.GetString("Serial"), QStringLiteral("SIM06040"));
        else
            QCOMPARE(bank.Get(field), field == "Options" ? 1 : field == "u16_Integration_Time" ? 125 : 7550);
    }
}

void TestK6040Frm::readThenWriteSendsTheDigitsRead_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("frame");
    QTest::newRow("offset-0, channel 1") << "u16_DAC_Offset_Zero_1" << 7550 << "acDACChannel1_Read_0V"
                                         << "acDACChannel1_Write_0V"
                                         << "EOffset_Ch1_0"
                                         << "7550"
                                         << ":0F06012E1D7E??";
    // 22001 = 0x55F1.
    QTest::newRow("offset-span, channel 1") << "u16_DAC_Offset_Span_1" << 22001 << "acDACChannel1_Read_1V"
                                            << "acDACChannel1_Write_1V"
                                            << "EOffset_Ch1_1"
                                            << "22001"
                                            << ":0F06013055F1??";
    // 7551 = 0x1D7F.
    QTest::newRow("offset-0, channel 2") << "u16_DAC_Offset_Zero_2" << 7551 << "acDACChannel2_Read_0V"
                                         << "acDACChannel2_Write_0V"
                                         << "EOffset_Ch2_0"
                                         << "7551"
                                         << ":0F06012F1D7F??";
    QTest::newRow("offset-span, channel 2") << "u16_DAC_Offset_Span_2" << 65535 << "acDACChannel2_Read_1V"
                                            << "acDACChannel2_Write_1V"
                                            << "EOffset_Ch2_1"
                                            << "65535"
                                            << ":0F060131FFFF??";
    QTest::newRow("cut-off filter") << "u16_FilterWL" << 395 << "acReadCutoffWL"
                                    << "acWriteCutoffWL"
                                    << "ECutOffWL"
                                    << "395"
                                    << ":0F0600F8018B??";
    // Three significant digits: 125.5 ms shows as 126.0 and would go back as 1260.
    QTest::newRow("integration time 1255") << "u16_Integration_Time" << 1255 << "acReadInteg"
                                           << "acWriteInteg"
                                           << "EInteg"
                                           << "126.0"
                                           << ":0F06013204E7??";
    // 9999 tenths are 999.9 ms, shown as "1.00E+03", yet 9999 = 0x270F goes back.
    QTest::newRow("integration time vis 9999") << "u16_Integration_Time_Vis" << 9999 << "acReadIntegVis"
                                               << "acWriteIntegVis"
                                               << "EIntegVis"
                                               << "1.00E+03"
                                               << ":0F060134270F??";
    // Bit 5 has no box on the detector.
    QTest::newRow("identity") << "Options" << 0x21 << "acReadInfo"
                              << "acWriteInfo"
                              << ""
                              << ""
                              << ":0F06002E0021??";
}

void TestK6040Frm::readThenWriteSendsTheDigitsRead()
{
    QFETCH(QString, field);
    QFETCH(int, value);
    QFETCH(QString, read);
    QFETCH(QString, write);
    QFETCH(QString, edit);
    QFETCH(QString, shown);
    QFETCH(QString, frame);
    // The C locale, so the shown texts use '.'.
    QLocale::setDefault(QLocale::c());
    Open();
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    bank.Set(field, value);
    const bool identity = read == "acReadInfo";
    (identity ? FForm->acReadInfo : FForm->Action(read.toLatin1().constData()))->trigger();
    QVERIFY(WaitUntilIdle());
    if (!edit.isEmpty())
        QCOMPARE(FForm->findChild<TLabeledEdit*>(edit)->Text(), shown);
    // A scan rewrites the scan page's label; the edit still holds what was read.
    FForm->lblIntegTime->setText(QStringLiteral("??? msec."));
    FRequests->clear();
    (identity ? FForm->acWriteInfo : FForm->Action(write.toLatin1().constData()))->trigger();
    QVERIFY(WaitUntilIdle());
    QVERIFY2(F->Boxes.Shown().isEmpty(), qPrintable(F->Boxes.LastText()));
    if (identity) {
        // The identity Write sends several frames; the option word is one of them, and the other
        // identity values go back as read.
        QVERIFY(Requests().contains(frame));
        QCOMPARE(bank.GetString("ManufacturerDeviceID"), QStringLiteral("K6040"));
        QCOMPARE(bank.GetString("Serial"), QStringLiteral("SIM06040"));
    } else {
        QCOMPARE(Requests(), QStringList{frame});
    }
    // After the Write the register holds the value it held before.
    QCOMPARE(bank.Get(field), value);
}

void TestK6040Frm::refusedWriteIsTold_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("notSent");
    const QString refusedIt =
        QStringLiteral("was not stored: the instrument refused it (exception 03, illegal "
                       "data value).");
    QTest::newRow("cut-off filter") << "u16_FilterWL"
                                    << "acWriteCutoffWL"
                                    << "\"Wavelength\" " + refusedIt << 0;
    // The refused span of channel 2 is the second of Test ON's four writes: one was stored before
    // it, two were cancelled after it.
    QTest::newRow("Test ON") << "u16_DAC_Offset_Span_2"
                             << "btnTestOn"
                             << "\"Offset-Span (Channel-2)\" " + refusedIt +
                                    " The write before it was stored. The 2 writes after it were not sent."
                             << 2;
    QTest::newRow("0 mV") << "CMD_Owner_DACTest"
                          << "acDAC_0V"
                          << "\"DAC Test\" " + refusedIt << 0;
    // Serial is the sixth of eight identity writes: five stored before it, two cancelled after it.
    QTest::newRow("identity")
        << "Serial"
        << "acWriteInfo"
        << "\"Serial-#\" " + refusedIt +
               " The 5 writes before it were stored. The 2 writes after it were not sent."
        << 2;
}

void TestK6040Frm::refusedWriteIsTold()
{
    QFETCH(QString, refused);
    QFETCH(QString, trigger);
    QFETCH(QString, message);
    QFETCH(int, notSent);
    Open();
    // The identity is read first, since its Write needs a prior read.
    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    F->Sim->Faults.RefuseWrites = {refused};
    // The log is emptied, so only this Write's rows are counted.
    FForm->btnClearCOMLogClick();
    F->Boxes.Clear();
    if (auto* button = FForm->findChild<QPushButton*>(trigger))
        button->click();
    else if (trigger == "acWriteInfo")
        FForm->acWriteInfo->trigger();
    else
        FForm->Action(trigger.toLatin1().constData())->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(F->Boxes.Shown()[0].Kind, TMessageKind::Notice);
    QCOMPARE(F->Boxes.LastText(), message);
    // The log's cancelled rows must equal the writes not sent.
    int cancelled = 0;
    for (int row = 0; row < FForm->ComLog->Count(); ++row)
        cancelled += FForm->ComLog->Row(row).Kind == TComLogKind::Cancelled ? 1 : 0;
    QCOMPARE(cancelled, notSent);
}

void TestK6040Frm::protocolOfASilentOrRefusingDetector_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("failed");
    // A silent detector fails every field of the collection.
    QTest::newRow("silent") << "silent" << TK6040ProtocolCollection::Fields();
    QTest::newRow("refusing") << "refusing"
                              << QStringList{"Serial", "u32_Runtime_D2", "u16_Integration_Time"};
}

void TestK6040Frm::protocolOfASilentOrRefusingDetector()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, failed);
    QLocale::setDefault(QLocale::c());
    Open();
    // The records hold known earlier values before the collection.
    K6040_Params_Data = EarlierParams();
    Common_Data_DeviceData = {};
    Common_Data_DeviceData.ManufacturerDeviceID = QStringLiteral("K6041");
    Common_Data_DeviceData.Serial = QStringLiteral("00099");
    Common_Data_DeviceData.Version = QStringLiteral("1.22");
    if (fault == "silent")
        F->Sim->Faults.Silent = true;
    else
        F->Sim->Faults.RefuseReads = failed;
    QSignalSpy opened(FForm.data(), &TK6040Frm::ReportOpened);
    FForm->acPrint->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 30000);
    auto* report = qobject_cast<TPrintPreviewFrm*>(opened.first().at(0).value<QDialog*>());
    QVERIFY(report);
    // The report window is told which values were not read, so that it asks before printing them.
    QCOMPARE(report->FailedRegisters, failed);
    // The report's list and the collection's list agree.
    QCOMPARE(FForm->Collection->FailedFields(), failed);

    // Nothing of a read that failed went into the records: they hold what they held.
    const TK6040_Params& params = K6040_Params_Data;
    if (fault == "silent") {
        // A silent detector leaves every record as it was.
        QCOMPARE(params, EarlierParams());
        QCOMPARE(Common_Data_DeviceData.ManufacturerDeviceID, QStringLiteral("K6041"));
        QCOMPARE(Common_Data_DeviceData.Version, QStringLiteral("1.22"));
        // The edit still shows its initial text.
        QCOMPARE(FForm->EInteg->Text(), QStringLiteral("0")); // the edit too
    } else {
        // Refused fields keep their earlier values and raw digits; the others are updated, e.g.
        // the filter to 395 = 0x018B.
        QCOMPARE(Common_Data_DeviceData.Serial, QStringLiteral("00099"));
        QCOMPARE(Common_Data_DeviceData.ManufacturerDeviceID, QStringLiteral("K6040"));
        QCOMPARE(params.u32_Runtime_D2, QStringLiteral("2.0"));
        QCOMPARE(params.Raw.u32_Runtime_D2, QStringLiteral("00001C20"));
        QCOMPARE(params.u16_Integration_Time, QStringLiteral("12.0"));
        QCOMPARE(params.Raw.u16_Integration_Time, QStringLiteral("0078"));
        QCOMPARE(params.u16_FilterWL, QStringLiteral("395"));
        QCOMPARE(params.Raw.u16_FilterWL, QStringLiteral("018B"));
    }
    // No value is zero or empty: a failed read never stores a placeholder.
    for (const QString* value :
         {&params.u16_DAC_Offset_Zero_1, &params.u16_DAC_Offset_Zero_2, &params.u16_DAC_Offset_Span_1,
          &params.u16_DAC_Offset_Span_2, &params.u16_Integration_Time, &params.u16_FilterWL,
          &params.u32_Runtime_D2, &params.u32_Ignitions_D2, &params.u32_Energy_D2})
        QVERIFY2(*value != "0" && *value != "0.0" && !value->isEmpty(), qPrintable(*value));
    report->close();
    QTRY_VERIFY(FForm->findChildren<TPrintPreviewFrm*>().isEmpty());
}

void TestK6040Frm::scanFailsHonestly_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // Every message ends by saying the chart shows the previous scan.
    const QString previous = QStringLiteral(" The chart shows the previous scan.");
    QTest::newRow("silent detector") << "silent"
                                     << "The scan failed while selecting the scan program (no answer)." +
                                            previous;
    QTest::newRow("state read unanswered")
        << "drop state"
        << "The scan failed while asking for the detector's state during the reference scan (no answer)." +
               previous;
    // Messages count blocks from 1, so a refused first block reads "block 1 of 153".
    QTest::newRow("block refused") << "refuse block"
                                   << "The scan failed while reading block 1 of 153 of the reference scan "
                                      "(refused: exception 02, illegal "
                                      "data address)." +
                                          previous;
    // The limit is 180 s of the scan's own clock.
    QTest::newRow("still scanning after the wait limit")
        << "wait limit"
        << "The scan failed: the detector still reports a scan after 180 s." + previous;
}

void TestK6040Frm::scanFailsHonestly()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    Open();
    FForm->OperationPager->setCurrentIndex(1);
    K6040_Scan_Data = EarlierScan();
    // The earlier scan is plotted, so the chart after the failure can be compared with it.
    FForm->ShowScanGraph();
    FForm->lblIntegTime->setText(QStringLiteral("12.0 msec."));
    const QList<QPointF> signal = FForm->ScanGraph->Points(TK6040Frm::ScanLine_Signal);
    const QList<QPointF> reference = FForm->ScanGraph->Points(TK6040Frm::ScanLine_Reference);
    qint64 now = 0;
    // The scan's clock becomes a counter the test moves; the wait-limit row jumps it without
    // waiting.
    FForm->Scan->Clock = [&now] { return now; };
    FForm->Scan->ScanTimer->setInterval(250);
    TSimFaults& faults = F->Sim->Faults;
    if (fault == "silent")
        faults.Silent = true;
    else if (fault == "drop state")
        faults.DropReads = {"u16_DetectorState"};
    else if (fault == "refuse block")
        faults.RefuseReads = {"u32_Scan_Data_1"};
    FForm->Button3->click();
    QVERIFY(FForm->IsScanning());
    if (fault == "wait limit") {
        // Once the state is being polled, 181000 ms moves the clock past the 180 s limit.
        QTRY_VERIFY(Requests().contains(":0F0405EC0001??"));
        now += 181000;
    }
    // The failure ends the scan within 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->IsScanning(), 20000);
    QTRY_COMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(F->Boxes.Shown()[0].Kind, TMessageKind::Notice);
    QCOMPARE(F->Boxes.LastText(), message);
    // "Start Scan" is back; the chart, the lists and the label keep the previous scan.
    QTRY_VERIFY(FForm->Button3->isEnabled());
    QCOMPARE(FForm->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(FForm->ScanGraph->Points(TK6040Frm::ScanLine_Signal), signal);
    QCOMPARE(FForm->ScanGraph->Points(TK6040Frm::ScanLine_Reference), reference);
    QCOMPARE(K6040_Scan_Data, EarlierScan());
    QCOMPARE(FForm->lblIntegTime->text(), QStringLiteral("12.0 msec."));
    // Nothing more goes out for that scan.
    QVERIFY(WaitUntilIdle());
    const qsizetype sent = FRequests->size();
    // 800 ms covers three ticks of the 250 ms timer.
    QTest::qWait(800);
    QCOMPARE(FRequests->size(), sent);
    QCOMPARE(F->Boxes.Shown().size(), 1);
    if (fault == "wait limit") {
        QVERIFY(!Requests().contains(K6040::ScanBlockRequest(*FForm->ModBus, 0)));
        QVERIFY(!Requests().contains(":0F0601614001??"));
    }
    // The lambda refers to this function's local now; the panel lives on until cleanup, so the
    // clock must not keep that reference.
    FForm->Scan->Clock = [] { return qint64(0); };
}

void TestK6040Frm::losingTheLineEndsEveryWait_data()
{
    QTest::addColumn<QString>("wait");
    QTest::addColumn<bool>("lost");
    QTest::addColumn<QString>("said");
    // Four waits times two ways of losing the line give 8 rows; said is the phrase the message
    // must contain.
    for (const char* wait :
         {"scan reading its blocks", "scan between two state reads", "stream", "protocol collection"}) {
        for (const bool lost : {false, true}) {
            const QString said = QString(wait).startsWith("scan") ? "The scan failed"
                                 : QString(wait) == "stream"      ? "The diagnostic stream "
                                                                  : "The protocol was not opened";
            QTest::addRow("%s, %s", wait, lost ? "port lost" : "Disconnect") << QString(wait) << lost << said;
        }
    }
}

void TestK6040Frm::losingTheLineEndsEveryWait()
{
    QFETCH(QString, wait);
    QFETCH(bool, lost);
    QFETCH(QString, said);
    // The line under a name of its own, so that the instrument can come back under it.
    const QString link = F->Config.filePath(QStringLiteral("ttyK6040"));
    QVERIFY(F->Sim->CreateLink(link));
    // The data module opens the link's name, not the pseudo-terminal's.
    APPDataModule->ComPort1->SetPort(link);
    Open();
    if (wait == "scan reading its blocks") {
        FForm->Scan->ScanTimer->setInterval(250);
        FForm->Button3->click();
        // Block 3 being asked for puts the scan in the middle of its block reads.
        QTRY_VERIFY_WITH_TIMEOUT(Requests().contains(K6040::ScanBlockRequest(*FForm->ModBus, 3)), 20000);
    } else if (wait == "scan between two state reads") {
        // Nothing of the scan is on the line or queued when the line goes: the port's close ends it.
        FForm->Scan->ScanTimer->setInterval(60000);
        FForm->Button3->click();
        // Four requests, then nothing on the line until the next state read 60 s later.
        QTRY_COMPARE(FRequests->size(), 4);
        QVERIFY(WaitUntilIdle());
    } else if (wait == "stream") {
        FForm->Button5->click();
        QTRY_VERIFY_WITH_TIMEOUT(FForm->CalibGraph->Points(TK6040Frm::CalibLine_Sig).size() >= 3, 10000);
    } else {
        // 100 ms per answer keeps the collection running when the line goes.
        F->Sim->Faults.DelayMs = 100;
        FForm->acPrint->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(FRequests->size() >= 4, 10000);
    }
    QVERIFY(FForm->IsScanning() || FForm->IsStreaming() || FForm->IsCollecting());
    F->Boxes.Clear();
    // Requests seen before the event.
    const qsizetype before = FRequests->size();
    if (lost) {
        // The spy goes first because it is attached to the simulator; destroying the simulator
        // takes the pseudo-terminal away, and the port is lost.
        FRequests.reset();
        F->Sim.reset();
    } else {
        // An ordinary Disconnect.
        FForm->acDisconnect->trigger();
    }
    // Scan, stream and collection all end, and the data module's port is closed.
    QTRY_VERIFY(!FForm->IsScanning() && !FForm->IsStreaming() && !FForm->IsCollecting());
    QVERIFY(!APPDataModule->ComPort1->Connected());
    // One message for the event, saying what ended.
    QTRY_COMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(F->Boxes.Shown()[0].Kind, TMessageKind::Notice);
    // What happened to the line may come first, in the same message.
    QVERIFY2(F->Boxes.LastText().contains(said), qPrintable(F->Boxes.LastText()));
    // Here the message ends saying whether the line was lost or closed.
    if (wait == "scan between two state reads")
        QVERIFY2(F->Boxes.LastText().endsWith(
                     QStringLiteral("The scan failed: the line was %1. The chart shows the previous scan.")
                         .arg(lost ? "lost" : "closed")),
                 qPrintable(F->Boxes.LastText()));
    if (!lost) {
        // Nothing went out after the event but the stream's stop, on the line it still held.
        const QStringList stop = wait == "stream" ? QStringList{":0F06015E0000??"} : QStringList{};
        // Checked once it arrived and again 1.2 s later.
        QTRY_COMPARE(Requests().mid(before), stop);
        QTest::qWait(1200);
        QCOMPARE(Requests().mid(before), stop);
    } else {
        // The line is gone; the wait gives a late second box time to show.
        QTest::qWait(1200);
    }
    QCOMPARE(F->Boxes.Shown().size(), 1);

    // The next Connect resumes nothing: the user starts it again.
    if (lost) {
        // A new simulator under the same link name, with a new spy.
        F->Sim = std::make_unique<TSimulatedInstrument>("K6040");
        QVERIFY(F->Sim->Start());
        QVERIFY(F->Sim->CreateLink(link));
        FRequests = std::make_unique<QSignalSpy>(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    }
    FRequests->clear();
    F->Boxes.Clear();
    QTRY_VERIFY(FForm->acConnect->isEnabled());
    FForm->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
    // 1.5 s after reconnecting nothing has been sent: nothing resumed by itself.
    QTest::qWait(1500);
    QVERIFY2(FRequests->isEmpty(), qPrintable(Requests().join(' ')));
    QVERIFY(!FForm->IsScanning() && !FForm->IsStreaming() && !FForm->IsCollecting());
    QVERIFY(F->Boxes.Shown().isEmpty());
    QVERIFY(FForm->findChildren<TPrintPreviewFrm*>().isEmpty());
    QVERIFY(FForm->Button3->isEnabled() && FForm->Button5->isEnabled());
}

// Makes the application object and runs every private slot of the class, each data row between
// init and cleanup.
QTEST_MAIN(TestK6040Frm)
#include "tst_K6040Frm.moc"
