// The pump panel against the simulated pump on a pseudo-terminal, through the real engine.
#include "modbus/DeviceData.h"
#include "panels/K2040Frm.h"

#include "util/NumberFormat.h"
#include "widgets/FieldStates.h"
#include "widgets/HtmlStatusBar.h"
#include "widgets/LabeledEdit.h"
#include "widgets/LineChart.h"
#include "widgets/TitleStrip.h"
#include "widgets/TriStateCheckBox.h"

#include "PanelFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QValidator>

namespace {

// The program every write test starts from: flow, time, A to D per step (step 0 has no time).
QStringList ProgramRow(int step)
{
    // Flow rises by 0.125 ml/min per step, so step 0 gets 1.000 and step 20 gets 3.500. Time rises
    // by 2.5 min per step, so step 20 gets 50.0.
    const double flow = 1.0 + step * 0.125;
    const double time = step * 2.5;
    // A falls by 4.5 per step and B takes the rest of 100, so the shares of each row add to 100.
    // For example, step 20 has A 10.0 and B 90.0, while C and D stay 0.
    const double a = 100.0 - step * 4.5;
    // The list is in grid order after the step column: Flow, Time, A, B, C, D. Flow has three
    // digits after the point and the others have one.
    return {FormatFixed(flow, 6, 3),      FormatFixed(time, 6, 1), FormatFixed(a, 6, 1),
            FormatFixed(100.0 - a, 6, 1), FormatFixed(0.0, 6, 1),  FormatFixed(0.0, 6, 1)};
}

// An answer as the engine hands it over: without ":" and line end, with the instrument's LRC.
QString Answer(const QString& body)
{
    // The appended check text comes from the simulator's own LRC routine, so a fed answer ends the
    // same way the line's answers do.
    return body + TInstrumentSimulator::Lrc(body);
}

// Expected display texts are built with the same formatter that produces the values typed into the
// panel.
QString Fixed(double value, int digits)
{
    return FormatFixed(value, 6, digits);
}

} // namespace

// Each slot runs with a fresh fixture from init. Most slots connect the panel to the simulated
// pump through Open. The rest build an unconnected form and push answers straight into it with
// Feed.
class TestK2040Frm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void layoutAndCaptions();
    void actionsFollowThePort();
    void gradientProgramWrittenAndReadBack();
    void gradientStepDecoding_data();
    void gradientStepDecoding();
    void gradientWriteStops_data();
    void gradientWriteStops();
    void mapFollowsTheOptions();
    void startTwiceThenStop();
    void runningPumpShowsFlowAndPressure();
    void statusDecoders_data();
    void statusDecoders();
    void statusPollOrderAndLog();
    void pollWaitsForASlowInstrument();
    void pollSurvivesAReadDuringThePoll();
    void disconnectKeepsWhatIsShown();
    void vacuumPlotAfterClear_data();
    void vacuumPlotAfterClear();
    void pumpSettings();
    void pumpSettingsRefused_data();
    void pumpSettingsRefused();
    void unknownPumpHeadGoesBackAsRead();
    void degasserSettings();
    void resetParameters();
    void closedDuringTheResetPause();
    void closingReleasesTheSlots();
    void unansweredPollsAreCountedAndMarked();
    void lineLossStopsEverything_data();
    void lineLossStopsEverything();
    void startWatchesARunningPumpAgain();

private:
    void Open(TUserState level = usCustomer);
    void FillProgram();
    // The request texts of the logged Tx rows, in order; only those of registers starting with `prefix`.
    QStringList SentFrames(const QString& prefix = {}) const;
    QStringList LoggedFields() const;
    void Feed(const QString& field, const QString& answer, bool timedOut = false);

    // Built anew for every test function by init and dropped by cleanup; lineLossStopsEverything
    // also replaces its simulator.
    std::unique_ptr<TPanelFixture> F;
    // A QPointer becomes null when the form deletes itself on close. The closing tests wait on
    // that, and cleanup then deletes nothing a second time.
    QPointer<TK2040Frm> FForm;
};

void TestK2040Frm::init()
{
    // Every test function starts from the customer level; Open can raise it, as
    // mapFollowsTheOptions does with usOrvan.
    F = std::make_unique<TPanelFixture>("K2040", usCustomer);
}

void TestK2040Frm::cleanup()
{
    // The form is deleted before the fixture it was created under is reset. Deleting a null
    // QPointer, left by a form that closed itself, does nothing.
    delete FForm.data();
    F.reset();
}

void TestK2040Frm::Open(TUserState level)
{
    // The user level is set before the form is constructed.
    F->Module->SetUserState(level);
    FForm = new TK2040Frm;
    FForm->show();
    // The connection goes through the panel's own action, as a user would make it, and the port
    // must report Connected afterwards.
    FForm->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
}

void TestK2040Frm::FillProgram()
{
    // Steps 0 to GradientSteps - 1 each get their ProgramRow values. Grid column 0 holds the step
    // number, so grid column c takes row[c - 1].
    for (int step = 0; step < TK2040Frm::GradientSteps; ++step) {
        const QStringList row = ProgramRow(step);
        for (int column = TK2040Frm::gcFlow; column < TK2040Frm::GradientColumns; ++column)
            FForm->SetGradientCell(step, column, row[column - 1]);
    }
}

// An empty prefix matches every field, which gives all transmitted frames in log order.
QStringList TestK2040Frm::SentFrames(const QString& prefix) const
{
    QStringList frames;
    for (const TComLogRow& row : FForm->ComLog->Rows()) {
        if (row.Kind == TComLogKind::Tx && row.Field.startsWith(prefix))
            frames << row.Frame;
    }
    return frames;
}

// Only Tx rows are taken, so each request appears once even when its answer was logged as well.
QStringList TestK2040Frm::LoggedFields() const
{
    QStringList fields;
    for (const TComLogRow& row : FForm->ComLog->Rows()) {
        if (row.Kind == TComLogKind::Tx)
            fields << row.Field;
    }
    return fields;
}

void TestK2040Frm::Feed(const QString& field, const QString& answer, bool timedOut)
{
    // The item stands in for a finished queue item, with the given text as its received buffer. A
    // timed-out item gets both the IsTimeout flag and the TimedOut outcome, so either check sees
    // it.
    auto item = std::make_shared<TComQueueItem>(field, QString());
    item->RxBuffer = answer;
    item->IsTimeout = timedOut;
    item->Outcome = timedOut ? TComOutcome::TimedOut : TComOutcome::Answered;
    // As the engine reports it: to its owner, then to the line's log.
    FForm->ReceivePacket(item);
    FForm->LogReceivedPacket(item);
}

