// The detector's spectrum scan through the real transaction engine on a pseudo-terminal, against the
// simulated detector; and the scan's waits with the answers given by hand.
#include "comm/APPDataModule.h"
#include "modbus/Modbus.h"
#include "panels/core/K6040ScanSequence.h"
#include "panels/core/K6040Values.h"
#include "sim/SimulatedInstrument.h"
#include "util/AppPaths.h"
#include "util/StrUtils.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>

Q_DECLARE_METATYPE(TComOutcome)

namespace {

const QRegularExpression ValueText(QStringLiteral("^[0-9A-F]{8}$"));

// The simulated detector's reference counts at `nm`: value k of the scan buffer.
qint64 BufferValue(TRegisterBank& bank, int k)
{
    return bank.Input(std::uint16_t(186 + 2 * k)) | (qint64(bank.Input(std::uint16_t(187 + 2 * k))) << 16);
}

} // namespace

class TestK6040Scan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void wholeScanOverTheLine();
    void timedOutBlocksKeepTheirPlaces();
    void silentDetectorEndsInBoundedTime();
    void closedLineStopsTheScan();
    void stateAnswers_data();
    void stateAnswers();
    void noSecondStartAndCancel();

private:
    void Connect(bool fastPolls = true);
    QStringList Requests() const;

    QTemporaryDir FConfig;
    std::unique_ptr<TSimulatedInstrument> FSim;
    std::unique_ptr<TAPPDataModule> FModule;
    TMBK6040 FMap;
    TK6040_Scan FData;
    std::unique_ptr<TK6040ScanSequence> FScan;
    std::unique_ptr<QSignalSpy> FRequests;
};

void TestK6040Scan::init()
{
    AppPaths::SetConfigDir(FConfig.path());
    FSim = std::make_unique<TSimulatedInstrument>("K6040");
    QVERIFY2(FSim->Start(), qPrintable(FSim->ErrorString()));
    FRequests = std::make_unique<QSignalSpy>(FSim.get(), &TSimulatedInstrument::RequestReceived);
    FData = TK6040_Scan();
}

void TestK6040Scan::cleanup()
{
    FScan.reset();
    FModule.reset();
    FRequests.reset();
    FSim.reset();
}

void TestK6040Scan::Connect(bool fastPolls)
{
    FModule = std::make_unique<TAPPDataModule>();
    FModule->ComPort1->SetPort(FSim->PortName());
    QVERIFY(FModule->ComPort1->Open());
    FScan = std::make_unique<TK6040ScanSequence>(
        FMap, FData, [this](const TComQueueItemPtr& item) { FModule->COM_SendStr(item); });
    QCOMPARE(FScan->ScanTimer->interval(), 1000);
    if (fastPolls)
        FScan->ScanTimer->setInterval(200); // the simulated scan takes 3 s; no need to wait whole seconds
    FModule->OnRxItem = [this](const TComQueueItemPtr& item) { FScan->Received(item); };
}

QStringList TestK6040Scan::Requests() const
{
    QStringList lines;
    for (const QList<QVariant>& request : *FRequests)
        lines << QString::fromLatin1(request.at(0).toByteArray());
    return lines;
}