void TestK2040Frm::layoutAndCaptions()
{
    // An unconnected form is enough here, because only construction and the initial state are
    // checked.
    FForm = new TK2040Frm;
    // The global K2040Frm pointer refers to the form just created.
    QCOMPARE(K2040Frm.data(), FForm.data());
    QCOMPARE(FForm->objectName(), QStringLiteral("K2040Frm"));
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Active Instrument: ORVAN K 2040/2045 HPLC Pump System"));
    QCOMPARE(FForm->StatusPanel->Caption(), QStringLiteral("<B>  ORVAN K 2040/2045</B> HPLC Pump System"));
    QCOMPARE(FForm->StatusBar->PanelText(2), QStringLiteral("K2040 Status:"));
    QStringList pages;
    for (int i = 0; i < FForm->Pager->count(); ++i)
        pages << FForm->Pager->tabText(i);
    // The panel has five pages, with the communication log last.
    QCOMPARE(pages, (QStringList{"Instrument Information", "Instrument Settings", "Instrument Operation",
                                 "Vacuum", "Communication Log"}));

    QCOMPARE(FForm->cbOption[0]->text(), QStringLiteral("Low-Pressure Quaternary Gradient"));
    QCOMPARE(FForm->cbOption[1]->text(), QStringLiteral("High Pressure Binary Gradient"));
    QCOMPARE(FForm->cbOption[2]->text(), QStringLiteral("Vacuum Degasser"));
    // Only three option boxes carry captions; the fourth is hidden.
    QVERIFY(FForm->cbOption[3]->isHidden());
    QVERIFY(FForm->cbOption[0]->isEnabled() && FForm->EDeviceID->isEnabled());
    QVERIFY(!FForm->cbDC[0]->isEnabled());

    QCOMPARE(FForm->EHeadConstant->Text(), Fixed(1.0, 3));
    QCOMPARE(FForm->EMixCycleFactor->Text(), Fixed(2.1, 3));
    // These are the defaults shown before any read: head constant 1.000, mixing factor 2.100 and
    // pressure zero 1.
    QCOMPARE(FForm->EPressureZero->Text(), QStringLiteral("1"));
    QCOMPARE(FForm->EHeadConstant->CaptionLabel()->buddy(), FForm->EHeadConstant->Edit());
    QCOMPARE(FForm->EHeadConstant->Caption(), QStringLiteral("Head Constant (Flow):"));
    QCOMPARE(FForm->ECBPumphead->count(), 5);
    QCOMPARE(FForm->ECBPumphead->itemText(4), QStringLiteral("Semi-Preparative - Stainless Steel"));
    QCOMPARE(FForm->cbDegasserMode->currentIndex(), -1);
    QCOMPARE(FForm->cbDegasserMode->placeholderText(), QStringLiteral("Hysteresis Mode"));
    QCOMPARE(FForm->EVacFailTime->Suffix(), QStringLiteral(" sec."));
    QCOMPARE(FForm->EVacFailTime->Hint(), QStringLiteral("(default: 180)"));
    QCOMPARE(FForm->EVacLevel->Hint(), QStringLiteral("(default: 800)"));
    // Each of the three combo boxes must be the buddy of some label on the form, so its caption
    // gives it a keyboard shortcut.
    for (QComboBox* combo : {FForm->ECBPumphead, FForm->cbDegasserMode, FForm->cbPumpSpeed}) {
        bool labelled = false;
        for (QLabel* label : FForm->findChildren<QLabel*>())
            labelled = labelled || label->buddy() == combo;
        QVERIFY2(labelled, qPrintable(combo->objectName()));
    }

    // There are 21 rows for steps 0 to 20, and 7 columns: the step number followed by the six
    // program values.
    QCOMPARE(FForm->GradientGrid->rowCount(), 21);
    QCOMPARE(FForm->GradientGrid->columnCount(), 7);
    QStringList headers;
    for (int column = 0; column < 7; ++column)
        headers << FForm->GradientGrid->horizontalHeaderItem(column)->text();
    QCOMPARE(headers, (QStringList{"#", "Flow", "Time", "A-%", "B-%", "C-%", "D-%"}));
    QCOMPARE(FForm->GradientCell(20, TK2040Frm::gcStep), QStringLiteral("20"));
    // The step-number cell cannot be edited.
    QVERIFY(!(FForm->GradientGrid->item(3, TK2040Frm::gcStep)->flags() & Qt::ItemIsEditable));
    // Flow to C-% take the floating-point editor, D-% the plain text editor.
    for (int column = TK2040Frm::gcFlow; column <= TK2040Frm::gcD; ++column) {
        const QModelIndex index = FForm->GradientGrid->model()->index(3, column);
        // The editor the delegate would create for row 3 is built column by column without opening
        // it in the grid. The unique_ptr deletes it afterwards.
        std::unique_ptr<QWidget> editor(FForm->GradientGrid->itemDelegate()->createEditor(
            FForm->GradientGrid, QStyleOptionViewItem(), index));
        auto* line = qobject_cast<QLineEdit*>(editor.get());
        QVERIFY(line);
        // The five columns from Flow to C-% have a validator, and D-% has none. A bad D-% text is
        // therefore caught only when the program is written, as the "empty cell" row of
        // gradientWriteStops shows.
        QCOMPARE(line->validator() != nullptr, column != TK2040Frm::gcD);
        if (line->validator()) {
            // "1x" with the cursor at its end must be Invalid, not just Intermediate, because
            // QLineEdit rejects only Invalid input as it is typed.
            QString typed = QStringLiteral("1x");
            int position = 2;
            QCOMPARE(line->validator()->validate(typed, position), QValidator::Invalid);
        }
    }
    QCOMPARE(FForm->ESFlow->Suffix(), QStringLiteral(" ml/min"));
    QCOMPARE(FForm->ESA->Caption(), QStringLiteral("A"));
    QVERIFY(FForm->ESPressure->IsReadOnly());

    // The placeholder stays until a vacuum reading arrives.
    QCOMPARE(FForm->lblVacuumPlot->text(), QStringLiteral("Current Vacuum Level:  ??? mBar"));
    QCOMPARE(FForm->VacuumGraph->XCaption(), QStringLiteral("Time [min.]"));
    QCOMPARE(FForm->VacuumGraph->YCaption(), QStringLiteral("Vacuum [mBar]"));
    QCOMPARE(FForm->FPumpState, psStopped);
    QVERIFY(!FForm->FIsK2047);
    // A fresh form polls nothing: both timers are idle until the pump or the vacuum plot is
    // started.
    QVERIFY(!FForm->PumpStatusTimer->isActive() && !FForm->VacuumTimer->isActive());
}

void TestK2040Frm::actionsFollowThePort()
{
    FForm = new TK2040Frm;
    // QTRY is used because the action states may follow the port only after events are processed.
    QTRY_VERIFY(FForm->acSearchDevice->isEnabled());
    QVERIFY(FForm->acConnect->isEnabled() && FForm->acSetupComPort->isEnabled());
    for (QAction* action : {FForm->acReadLimits, FForm->acReadProgram, FForm->acResetParams,
                            FForm->acStartPump, FForm->acStopPump, FForm->acWriteInfo, FForm->acPrint})
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    QVERIFY(!FForm->btnVacuumStart->isEnabled());

    FForm->acConnect->trigger();
    // Once connected, the port's own actions are disabled and the instrument actions are enabled.
    // Stop stays off because the pump is still stopped.
    QTRY_VERIFY(FForm->acReadLimits->isEnabled());
    for (QAction* action : {FForm->acReadInfo, FForm->acWriteInfo, FForm->acWriteLimits, FForm->acDisconnect,
                            FForm->acReadProgram, FForm->acWriteProgram, FForm->acResetParams,
                            FForm->acDegaserRead, FForm->acDegaserWrite, FForm->acStartPump})
        QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
    for (QAction* action :
         {FForm->acSearchDevice, FForm->acConnect, FForm->acSetupComPort, FForm->acStopPump})
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    QVERIFY(FForm->btnVacuumStart->isEnabled());
}

void TestK2040Frm::gradientProgramWrittenAndReadBack()
{
    Open();
    FillProgram();
    // Row 2 (step 1) as the pump's documentation gives it.
    FForm->SetGradientCell(1, TK2040Frm::gcFlow, Fixed(1.5, 1));
    FForm->SetGradientCell(1, TK2040Frm::gcTime, Fixed(2.5, 1));
    FForm->SetGradientCell(1, TK2040Frm::gcA, Fixed(60, 0));
    FForm->SetGradientCell(1, TK2040Frm::gcB, Fixed(40, 0));
    FForm->SetGradientCell(1, TK2040Frm::gcC, QStringLiteral("0"));
    FForm->SetGradientCell(1, TK2040Frm::gcD, QStringLiteral("0"));
    // A write queues one request per step, 21 in all, before any of them goes out.
    FForm->acWriteProgram->trigger();
    QCOMPARE(APPDataModule->ComQueueCount(), 21);
    QVERIFY(WaitUntilIdle());
    const QStringList written = SentFrames();
    QCOMPARE(written.size(), 21);
    // This is Modbus function 16 to slave 0x0F at register 332 (0x14C). It carries five registers
    // (ten bytes), because step 0 has no time: flow 1.000 as 1000, A 100.0 as 1000, then B, C and
    // D as 0.
    QCOMPARE(written[0], QStringLiteral(":0F10014C00050A03E803E8000000000000??"));
    // Step 1 starts at 337 (0x151) with six registers. They hold flow 1.5 as 1500, time 2.5 as 25,
    // A 60 as 600 and B 40 as 400, then C and D as 0. Flow goes in thousandths and every other
    // column in tenths.
    QCOMPARE(written[1], QStringLiteral(":0F10015100060C05DC00190258019000000000??"));
    // Each later step is six registers further on, so step 20 starts at 337 + 19 × 6 = 451
    // (0x1C3).
    QCOMPARE(written[20].left(15), QStringLiteral(":0F1001C300060C"));
    QCOMPARE(LoggedFields().first(), QStringLiteral("GRAD-0"));
    QCOMPARE(FForm->ComLog->Markup(0, lcDescription), QStringLiteral("0000"));
    // The log rows alternate Tx and Rx, so each odd row is the answer to the write before it.
    for (int row = 1; row < FForm->ComLog->Count(); row += 2)
        QCOMPARE(FForm->ComLog->Row(row).Kind, TComLogKind::Rx); // every write was answered

    TRegisterBank& bank = F->Sim->Simulator().Bank();
    // Step 1 landed at 337 and 338: 1.5 × 1000 = 1500 and 2.5 × 10 = 25.
    QCOMPARE(bank.Holding(337), 1500);
    QCOMPARE(bank.Holding(338), 25);
    // Register 456 is step 20's D-%, the last register of the program (451 + 5).
    QCOMPARE(bank.Holding(456), 0);
    QCOMPARE(bank.Holding(451), 3500); // step 20: 1 + 20 × 0.125 ml/min
    QCOMPARE(bank.Holding(452), 500);  // 50.0 min

    // The grid is emptied so that only the read can fill it again.
    for (int step = 0; step < 21; ++step) {
        for (int column = 1; column < 7; ++column)
            FForm->SetGradientCell(step, column, QString());
    }
    // The log is cleared so that SentFrames returns only the reads.
    FForm->btnClearCOMLogClick();
    FForm->acReadProgram->trigger();
    QCOMPARE(APPDataModule->ComQueueCount(), 21);
    QVERIFY(WaitUntilIdle());
    const QStringList read = SentFrames();
    QCOMPARE(read.size(), 21);
    // Reads use function 3 over the same ranges as the writes: five registers from 332 for step 0,
    // and six from 337 onward for the other steps.
    QCOMPARE(read[0], QStringLiteral(":0F03014C0005??"));
    QCOMPARE(read[1], QStringLiteral(":0F0301510006??"));
    QCOMPARE(read[2], QStringLiteral(":0F0301570006??"));  // 343
    QCOMPARE(read[20], QStringLiteral(":0F0301C30006??")); // 451

    // Read-back flow is shown with four digits after the point and the other columns with one.
    // Step 0 has no time register, yet its time cell shows 0.0.
    QCOMPARE(FForm->GradientCell(1, TK2040Frm::gcFlow), Fixed(1.5, 4));
    QCOMPARE(FForm->GradientCell(1, TK2040Frm::gcTime), Fixed(2.5, 1));
    QCOMPARE(FForm->GradientCell(1, TK2040Frm::gcA), Fixed(60, 1));
    QCOMPARE(FForm->GradientCell(0, TK2040Frm::gcTime), Fixed(0, 1));
    for (int step = 2; step < 21; ++step) {
        const QStringList row = ProgramRow(step);
        // For steps 2 to 20 the flow is parsed from ProgramRow and compared at four digits; the
        // other texts must match ProgramRow exactly.
        QCOMPARE(FForm->GradientCell(step, TK2040Frm::gcFlow), Fixed(ParseFloat(row[0]).value(), 4));
        QCOMPARE(FForm->GradientCell(step, TK2040Frm::gcTime), row[1]);
        QCOMPARE(FForm->GradientCell(step, TK2040Frm::gcA), row[2]);
        QCOMPARE(FForm->GradientCell(step, TK2040Frm::gcB), row[3]);
    }
}

void TestK2040Frm::gradientStepDecoding_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("step");
    QTest::addColumn<QList<double>>("row"); // flow, time, A, B, C, D

    // The documented example of a step-0 answer.
    QTest::newRow("step 0") << "GRAD-0" << Answer("0F030A05DC0258019000000000") << 0
                            << QList<double>{1.5, 0, 60, 40, 0, 0};
    // Step 0's ten data bytes hold 1500, 600, 400, 0 and 0, with no time, which gives 1.5, 60, 40,
    // 0, 0. Step 7 has twelve bytes: 0x00FA = 250 thousandths gives 0.25 ml/min, and 0x00C8 = 200
    // tenths gives 20.0 min. The shares are 30, 50, 100 and 200 tenths, which gives 3, 5, 10 and
    // 20 %.
    QTest::newRow("step 7") << "GRAD-7" << Answer("0F030C00FA00C8001E0032006400C8") << 7
                            << QList<double>{0.25, 20, 3, 5, 10, 20};
    // Silence is no step: the row keeps what it showed.
    QTest::newRow("timed out") << "GRAD-4" << QString() << 4 << QList<double>{9, 9, 9, 9, 9, 9};
}

void TestK2040Frm::gradientStepDecoding()
{
    QFETCH(QString, field);
    QFETCH(QString, answer);
    QFETCH(int, step);
    QFETCH(QList<double>, row);
    FForm = new TK2040Frm;
    // Every value cell of the step is set to "9" first, so an answer that changes nothing shows up
    // as untouched cells.
    for (int column = 1; column < 7; ++column)
        FForm->SetGradientCell(step, column, QStringLiteral("9"));
    // An empty answer is fed as a timeout.
    Feed(field, answer, answer.isEmpty());
    const auto shown = [&](double value, int decimals) {
        return answer.isEmpty() ? QStringLiteral("9") : Fixed(value, decimals);
    };
    QCOMPARE(FForm->GradientCell(step, TK2040Frm::gcFlow), shown(row[0], 4));
    for (int column = TK2040Frm::gcTime; column <= TK2040Frm::gcD; ++column)
        QCOMPARE(FForm->GradientCell(step, column), shown(row[column - 1], 1));
    // The next row must stay empty, so an answer fills only the step it was asked for.
    QCOMPARE(FForm->GradientCell(step + 1, TK2040Frm::gcFlow), QString());
}

void TestK2040Frm::gradientWriteStops_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // the message shown, whole

    // This builds the tail of the message for each stop point. For example, step 5 gives "Steps 0
    // to 4 were sent; step 5 and the ones after it were not.", while steps 0, 1 and 2 have their
    // own wording.
    const auto sent = [](int step) {
        return step == 0   ? QStringLiteral(" Nothing of the program was sent.")
               : step == 1 ? QStringLiteral(" Step 0 was sent; step 1 and the ones after it were not.")
               : step == 2
                   ? QStringLiteral(" Steps 0 and 1 were sent; step 2 and the ones after it were not.")
                   : QStringLiteral(" Steps 0 to %1 were sent; step %2 and the ones after it were not.")
                         .arg(step - 1)
                         .arg(step);
    };
    QTest::newRow("not a number") << 3 << int(TK2040Frm::gcFlow) << "abc"
                                  << "Step 3, \"Flow\": 'abc' is not a valid floating point value." + sent(3);
    QTest::newRow("empty cell") << 5 << int(TK2040Frm::gcD) << ""
                                << "Step 5, \"D-%\" is empty." + sent(5);
    // "nan" and "inf" are refused as text that is not a number, not reported as values out of
    // range.
    QTest::newRow("not a number: nan")
        << 1 << int(TK2040Frm::gcTime) << "nan"
        << "Step 1, \"Time\": 'nan' is not a valid floating point value." + sent(1);
    QTest::newRow("not a number: inf")
        << 4 << int(TK2040Frm::gcA) << "inf"
        << "Step 4, \"A-%\": 'inf' is not a valid floating point value." + sent(4);
    // Flow may run from 0 to 65.535 ml/min, which is 0 to 65535 thousandths, the span of one
    // 16-bit Modbus register.
    const QString flowRange = QString("(%1 to %2 ml/min).").arg(Fixed(0, 3), Fixed(65.535, 3));
    QTest::newRow("negative flow") << 2 << int(TK2040Frm::gcFlow) << "-1"
                                   << "Step 2, \"Flow\": -1 ml/min is out of range " + flowRange + sent(2);
    const QString tooHigh = Fixed(65.536, 3);
    // 65.536 is the first flow above the range: 65536 thousandths no longer fits.
    QTest::newRow("flow too high") << 0 << int(TK2040Frm::gcFlow) << tooHigh
                                   << QString("Step 0, \"Flow\": %1 ml/min is out of range ").arg(tooHigh) +
                                          flowRange + sent(0);
    // The message quotes the cell text as typed, "1e30", not a reformatted number.
    QTest::newRow("flow 1e30") << 6 << int(TK2040Frm::gcFlow) << "1e30"
                               << "Step 6, \"Flow\": 1e30 ml/min is out of range " + flowRange + sent(6);
    // Shares and time are sent in tenths, so both end at 6553.5.
    const QString shareRange = QString("(%1 to %2 %).").arg(Fixed(0, 1), Fixed(6553.5, 1));
    QTest::newRow("share too high") << 9 << int(TK2040Frm::gcB) << "7000"
                                    << "Step 9, \"B-%\": 7000 % is out of range " + shareRange + sent(9);
    QTest::newRow("share -1e30") << 20 << int(TK2040Frm::gcC) << "-1e30"
                                 << "Step 20, \"C-%\": -1e30 % is out of range " + shareRange + sent(20);
    const QString timeRange = QString("(%1 to %2 min).").arg(Fixed(0, 1), Fixed(6553.5, 1));
    QTest::newRow("time too long") << 12 << int(TK2040Frm::gcTime) << "6554"
                                   << "Step 12, \"Time\": 6554 min is out of range " + timeRange + sent(12);
}