void TestK6040Scan::wholeScanOverTheLine()
{
    Connect(false);
    QSignalSpy finished(FScan.get(), &TK6040ScanSequence::Finished);
    QSignalSpy phases(FScan.get(), &TK6040ScanSequence::PhaseChanged);
    QVERIFY(FScan->Start());
    QVERIFY(FScan->IsRunning() && FScan->FScanStarted);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QVERIFY(!FScan->IsRunning() && !FScan->ScanTimer->isActive());
    QList<TScanPhase> seen;
    for (const QList<QVariant>& phase : phases)
        seen << phase.at(0).value<TScanPhase>();
    QCOMPARE(seen,
             (QList<TScanPhase>{TScanPhase::WaitingReference, TScanPhase::ReadingReference,
                                TScanPhase::WaitingSignal, TScanPhase::ReadingSignal, TScanPhase::Idle}));

    // Select, program (all four registers), save, start the reference scan; then the detector state.
    const QStringList requests = Requests();
    QCOMPARE(requests.mid(0, 5), (QStringList{":0F06019F0001??", ":0F1000E800040800BE032000010000??",
                                              ":0F06019E0001??", ":0F0601618001??", ":0F0405EC0001??"}));
    TRegisterBank& bank = FSim->Simulator().Bank();
    QCOMPARE((QList<int>{bank.Holding(232), bank.Holding(233), bank.Holding(234), bank.Holding(235)}),
             (QList<int>{190, 800, 1, 0}));
    // The detector reports "scanning" for a few seconds: at least two state reads before the blocks.
    const qsizetype firstBlock = requests.indexOf(":0F0400BA0008??");
    QVERIFY(firstBlock > 5);
    for (qsizetype i = 4; i < firstBlock; ++i)
        QCOMPARE(requests[i], QStringLiteral(":0F0405EC0001??"));
    for (int block = 0; block < K6040::ScanBlocks; ++block)
        QCOMPARE(requests[firstBlock + block], K6040::ScanBlockRequest(FMap, block));
    // Then the signal scan, its wait, the integration time and the blocks again.
    QCOMPARE(requests[firstBlock + 153], QStringLiteral(":0F0601614001??"));
    const qsizetype integration = requests.indexOf(":0F0301320001??");
    QVERIFY(integration > firstBlock + 155);
    QCOMPARE(requests[integration + 1], QStringLiteral(":0F0400BA0008??"));
    QCOMPARE(requests.size(), integration + 1 + 153);

    QCOMPARE(FData.RefData.size(), 612);
    QCOMPARE(FData.SignalData.size(), 612);
    for (const QStringList* list : {&FData.RefData, &FData.SignalData}) {
        for (const QString& text : *list)
            QVERIFY2(ValueText.match(text).hasMatch(), qPrintable(text));
    }
    // The buffer holds the signal scan now; the reference list is what it held before.
    for (int k = 0; k < 612; ++k)
        QCOMPARE(Hex2Dec(FData.SignalData[k]), BufferValue(bank, k));
    QCOMPARE(FData.RefData.last(), QStringLiteral("00000000")); // 801 nm lies beyond the program

    // A plausible lamp and sample: the lamp is strongest in the UV with its two deuterium lines, the
    // sample absorbs most at its band near 260 nm.
    const QList<QPointF> reference = K6040::ScanCurve(FData.RefData);
    const QList<QPointF> signal = K6040::ScanCurve(FData.SignalData);
    const auto peak = std::max_element(reference.begin(), reference.end(),
                                       [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    QVERIFY(peak->x() < 260);
    for (int line : {486, 656}) {
        const int k = line - 190;
        QVERIFY(reference[k].y() > 1.2 * reference[k - 5].y() &&
                reference[k].y() > 1.2 * reference[k + 5].y());
    }
    for (qsizetype k = 0; k < reference.size(); ++k)
        QVERIFY(signal[k].y() <= reference[k].y());
    const double at260 = std::log10(reference[70].y() / signal[70].y());
    const double at500 = std::log10(reference[310].y() / signal[310].y());
    QVERIFY2(at260 > 0.8 && at260 < 1.1 && at500 < 0.1,
             qPrintable(QStringLiteral("%1 %2").arg(at260).arg(at500)));
}

void TestK6040Scan::timedOutBlocksKeepTheirPlaces()
{
    Connect();
    FSim->Faults.DropEveryNth = 41; // now and then a request stays unanswered
    QSignalSpy finished(FScan.get(), &TK6040ScanSequence::Finished);
    QVERIFY(FScan->Start());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 90000);
    QCOMPARE(FData.RefData.size(), 612);
    QCOMPARE(FData.SignalData.size(), 612);
    // Every block that went unanswered left four empty places, in its own place.
    const QStringList requests = Requests();
    const qsizetype signalStart = requests.lastIndexOf(":0F0301320001??") + 1;
    int emptyBlocks = 0;
    for (int n = 41; n <= requests.size(); n += 41) {
        const std::optional<int> block = [&]() -> std::optional<int> {
            const QString request = requests[n - 1];
            for (int b = 0; b < K6040::ScanBlocks; ++b) {
                if (request == K6040::ScanBlockRequest(FMap, b))
                    return b;
            }
            return std::nullopt;
        }();
        if (!block)
            continue;
        const QStringList& list = n - 1 >= signalStart ? FData.SignalData : FData.RefData;
        QCOMPARE(list.mid(4 * *block, 4), (QStringList{"", "", "", ""}));
        ++emptyBlocks;
    }
    QVERIFY(emptyBlocks >= 3);
    int empty = 0;
    for (const QString& text : FData.RefData + FData.SignalData)
        empty += text.isEmpty() ? 1 : 0;
    QCOMPARE(empty, 4 * emptyBlocks);
}

void TestK6040Scan::silentDetectorEndsInBoundedTime()
{
    Connect();
    FSim->Faults.Silent = true;
    QSignalSpy finished(FScan.get(), &TK6040ScanSequence::Finished);
    QVERIFY(FScan->Start());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QCOMPARE(FData.RefData, QStringList(612, QString()));
    QCOMPARE(FData.SignalData, QStringList(612, QString()));
    for (const QPointF& point : K6040::ScanCurve(FData.RefData))
        QCOMPARE(point.y(), 0.0);
    // Five blocks per list were asked for before the detector was taken as gone.
    int blocks = 0;
    for (const QString& request : Requests())
        blocks += request.startsWith(":0F0400") ? 1 : 0;
    QCOMPARE(blocks, 2 * TK6040ScanSequence::MaxSilentBlocks);
}

void TestK6040Scan::closedLineStopsTheScan()
{
    Connect();
    QSignalSpy aborted(FScan.get(), &TK6040ScanSequence::Aborted);
    QVERIFY(FScan->Start());
    QTRY_VERIFY_WITH_TIMEOUT(FData.RefData.size() >= 40, 30000);
    FModule->ComPort1->Close();
    QCOMPARE(aborted.size(), 1);
    QVERIFY(!FScan->IsRunning() && !FScan->ScanTimer->isActive());
    const qsizetype kept = FData.RefData.size();
    QVERIFY(kept < 612 && kept % 4 == 0);
    QVERIFY(FModule->ComPort1->Open());
    QTest::qWait(300);
    QCOMPARE(FData.RefData.size(), kept); // nothing more is asked or stored
}

void TestK6040Scan::stateAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<TComOutcome>("outcome");
    QTest::addColumn<bool>("waits");
    QTest::newRow("5: still scanning") << "0F04020005??" << TComOutcome::Answered << true;
    QTest::newRow("0: done") << "0F04020000??" << TComOutcome::Answered << false;
    QTest::newRow("4: done") << "0F04020004??" << TComOutcome::Answered << false;
    QTest::newRow("time-out: taken as done") << "" << TComOutcome::TimedOut << false;
    QTest::newRow("exception: taken as done") << "0F840271" << TComOutcome::Answered << false;
}