void TestK2040Frm::gradientWriteStops()
{
    QFETCH(int, step);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Open();
    // A marker value is put into the faulty step's first register. It must survive, because
    // nothing of that step is sent.
    F->Sim->Simulator().Bank().SetHolding(TK2040Frm::GradientStepAddress(step), 4321);
    FillProgram();
    FForm->SetGradientCell(step, column, text);
    FForm->acWriteProgram->trigger();
    // Exactly one message box is shown, and its full text is compared.
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(F->Boxes.LastText(), message);
    // The steps before the faulty one stay queued and reach the pump; nothing of it or after it is sent.
    QCOMPARE(APPDataModule->ComQueueCount(), step);
    QVERIFY(WaitUntilIdle());
    QCOMPARE(SentFrames().size(), step);
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    // Step 0 has no step before it. For any other step, the previous step's flow shows that the
    // write got that far. For example, with the fault at step 3, step 2's 1.25 ml/min must read
    // 1250.
    if (step > 0)
        QCOMPARE(bank.Holding(TK2040Frm::GradientStepAddress(step - 1)),
                 RoundHalfEven((1.0 + (step - 1) * 0.125) * 1000));
    QCOMPARE(bank.Holding(TK2040Frm::GradientStepAddress(step)), 4321);
}

void TestK2040Frm::mapFollowsTheOptions()
{
    Open(usOrvan);
    // The spy records each request frame exactly as the simulator received it.
    QSignalSpy requests(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    // Sends one vacuum read and returns the last request frame. If the read fails or nothing
    // arrives, it returns an empty string.
    auto vacuumRequest = [&] {
        requests.clear();
        FForm->SendRxCOMItem("Vacuum_Level");
        return WaitUntilIdle() && !requests.isEmpty()
                   ? QString::fromLatin1(requests.last().first().toByteArray())
                   : QString();
    };
    // With no option set, vacuum is read with function 4 from input register 124 (0x7C).
    QCOMPARE(vacuumRequest(), QStringLiteral(":0F04007C0001??"));

    // The identity written with "High Pressure Binary Gradient", then read back: Options 0002.
    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    // Only bit 1 is checked, so the Options value written is 2.
    for (int bit = 0; bit < 4; ++bit)
        FForm->cbOption[bit]->SetChecked(bit == 1);
    FForm->acWriteInfo->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(F->Sim->Simulator().Bank().Get("Options"), 2);
    QVERIFY(!FForm->FIsK2047); // only an answer switches
    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    QVERIFY(FForm->cbOption[1]->Checked());
    // Reading Options back with bit 1 set switches the form to the K2047 register map.
    QVERIFY(FForm->FIsK2047);
    // A silent Options read is no news: the map stays.
    F->Sim->Faults.Silent = true;
    FForm->SendRxCOMItem("Options");
    QVERIFY(WaitUntilIdle());
    QVERIFY(FForm->FIsK2047);
    F->Sim->Faults.Silent = false;
    // In the K2047 map the vacuum read goes to input register 121 (0x79).
    QCOMPARE(vacuumRequest(), QStringLiteral(":0F0400790001??"));
    QVERIFY(FForm->ESVacuum->Text().toInt() > 0); // the pump answers at the K2047 address
    FForm->btnClearCOMLogClick();
    FForm->acDegaserRead->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(SentFrames().first(), QStringLiteral(":0F0300E50001??")); // Pump_Degaser_Enabled at 229
    QVERIFY(FForm->cbDegasserEnabled->isChecked());
    // The degasser values come from the K2047 addresses; the simulator holds 800 there as its
    // vacuum level.
    QCOMPARE(FForm->EVacLevel->Text(), QStringLiteral("800"));

    // The failed Options read holds the identity back until it is read again.
    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    FForm->cbOption[1]->SetChecked(false);
    FForm->acWriteInfo->trigger();
    QVERIFY(WaitUntilIdle());
    // An answered Options read without bit 1 switches the map back, and vacuum is read from 124
    // again.
    FForm->SendRxCOMItem("Options");
    QVERIFY(WaitUntilIdle());
    QVERIFY(!FForm->FIsK2047);
    QCOMPARE(vacuumRequest(), QStringLiteral(":0F04007C0001??"));
    QVERIFY(FForm->ESVacuum->Text().toInt() > 0);
}

void TestK2040Frm::startTwiceThenStop()
{
    Open();
    // Right after connecting, Stop is off and Start is on.
    QTRY_VERIFY(!FForm->acStopPump->isEnabled());
    QVERIFY(FForm->acStartPump->isEnabled());
    // The first Start puts the pump on hold and starts the status poll.
    FForm->acStartPump->trigger();
    QCOMPARE(FForm->FPumpState, psHold);
    QVERIFY(FForm->PumpStatusTimer->isActive());
    QTRY_VERIFY(FForm->acStopPump->isEnabled());
    QVERIFY(FForm->acStartPump->isEnabled());
    // The second Start makes it run; Start then becomes disabled and Stop stays enabled.
    FForm->acStartPump->trigger();
    QCOMPARE(FForm->FPumpState, psRun);
    QTRY_VERIFY(!FForm->acStartPump->isEnabled());
    QVERIFY(FForm->acStopPump->isEnabled());
    FForm->acStartPumpExecute(); // in psRun nothing happens
    QCOMPARE(FForm->FPumpState, psRun);
    FForm->PumpStatusTimer->stop(); // keep the log to the commands
    QVERIFY(WaitUntilIdle());
    // Only the two triggered starts sent anything, and both sent the same frame: function 6
    // writing 1 to register 300 (0x12C). The pump then reports state 2.
    QCOMPARE(SentFrames("CMD_"), (QStringList{":0F06012C0001??", ":0F06012C0001??"}));
    QCOMPARE(F->Sim->Simulator().Bank().Get("Pump_State"), 2);

    // Stop goes to psStopped at once and ends the poll. It writes 1 to register 301 (0x12D), and
    // the pump reports state 0.
    FForm->acStopPump->trigger();
    QCOMPARE(FForm->FPumpState, psStopped);
    QVERIFY(!FForm->PumpStatusTimer->isActive());
    QTRY_VERIFY(!FForm->acStopPump->isEnabled());
    QVERIFY(FForm->acStartPump->isEnabled());
    QVERIFY(WaitUntilIdle());
    QCOMPARE(SentFrames("CMD_").last(), QStringLiteral(":0F06012D0001??"));
    QCOMPARE(F->Sim->Simulator().Bank().Get("Pump_State"), 0);
}

void TestK2040Frm::runningPumpShowsFlowAndPressure()
{
    Open();
    FForm->acStartPump->trigger();
    // The status poll runs once a second; the flow ramps towards the program's 1 ml/min.
    QTRY_VERIFY_WITH_TIMEOUT(ParseFloat(FForm->ESFlow->Text()).value_or(0) > 0.3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(ParseFloat(FForm->ESPressure->Text()).value_or(0) > 10, 10000);
    // The flow never rises above the 1 ml/min it ramps towards.
    QVERIFY(ParseFloat(FForm->ESFlow->Text()).value_or(0) <= 1.0);
    QTRY_COMPARE(FForm->ESA->Text(), Fixed(100, 1));
    QTRY_VERIFY(ParseFloat(FForm->ESVacuum->Text()).value_or(0) > 0);
    // With the poll stopped, readings are taken by calling the tick handler directly.
    FForm->acStopPump->trigger();
    QVERIFY(!FForm->PumpStatusTimer->isActive());
    QVERIFY(WaitUntilIdle());
    FForm->PumpStatusTimerTimer();
    QVERIFY(WaitUntilIdle());
    const double running = ParseFloat(FForm->ESFlow->Text()).value_or(0);
    // The pause of 1.5 s gives the stopped pump time to lose flow between the two reads.
    QTest::qWait(1500);
    FForm->PumpStatusTimerTimer();
    QVERIFY(WaitUntilIdle());
    // An unreadable text counts as 1, and 1 is never below a running flow that was at most 1.0, so
    // the check fails on it.
    QVERIFY(ParseFloat(FForm->ESFlow->Text()).value_or(1) < running); // ramping down
}

void TestK2040Frm::statusDecoders_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("shown");

    // 0x05DC = 1500 thousandths is shown as 1.500.
    QTest::newRow("flow") << "Pump_Status_Flow" << Answer("0F040205DC") << "ESFlow" << Fixed(1.5, 3);
    // 0x04D2 = 1234 tenths is shown as 123.4.
    QTest::newRow("pressure") << "Pump_Status_Pressure" << Answer("0F040204D2") << "ESPressure"
                              << Fixed(123.4, 1);
    // The shares are tenths: 600 gives 60.0, 400 gives 40.0, 1 gives 0.1 and 1000 gives 100.0.
    QTest::newRow("A") << "Pump_Status_A" << Answer("0F04020258") << "ESA" << Fixed(60, 1);
    QTest::newRow("B") << "Pump_Status_B" << Answer("0F04020190") << "ESB" << Fixed(40, 1);
    QTest::newRow("C") << "Pump_Status_C" << Answer("0F04020001") << "ESC" << Fixed(0.1, 1);
    QTest::newRow("D") << "Pump_Status_D" << Answer("0F040203E8") << "ESD" << Fixed(100, 1);
    // 0x0320 = 800 mBar is shown as a plain integer.
    QTest::newRow("vacuum") << "Vacuum_Level" << Answer("0F04020320") << "ESVacuum"
                            << "800";
    // Silence shows nothing new: the field keeps its text and is marked.
    QTest::newRow("flow timed out") << "Pump_Status_Flow" << QString() << "ESFlow"
                                    << "x";
    QTest::newRow("vacuum timed out") << "Vacuum_Level" << QString() << "ESVacuum"
                                      << "x";
}

void TestK2040Frm::statusDecoders()
{
    QFETCH(QString, field);
    QFETCH(QString, answer);
    QFETCH(QString, display);
    QFETCH(QString, shown);
    FForm = new TK2040Frm;
    // The display is found by its object name, so each data row names the edit it expects.
    auto* edit = FForm->findChild<TLabeledEdit*>(display);
    QVERIFY(edit);
    // The placeholder "x" shows whether the answer changed the text.
    edit->SetText("x");
    Feed(field, answer, answer.isEmpty());
    QCOMPARE(edit->Text(), shown);
    if (field == QLatin1String("Vacuum_Level")) {
        // A reading is plotted; a missing one is not plotted as a perfect vacuum.
        QCOMPARE(FForm->VacuumGraph->Points(0).size(), answer.isEmpty() ? 0 : 1);
        QCOMPARE(FForm->lblVacuumPlot->text(), answer.isEmpty()
                                                   ? QStringLiteral("Current Vacuum Level:  ??? mBar")
                                                   : QStringLiteral("Current Vacuum Level: 800 mBar"));
        // A vacuum answer leaves no log row, while any other status answer adds one Rx row.
        QCOMPARE(FForm->ComLog->Count(), 0);
    } else {
        QCOMPARE(FForm->ComLog->Count(), 1);
    }
}

void TestK2040Frm::statusPollOrderAndLog()
{
    Open();
    // One tick queues seven reads: the six pump values and then the vacuum level.
    FForm->PumpStatusTimerTimer();
    QCOMPARE(APPDataModule->ComQueueCount(), 7);
    QVERIFY(WaitUntilIdle());
    // Vacuum_Level is read last and logged neither way.
    QCOMPARE(LoggedFields(), (QStringList{"Pump_Status_Flow", "Pump_Status_Pressure", "Pump_Status_A",
                                          "Pump_Status_B", "Pump_Status_C", "Pump_Status_D"}));
    // That gives 12 rows: six requests and six answers.
    QCOMPARE(FForm->ComLog->Count(), 12);
    QVERIFY(FForm->ESVacuum->Text().toInt() > 0);
    QCOMPARE(FForm->ESA->Text(), Fixed(100, 1));
    // Once answered, the next poll goes out.
    FForm->PumpStatusTimerTimer();
    QCOMPARE(APPDataModule->ComQueueCount(), 7);
    QVERIFY(WaitUntilIdle());
    // The second poll adds another 12 rows.
    QCOMPARE(FForm->ComLog->Count(), 24);
}

void TestK2040Frm::pollWaitsForASlowInstrument()
{
    Open();
    // With the pump silent, the first tick's seven reads stay waiting. The second status tick and
    // the vacuum tick add nothing while they are outstanding.
    F->Sim->Faults.Silent = true;
    FForm->PumpStatusTimerTimer();
    FForm->PumpStatusTimerTimer();
    FForm->VacuumTimerTimer();
    QCOMPARE(APPDataModule->ComQueueCount(), 7);
    FForm->acDisconnect->trigger(); // every waiting read comes back unanswered
    FForm->acConnect->trigger();
    FForm->PumpStatusTimerTimer();
    // After the reconnect a tick queues a full poll again, so the unanswered reads did not leave
    // the poll blocked.
    QCOMPARE(APPDataModule->ComQueueCount(), 7);
}

void TestK2040Frm::pollSurvivesAReadDuringThePoll()
{
    Open();
    // Each answer is delayed by 100 ms.
    F->Sim->Faults.DelayMs = 100;
    FForm->PumpStatusTimerTimer();
    QTest::qWait(50); // the first status read is on the line
    // The info read is queued while the poll is still going.
    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    // The spy starts only after the line is idle, so it counts just the next poll.
    QSignalSpy requests(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    FForm->PumpStatusTimerTimer();
    // A new tick queues reads again, which shows the interrupted poll has finished.
    QVERIFY(APPDataModule->ComQueueCount() > 0);
    QVERIFY(WaitUntilIdle());
    // At least the six status reads reach the pump.
    QVERIFY(requests.size() >= 6);
}

void TestK2040Frm::disconnectKeepsWhatIsShown()
{
    Open();
    FForm->acReadInfo->trigger();
    QVERIFY(WaitUntilIdle());
    for (int bit = 0; bit < 4; ++bit)
        FForm->cbOption[bit]->SetChecked(bit == 1);
    // The map flag is set by hand, not by a read, so a disconnect must leave it alone as well.
    FForm->FIsK2047 = true;
    // A copy of the shared identity is kept to compare against after the disconnect.
    const auto identity = Common_Data_DeviceData;
    FForm->SetGradientCell(3, TK2040Frm::gcFlow, QStringLiteral("1.2500"));
    FForm->ESFlow->SetText(QStringLiteral("1.500"));
    FForm->EHeadConstant->SetText(QStringLiteral("12.5"));

    FForm->acReadInfo->trigger();
    FForm->acReadProgram->trigger();
    FForm->acReadLimits->trigger();
    FForm->PumpStatusTimerTimer();
    // The 21 program reads alone take the queue past 20.
    QVERIFY(APPDataModule->ComQueueCount() > 20);
    FForm->acDisconnect->trigger(); // the one on the line is abandoned, the rest were never sent
    // The queue is empty at once, without waiting for timeouts.
    QCOMPARE(APPDataModule->ComQueueCount(), 0);

    // None of the abandoned reads changed what the form shows.
    QCOMPARE(FForm->GradientCell(3, TK2040Frm::gcFlow), QStringLiteral("1.2500"));
    QCOMPARE(FForm->ESFlow->Text(), QStringLiteral("1.500"));
    QCOMPARE(FForm->EHeadConstant->Text(), QStringLiteral("12.5"));
    QVERIFY(FForm->FIsK2047);
    QVERIFY(FForm->cbOption[1]->Checked());
    QCOMPARE(Common_Data_DeviceData.ManufacturerDeviceID, identity.ManufacturerDeviceID);
    QCOMPARE(Common_Data_DeviceData.Serial, identity.Serial);
    QCOMPARE(Common_Data_DeviceData.Version, identity.Version);
    // The copy holds a serial number, so the comparison above is between real data.
    QVERIFY(!identity.Serial.isEmpty());
}

void TestK2040Frm::vacuumPlotAfterClear_data()
{
    QTest::addColumn<bool>("timerOn");
    QTest::addColumn<double>("x");
    // x is where the first point after a clear lands.
    QTest::newRow("vacuum timer on") << true << 1.0;
    QTest::newRow("vacuum timer off") << false << 0.0;
}

void TestK2040Frm::vacuumPlotAfterClear()
{
    QFETCH(bool, timerOn);
    QFETCH(double, x);
    Open();
    // The pump is put on hold first. Starting the vacuum plot then pauses the status poll and
    // leaves the pump state at psHold.
    FForm->acStartPump->trigger();
    QVERIFY(WaitUntilIdle());
    FForm->btnVacuumStart->click();
    QVERIFY(!FForm->PumpStatusTimer->isActive());
    QVERIFY(FForm->VacuumTimer->isActive());
    QCOMPARE(FForm->VacuumTimer->interval(), 1000);
    QCOMPARE(FForm->FPumpState, psHold);
    // A minute per tick, and ticks only when the test calls them.
    FForm->VacuumTimer->setInterval(60000);
    QVERIFY(WaitUntilIdle());
    // Starting the plot took one reading at time 0.
    QCOMPARE(FForm->VacuumGraph->Points(0).size(), 1);
    QCOMPARE(FForm->VacuumGraph->Points(0)[0].x(), 0.0);
    // One tick adds a point one interval later: 60000 ms is 1.0 minute.
    FForm->VacuumTimerTimer();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->VacuumGraph->Points(0).size(), 2);
    QCOMPARE(FForm->VacuumGraph->Points(0)[1].x(), 1.0);
    const int reading = int(FForm->VacuumGraph->Points(0)[1].y());
    QCOMPARE(FForm->lblVacuumPlot->text(), QStringLiteral("Current Vacuum Level: %1 mBar").arg(reading));
    // The simulator's vacuum lies between 700 and 1100 mBar.
    QVERIFY(reading > 700 && reading < 1100);

    // Stopping the plot turns the status poll back on for the held pump. The test stops that poll
    // again so that no tick runs behind its back.
    if (!timerOn) {
        FForm->btnVacuumStop->click();
        QVERIFY(!FForm->VacuumTimer->isActive());
        QVERIFY(FForm->PumpStatusTimer->isActive()); // the running pump is watched again
        FForm->PumpStatusTimer->stop();
    }
    FForm->btnVacuumClear->click();
    QVERIFY(FForm->VacuumGraph->Points(0).isEmpty());
    // Clearing the plot resets the plot time to 0.
    QCOMPARE(FForm->FVacuumPlotTime, 0.0);
    // With the timer on, a tick plots at 0 + 1 minute = 1.0. With it off, a single read plots at
    // the reset time 0.0.
    if (timerOn)
        FForm->VacuumTimerTimer();
    else
        FForm->SendRxCOMItem("Vacuum_Level");
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->VacuumGraph->Points(0).size(), 1);
    QCOMPARE(FForm->VacuumGraph->Points(0)[0].x(), x);
    // Vacuum reads never reach the log.
    for (const TComLogRow& row : FForm->ComLog->Rows())
        QVERIFY(row.Field != QLatin1String("Vacuum_Level"));
}