void TestK6040Scan::stateAnswers()
{
    QFETCH(QString, answer);
    QFETCH(TComOutcome, outcome);
    QFETCH(bool, waits);
    QList<TComQueueItemPtr> sent;
    TK6040ScanSequence scan(FMap, FData, [&sent](const TComQueueItemPtr& item) { sent << item; });
    scan.ScanTimer->setInterval(5);
    QVERIFY(scan.Start());
    QCOMPARE(sent.size(), 4);
    QTRY_COMPARE(sent.size(), 5);
    const TComQueueItemPtr poll = sent.last();
    QCOMPARE(poll->TxBuffer, QStringLiteral(":0F0405EC0001??"));
    QTest::qWait(30); // no second read while the first is out
    QCOMPARE(sent.size(), 5);

    poll->RxBuffer = answer;
    poll->Outcome = outcome;
    poll->IsTimeout = outcome == TComOutcome::TimedOut;
    QVERIFY(scan.Received(poll));
    QCOMPARE(scan.FScanStarted, waits);
    if (waits) {
        QCOMPARE(scan.Phase(), TScanPhase::WaitingReference);
        QTRY_COMPARE(sent.size(), 6); // the next read of the state
        QCOMPARE(sent.last()->TxBuffer, QStringLiteral(":0F0405EC0001??"));
    } else {
        QCOMPARE(scan.Phase(), TScanPhase::ReadingReference);
        QVERIFY(!scan.ScanTimer->isActive());
        QCOMPARE(sent.last()->TxBuffer, QStringLiteral(":0F0400BA0008??"));
        QCOMPARE(sent.last()->Field, QStringLiteral("ScanBuffer_0"));
        QVERIFY(!scan.Received(poll)); // its answer counts once
    }
}

void TestK6040Scan::noSecondStartAndCancel()
{
    Connect();
    QVERIFY(FScan->Start());
    QVERIFY(!FScan->Start()); // a scan cannot be started twice
    QTRY_VERIFY_WITH_TIMEOUT(FData.RefData.size() >= 8, 30000);
    FScan->Cancel();
    QVERIFY(!FScan->IsRunning() && !FScan->ScanTimer->isActive());
    QTest::qWait(200);
    const qsizetype requests = FRequests->size();
    const qsizetype kept = FData.RefData.size();
    QTest::qWait(500);
    QCOMPARE(FRequests->size(), requests);
    QCOMPARE(FData.RefData.size(), kept);
    // And it can start again from the beginning.
    QVERIFY(FScan->Start());
    QVERIFY(FData.RefData.isEmpty());
}

QTEST_GUILESS_MAIN(TestK6040Scan)
#include "tst_K6040Scan.moc"