void TestK2040Frm::pumpSettings()
{
    Open();
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    // The stored values are 3 for the head type, thousandths for the three factors and the mixing
    // factor, and a plain integer for pressure zero.
    bank.Set("Pump_Head_Installed", 3);
    bank.Set("Pump_Head_Constant", 1234);
    bank.Set("Pump_Pressure_Compensation", 987);
    bank.Set("Pump_Compressibility", 1050);
    bank.Set("Pump_Pressure_Zero", 7);
    bank.Set("Pump_MixCycle_Factor", 2100);
    // The settings come in as six reads, in the order checked below.
    FForm->acReadLimits->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(LoggedFields(),
             (QStringList{"Pump_Head_Installed", "Pump_Head_Constant", "Pump_Pressure_Compensation",
                          "Pump_Compressibility", "Pump_Pressure_Zero", "Pump_MixCycle_Factor"}));
    // Value 3 selects "Analytical - PEEK".
    QCOMPARE(FForm->ECBPumphead->currentText(), QStringLiteral("Analytical - PEEK"));
    // 1234, 987, 1050 and 2100 thousandths are shown as 1.234, 0.987, 1.050 and 2.100.
    QCOMPARE(FForm->EHeadConstant->Text(), Fixed(1.234, 3));
    QCOMPARE(FForm->EPressureComp->Text(), Fixed(0.987, 3));
    QCOMPARE(FForm->ECompressibility->Text(), Fixed(1.05, 3));
    QCOMPARE(FForm->EPressureZero->Text(), QStringLiteral("7"));
    QCOMPARE(FForm->EMixCycleFactor->Text(), Fixed(2.1, 3));

    // Halves go to the even neighbour: 1062.5 -> 1062, 1187.5 -> 1188.
    FForm->ECBPumphead->setCurrentIndex(4);
    FForm->EHeadConstant->SetText(Fixed(1.0625, 4));
    FForm->EPressureComp->SetText(Fixed(1.1875, 4));
    // Spaces around the text are accepted, and the value is 0.
    FForm->ECompressibility->SetText(QStringLiteral(" 0 "));
    FForm->EPressureZero->SetText(QStringLiteral("12"));
    // 65.535 is the largest factor accepted; it becomes 65535.
    FForm->EMixCycleFactor->SetText(Fixed(65.535, 3));
    FForm->btnClearCOMLogClick();
    FForm->acWriteLimits->trigger();
    QVERIFY(WaitUntilIdle());
    // The first write is function 6 to register 210 (0xD2) with value 4, the selected combo index.
    QCOMPARE(SentFrames().first(), QStringLiteral(":0F0600D20004??"));
    QCOMPARE(bank.Get("Pump_Head_Installed"), 4);
    QCOMPARE(bank.Get("Pump_Head_Constant"), 1062);
    QCOMPARE(bank.Get("Pump_Pressure_Compensation"), 1188);
    QCOMPARE(bank.Get("Pump_Compressibility"), 0);
    QCOMPARE(bank.Get("Pump_Pressure_Zero"), 12);
    QCOMPARE(bank.Get("Pump_MixCycle_Factor"), 65535);
    // A valid set of values is written without any message.
    QVERIFY(F->Boxes.Shown().isEmpty());
}

void TestK2040Frm::pumpSettingsRefused_data()
{
    QTest::addColumn<QString>("edit"); // the field made faulty; empty: no pump head selected
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("queued");
    QTest::addColumn<QString>("message");

    // With no head type selected, the write stops before anything is queued.
    QTest::newRow("no pump head selected") << ""
                                           << "" << 0 << "No item is selected in \"Pump Head Type\"";
    // The head constant is the second value, so only the head type was queued before it.
    QTest::newRow("negative head constant") << "EHeadConstant"
                                            << "-1" << 1
                                            << "\"Head Constant (Flow)\": -1 is out of range (0.000 to "
                                               "65.535). The value before it was sent; this "
                                               "value and the ones after it were not.";
    // Compressibility is the fourth value, so three values are queued.
    QTest::newRow("compressibility not a number") << "ECompressibility"
                                                  << "x1" << 3 << "'x1' is not a valid floating point value.";
    // "1.5" is typed through the formatter, so its decimal sign matches the one quoted in the
    // message. The integer field refuses it.
    QTest::newRow("pressure zero not an integer")
        << "EPressureZero"
        << "1.5" << 4 << QString("'%1' is not a valid integer value.").arg(Fixed(1.5, 1));
    // 70 is above 65.535; the five values before it are queued.
    QTest::newRow("mixing factor too high")
        << "EMixCycleFactor"
        << "70" << 5
        << "\"Mixing-Cycle Factor\": 70 is out of range (0.000 to 65.535). "
           "The 5 values before it were sent; this "
           "value and the ones after it were not.";
}

void TestK2040Frm::pumpSettingsRefused()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(int, queued);
    QFETCH(QString, message);
    Open();
    if (!edit.isEmpty()) {
        // A valid head type is selected, so the edited field is the only fault.
        FForm->ECBPumphead->setCurrentIndex(2);
        FForm->findChild<TLabeledEdit*>(edit)->SetText(text == "1.5" ? Fixed(1.5, 1) : text);
    }
    FForm->acWriteLimits->trigger();
    QCOMPARE(APPDataModule->ComQueueCount(), queued);
    QCOMPARE(F->Boxes.Shown().size(), 1);
    // The message is matched by its start, and its full text is printed on failure.
    QVERIFY2(F->Boxes.LastText().startsWith(message), qPrintable(F->Boxes.LastText()));
    QVERIFY(WaitUntilIdle());
    // Exactly the queued values reach the line, and nothing after the fault follows later.
    QCOMPARE(SentFrames().size(), queued);
}

void TestK2040Frm::unknownPumpHeadGoesBackAsRead()
{
    // A head type the panel has no item for selects nothing; left alone, it is written back as it was read.
    Open();
    // An index is selected first, so the -1 below shows that the read cleared it.
    FForm->ECBPumphead->setCurrentIndex(1);
    // Value 7 matches none of the five items, numbered 0 to 4.
    Feed("Pump_Head_Installed", Answer("0F03020007"));
    QCOMPARE(FForm->ECBPumphead->currentIndex(), -1);
    FForm->acWriteLimits->trigger();
    QVERIFY(F->Boxes.Shown().isEmpty());
    QVERIFY(WaitUntilIdle());
    // The 7 goes back unchanged to register 210.
    QVERIFY(SentFrames().contains(QStringLiteral(":0F0600D20007??")));
}

void TestK2040Frm::degasserSettings()
{
    Open();
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    bank.Set("Pump_Degaser_Enabled", 0);
    bank.Set("Pump_Degaser_Mode", 2); // anything but 1 is continuous
    bank.Set("Pump_Degaser_Speed", 1);
    bank.Set("Pump_Degaser_VacuumLevel", 750);
    bank.Set("Pump_Degaser_VacuumTime", 240);
    bank.Set("Pump_Degaser_VacuumHysteresis", 15);
    // The six degasser settings are read in this order.
    FForm->acDegaserRead->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(LoggedFields(), (QStringList{"Pump_Degaser_Enabled", "Pump_Degaser_Mode", "Pump_Degaser_Speed",
                                          "Pump_Degaser_VacuumLevel", "Pump_Degaser_VacuumTime",
                                          "Pump_Degaser_VacuumHysteresis"}));
    QCOMPARE(SentFrames().first(), QStringLiteral(":0F0300E30001??")); // 227 in the K2040 map
    QVERIFY(!FForm->cbDegasserEnabled->isChecked());
    // Mode 2 selects index 0.
    QCOMPARE(FForm->cbDegasserMode->currentIndex(), 0);
    // Speed 1 shows "High Speed".
    QCOMPARE(FForm->cbPumpSpeed->currentText(), QStringLiteral("High Speed"));
    QCOMPARE(FForm->EVacLevel->Text(), QStringLiteral("750"));
    QCOMPARE(FForm->EVacFailTime->Text(), QStringLiteral("240"));
    QCOMPARE(FForm->EHysteresis->Text(), QStringLiteral("15"));

    FForm->cbDegasserEnabled->setChecked(true);
    FForm->cbDegasserMode->setCurrentIndex(1);
    FForm->cbPumpSpeed->setCurrentIndex(0);
    FForm->EVacLevel->SetText("820");
    FForm->EVacFailTime->SetText("180");
    FForm->EHysteresis->SetText("20");
    FForm->btnClearCOMLogClick();
    FForm->acDegaserWrite->trigger();
    QVERIFY(WaitUntilIdle());
    // Six single-register writes go out: 1 to 227, mode 1 to 228 and speed 0 to 229. Then 820
    // (0x334) goes to 232, 180 (0xB4) to 233 and 20 (0x14) to 234.
    QCOMPARE(SentFrames(), (QStringList{":0F0600E30001??", ":0F0600E40001??", ":0F0600E50000??",
                                        ":0F0600E80334??", ":0F0600E900B4??", ":0F0600EA0014??"}));
    QCOMPARE(bank.Get("Pump_Degaser_Enabled"), 1);
    QCOMPARE(bank.Get("Pump_Degaser_VacuumLevel"), 820);

    // A fresh read shows what the pump kept.
    FForm->EVacLevel->SetText("0");
    FForm->acDegaserRead->trigger();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->EVacLevel->Text(), QStringLiteral("820"));
    QCOMPARE(FForm->cbDegasserMode->currentIndex(), 1);

    // With no speed selected, the write stops at the third value after sending the enabled flag
    // and the mode: two frames.
    FForm->cbPumpSpeed->setCurrentIndex(-1);
    FForm->btnClearCOMLogClick();
    FForm->acDegaserWrite->trigger();
    QVERIFY(F->Boxes.LastText().startsWith("No item is selected in \"Pump Speed\""));
    QVERIFY(WaitUntilIdle());
    QCOMPARE(SentFrames().size(), 2);
}

void TestK2040Frm::resetParameters()
{
    Open();
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    // A head constant other than the default makes the reset visible.
    bank.Set("Pump_Head_Constant", 1500);
    FForm->acStartPump->trigger();
    QVERIFY(WaitUntilIdle());
    QVERIFY(FForm->PumpStatusTimer->isActive());
    QTRY_VERIFY(FForm->acResetParams->isEnabled());
    QTest::qWait(1500); // let the pump run up a little runtime
    QVERIFY(WaitUntilIdle());
    QVERIFY(bank.Get("Pump_Runtime") >= 1);
    FForm->btnClearCOMLogClick();

    QSignalSpy requests(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    // The value stays -1 until the pause ends. At that moment it records how many requests had
    // reached the pump.
    qsizetype sentDuringPause = -1;
    connect(FForm->ResetPauseTimer, &QTimer::timeout, this, [&] { sentDuringPause = requests.size(); });
    // The reset starts a 1 s pause. Nothing is queued yet and the status poll is stopped.
    FForm->acResetParams->trigger();
    QVERIFY(FForm->ResetPauseTimer->isActive());
    QCOMPARE(FForm->ResetPauseTimer->interval(), 1000);
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
    QVERIFY(!FForm->PumpStatusTimer->isActive());
    // The window stays usable, but the pump's actions wait for the pause.
    QTRY_VERIFY(!FForm->acStopPump->isEnabled());
    for (QAction* action :
         {FForm->acReadLimits, FForm->acResetParams, FForm->acStartPump, FForm->acDisconnect})
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    QVERIFY(!FForm->btnVacuumStart->isEnabled());

    // The pause is 1 s; the test waits up to 3 s for it to end.
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->ResetPauseTimer->isActive(), 3000);
    // No request went out during the pause.
    QCOMPARE(sentDuringPause, 0);
    // The status poll of the running pump resumes after the pause.
    QVERIFY(FForm->PumpStatusTimer->isActive());
    FForm->PumpStatusTimer->stop();
    QVERIFY(WaitUntilIdle());
    // After the pause, the first three requests are the reset commands, in this order.
    QCOMPARE(LoggedFields().mid(0, 3),
             (QStringList{"CMD_Load_Default", "CMD_Reset_Runtime", "CMD_Params_Save"}));
    // The defaults are back: the head constant is 1000 again.
    QCOMPARE(bank.Get("Pump_Head_Constant"), 1000);
    // At most 1 is allowed, because runtime may grow again after the reset.
    QVERIFY(bank.Get("Pump_Runtime") <= 1);
    QTRY_VERIFY(FForm->acResetParams->isEnabled());
    QVERIFY(FForm->acStopPump->isEnabled() && FForm->btnVacuumStart->isEnabled());
}

void TestK2040Frm::closedDuringTheResetPause()
{
    Open();
    QSignalSpy requests(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    FForm->acResetParams->trigger();
    // The form is closed while the reset pause is still running.
    FForm->close();
    QTRY_VERIFY(!FForm);
    // The wait of 1300 ms runs past the 1000 ms pause. Neither a request nor a queued item may
    // appear.
    QTest::qWait(1300);
    QCOMPARE(requests.size(), 0);
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
}

void TestK2040Frm::closingReleasesTheSlots()
{
    Open();
    // The spy is attached before the close, while the form still exists.
    QSignalSpy closed(FForm.data(), &TDevicePanel::PanelClosed);
    FForm->acStartPump->trigger();
    FForm->PumpStatusTimerTimer();
    FForm->close();
    QTRY_VERIFY(!FForm);
    QCOMPARE(closed.size(), 1);
    // After closing, the engine's receive and transmit callbacks are cleared.
    QVERIFY(!APPDataModule->OnRxItem && !APPDataModule->OnTxItem);
    // The port is closed with the panel gone, and events are then allowed to run.
    APPDataModule->ComPort1->Close();
    QTest::qWait(100);
}

void TestK2040Frm::unansweredPollsAreCountedAndMarked()
{
    Open();
    F->Sim->Faults.Silent = true;
    FForm->PumpStatusTimerTimer();
    // The longer limit allows for seven reads that each end by timeout.
    QVERIFY(WaitUntilIdle(15000));
    // Seven reads went unanswered: six status values and the vacuum level.
    QCOMPARE(FForm->StatusBar->PanelText(8), QStringLiteral("<b>7</b> no answer"));
    // Never read: the displays keep their texts, marked as such; nothing is plotted.
    for (TLabeledEdit* display : {FForm->ESFlow, FForm->ESPressure, FForm->ESD, FForm->ESVacuum}) {
        QCOMPARE(display->Text(), QString());
        QCOMPARE(display->Edit()->palette().color(QPalette::Base), TFieldStates::MarkColor());
        QVERIFY2(display->Edit()->accessibleDescription().startsWith("No answer at "),
                 qPrintable(display->objectName()));
        QVERIFY(display->Edit()->accessibleDescription().endsWith(" — never read"));
    }
    QCOMPARE(FForm->lblVacuumPlot->text(), QStringLiteral("Current Vacuum Level:  ??? mBar"));
    QCOMPARE(FForm->lblVacuumPlot->palette().color(QPalette::Window), TFieldStates::MarkColor());
    QVERIFY(FForm->VacuumGraph->Points(0).isEmpty());

    // Answered again: fresh values, no marks; the count is this connection's.
    F->Sim->Faults.Silent = false;
    FForm->PumpStatusTimerTimer();
    QVERIFY(WaitUntilIdle());
    QCOMPARE(FForm->ESD->Text(), Fixed(0, 1));
    QVERIFY(FForm->ESVacuum->Edit()->accessibleDescription().isEmpty());
    QVERIFY(FForm->lblVacuumPlot->palette().color(QPalette::Window) != TFieldStates::MarkColor());
    QCOMPARE(FForm->VacuumGraph->Points(0).size(), 1);
    // Answered polls do not lower the count.
    QCOMPARE(FForm->StatusBar->PanelText(8), QStringLiteral("<b>7</b> no answer"));
}

void TestK2040Frm::lineLossStopsEverything_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<bool>("unplug");
    // Four running states, each ended in two ways, give eight rows.
    for (const char* running : {"status poll", "vacuum plot", "reset pause", "nothing"}) {
        QTest::addRow("%s, Disconnect", running) << QString(running) << false;
        QTest::addRow("%s, unplugged", running) << QString(running) << true;
    }
}

void TestK2040Frm::lineLossStopsEverything()
{
    QFETCH(QString, running);
    QFETCH(bool, unplug);
    Open();
    if (running == "status poll") {
        FForm->acStartPump->trigger();
        // At least four log rows means the poll is already under way.
        QTRY_VERIFY(FForm->ComLog->Count() >= 4);
    } else if (running == "vacuum plot") {
        FForm->btnVacuumStart->click();
        QVERIFY(FForm->VacuumTimer->isActive());
    } else if (running == "reset pause") {
        FForm->acResetParams->trigger();
        QVERIFY(FForm->ResetPauseTimer->isActive());
    }
    F->Boxes.Clear();
    // Unplugging destroys the simulator, taking the line away under the open port.
    if (unplug)
        F->Sim.reset();
    else
        FForm->acDisconnectExecute(); // the action itself waits for the pause
    QTRY_VERIFY(!APPDataModule->ComPort1->Connected());
    // At once, everything that reads or drives the pump has stopped, and its buttons follow the port.
    QVERIFY(!FForm->PumpStatusTimer->isActive());
    QVERIFY(!FForm->VacuumTimer->isActive());
    QVERIFY(!FForm->ResetPauseTimer->isActive());
    QTRY_VERIFY(!FForm->btnVacuumStart->isEnabled());
    QVERIFY(!FForm->acStartPump->isEnabled() && !FForm->acStopPump->isEnabled());
    // The rows are counted once the line is down.
    const qsizetype rows = FForm->ComLog->Count();
    QTest::qWait(2500);
    QCOMPARE(FForm->ComLog->Count(), rows); // nothing queued on the closed line
    // One notice at most, and none that blocks.
    QVERIFY(F->Boxes.Shown().size() <= 1);
    for (const TShownMessage& box : F->Boxes.Shown())
        QCOMPARE(box.Kind, TMessageKind::Notice);
    // In the reset pause, the notice reports that the reset commands were not sent.
    if (running == "reset pause")
        QVERIFY2(F->Boxes.LastText().endsWith(
                     QStringLiteral("\"Reset Parameters\" was not sent: the line closed during its pause.")),
                 qPrintable(F->Boxes.LastText()));

    // The line back: nothing starts again by itself.
    if (unplug) {
        // A new simulator is started and the port is pointed at its name.
        F->Sim = std::make_unique<TSimulatedInstrument>(QStringLiteral("K2040"));
        QVERIFY(F->Sim->Start());
        APPDataModule->ComPort1->SetPort(F->Sim->PortName());
    }
    QTRY_VERIFY(FForm->acConnect->isEnabled());
    FForm->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
    // The spy watches the new simulator.
    QSignalSpy requests(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    QTest::qWait(2500);
    // No request arrives within 2.5 s, so no timer restarted after reconnecting.
    QCOMPARE(requests.size(), 0);
    QVERIFY(!FForm->PumpStatusTimer->isActive() && !FForm->VacuumTimer->isActive());
    QTRY_VERIFY(FForm->btnVacuumStart->isEnabled());
}

void TestK2040Frm::startWatchesARunningPumpAgain()
{
    Open();
    FForm->acStartPump->trigger();
    // The two starts bring the pump to psRun.
    FForm->acStartPump->trigger();
    QCOMPARE(FForm->FPumpState, psRun);
    FForm->acDisconnect->trigger();
    FForm->acConnect->trigger();
    // Reconnecting does not restart the poll by itself.
    QVERIFY(!FForm->PumpStatusTimer->isActive());
    // The pump was told to run: "Start" only starts its readout again, "Stop" stops it.
    QTRY_VERIFY(FForm->acStartPump->isEnabled());
    // Both actions are enabled because the pump was told to run.
    QVERIFY(FForm->acStopPump->isEnabled());
    FForm->btnClearCOMLogClick();
    // Start in this state sends no command; it only restarts the poll.
    FForm->acStartPump->trigger();
    QCOMPARE(FForm->FPumpState, psRun);
    QVERIFY(FForm->PumpStatusTimer->isActive());
    QTRY_VERIFY(!FForm->acStartPump->isEnabled());
    QTRY_VERIFY(FForm->ComLog->Count() >= 2);
    FForm->PumpStatusTimer->stop();
    QVERIFY(WaitUntilIdle());
    // No command frame went out, only status reads.
    QVERIFY(SentFrames("CMD_").isEmpty());
    QCOMPARE(SentFrames().first(), QStringLiteral(":0F0400650001??")); // the flow, first of the poll
}

QTEST_MAIN(TestK2040Frm)
#include "tst_K2040Frm.moc"
