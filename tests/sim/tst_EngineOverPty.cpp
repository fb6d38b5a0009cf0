// The transaction queue on a real serial port (a pseudo-terminal) with the simulator answering.
#include "comm/APPDataModule.h"
#include "comm/RegisterTransaction.h"
#include "modbus/Modbus.h"
#include "sim/SimulatedInstrument.h"
#include "util/AppPaths.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Each test runs against a fresh simulated K3370 on a pseudo-terminal and a fresh data module
// whose first port is open on it. init and cleanup build and destroy both around every test
// function.
class TestEngineOverPty : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void readsIdentity();
    void identityWriteNeedsTheUnlock();
    void lineFaults_data();
    void lineFaults();
    void queueingDuringAWait();
    void instrumentGoneIsReported();
    void pluggedBackInConnectsAgain();

private:
    // Builds the transaction for a field of FMap, queues it on the module and records it in
    // FQueued, so WaitForAll knows how many reports to expect.
    TComQueueItemPtr Queue(TModBusAccess access, const QString& field, const QString& data = {});
    void WaitForAll();

    QTemporaryDir FConfig;
    std::unique_ptr<TSimulatedInstrument> FSim;
    std::unique_ptr<TAPPDataModule> FModule;
    TMBK3370 FMap;
    // FQueued keeps items in queue order and FReported fills from OnRxItem in report order, so
    // equal indices pair a request with its report.
    QList<TComQueueItemPtr> FQueued;
    QList<TComQueueItemPtr> FReported;
};

void TestEngineOverPty::init()
{
    // Module configuration goes into the temporary directory, which lives as long as the test
    // object.
    AppPaths::SetConfigDir(FConfig.path());
    FSim = std::make_unique<TSimulatedInstrument>("K3370");
    QVERIFY2(FSim->Start(), qPrintable(FSim->ErrorString()));
    FModule = std::make_unique<TAPPDataModule>();
    FModule->ComPort1->SetPort(FSim->PortName());
    QVERIFY(FModule->ComPort1->Open());
    FQueued.clear();
    FReported.clear();
    FModule->OnRxItem = [this](const TComQueueItemPtr& item) { FReported << item; };
}

void TestEngineOverPty::cleanup()
{
    // The module goes first, the reverse of creation. FSim may already be empty after
    // instrumentGoneIsReported, and reset on an empty pointer does nothing.
    FModule.reset();
    FSim.reset();
}

TComQueueItemPtr TestEngineOverPty::Queue(TModBusAccess access, const QString& field, const QString& data)
{
    const TRegisterTransaction transaction = MakeRegisterTransaction(FMap, access, field, data);
    // A refused transaction means the test names a bad field or bad data, so the whole run stops
    // rather than waiting for a report that cannot come.
    if (!transaction)
        qFatal("%s", qPrintable(transaction.Refusal));
    FModule->COM_SendStr(transaction.Item);
    FQueued << transaction.Item;
    return transaction.Item;
}

void TestEngineOverPty::WaitForAll()
{
    // Allows one second per queued item, so five items get 5000 ms. Only the counts are compared;
    // the tests check order and content themselves.
    QTRY_COMPARE_WITH_TIMEOUT(FReported.size(), FQueued.size(), 1000 * FQueued.size());
}

void TestEngineOverPty::readsIdentity()
{
    for (const char* field : {"ManufacturerDeviceID", "Serial", "DeviceClass", "Version"})
        Queue(mbaRead, field);
    WaitForAll();
    auto tokens = [&](int i) { return FMap.ReadTokenize(FReported[i]->RxBuffer, ttRx, false); };
    QCOMPARE(tokens(0).DataAsString, QStringLiteral("K3370"));
    QCOMPARE(tokens(1).DataAsString, QStringLiteral("SIM03370"));
    QCOMPARE(tokens(2).Data, QStringLiteral("0008"));
    QCOMPARE(tokens(3).Data, QStringLiteral("007B"));
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(FReported[i], FQueued[i]);
        QVERIFY(!FReported[i]->IsTimeout);
    }
}

void TestEngineOverPty::identityWriteNeedsTheUnlock()
{
    Queue(mbaWrite, "Serial", "LOCKED");
    Queue(mbaWrite, "CommonCmdsOwner_Enable_Write", "8627");
    Queue(mbaWrite, "Serial", "00012");
    Queue(mbaWrite, "CommonCmdsOwner_OrvanDeviceDataSave", "0001");
    Queue(mbaRead, "Serial");
    WaitForAll();
    // Characters 2 and 3 of the answer hold the function code. 0x10 with the exception bit set
    // reads 90, so the serial write before the unlock value is refused.
    QCOMPARE(FReported[0]->RxBuffer.mid(2, 2), QStringLiteral("90")); // refused before the unlock
    QCOMPARE(FReported[2]->RxBuffer.left(12), QStringLiteral("0F1000280004"));
    QCOMPARE(FMap.ReadTokenize(FReported[4]->RxBuffer, ttRx, false).DataAsString, QStringLiteral("00012"));
}

void TestEngineOverPty::lineFaults_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QList<bool>>("timedOut");
    // One flag per queued Version read, saying whether that read must time out; the list length
    // sets how many reads are queued.
    QTest::newRow("silent") << 0 << QList<bool>{true, true};
    QTest::newRow("noise before every answer") << 1 << QList<bool>{false, false};
    QTest::newRow("every second request dropped") << 2 << QList<bool>{false, true, false};
    // A 300 ms delay still counts as answered, so the engine waits longer than that for an answer.
    QTest::newRow("slow but in time") << 3 << QList<bool>{false, false};
}

void TestEngineOverPty::lineFaults()
{
    QFETCH(int, fault);
    QFETCH(QList<bool>, timedOut);
    switch (fault) {
    case 0:
        FSim->Faults.Silent = true;
        break;
    case 1:
        FSim->Faults.Noise = "\x00\xFFgarbage\r\n";
        break;
    case 2:
        FSim->Faults.DropEveryNth = 2;
        break;
    case 3:
        FSim->Faults.DelayMs = 300;
        break;
    }
    for (int i = 0; i < timedOut.size(); ++i)
        Queue(mbaRead, "Version");
    WaitForAll();
    for (int i = 0; i < timedOut.size(); ++i)
        QCOMPARE(FReported[i]->IsTimeout, timedOut[i]);
}

void TestEngineOverPty::queueingDuringAWait()
{
    // An instrument answering in 150 ms; the next reads are queued while the first answer is awaited,
    // as a second "Read" click does.
    FSim->Faults.DelayMs = 150;
    QSignalSpy requests(FSim.get(), &TSimulatedInstrument::RequestReceived);
    Queue(mbaRead, "ManufacturerDeviceID");
    // The simulator has the first request before the others are queued, so they join the queue
    // while its 150 ms answer is pending.
    QTRY_COMPARE(requests.size(), 1);
    QTest::qWait(50);
    for (const char* field : {"Serial", "DeviceClass", "Version"})
        Queue(mbaRead, field);
    WaitForAll();
    // A further pause lets any duplicate report or repeated request show up before the counts are
    // checked.
    QTest::qWait(300);
    QCOMPARE(FReported.size(), FQueued.size()); // each reported exactly once
    // Each queued read reached the simulator exactly once: none was sent twice or lost during the
    // wait.
    QCOMPARE(requests.size(), FQueued.size());
    auto tokens = [&](int i) { return FMap.ReadTokenize(FReported[i]->RxBuffer, ttRx, false); };
    QCOMPARE(tokens(0).DataAsString, QStringLiteral("K3370"));
    QCOMPARE(tokens(1).DataAsString, QStringLiteral("SIM03370"));
    QCOMPARE(tokens(2).Data, QStringLiteral("0008"));
    QCOMPARE(tokens(3).Data, QStringLiteral("007B"));
    for (int i = 0; i < FQueued.size(); ++i) {
        QCOMPARE(FReported[i], FQueued[i]);
        QCOMPARE(FReported[i]->Outcome, TComOutcome::Answered);
    }
}

void TestEngineOverPty::instrumentGoneIsReported()
{
    QSignalSpy lost(FModule.get(), &TAPPDataModule::LineLost);
    Queue(mbaRead, "Version");
    FSim.reset(); // the pseudo-terminal goes away, as an unplugged adapter does
    QTRY_VERIFY_WITH_TIMEOUT(!FModule->ComPort1->Connected(), 2000);
    QCOMPARE(lost.size(), 1);
    QVERIFY(lost[0][0].toString().contains(QStringLiteral("lost")));
    QVERIFY(FModule->ComPort1->IsLost());
    // The read queued before the loss is still reported, so WaitForAll does not hang.
    WaitForAll();
}

void TestEngineOverPty::pluggedBackInConnectsAgain()
{
    // The adapter's stable name, as /dev/serial/by-id gives one: a link to whatever device it is now.
    const QString stable = FConfig.filePath(QStringLiteral("usb-FTDI_FT232R_A1B2C3-if00-port0"));
    // The stable name is a link the simulator creates to its current device node, and the port is
    // reopened on that link.
    QVERIFY(FSim->CreateLink(stable));
    FModule->ComPort1->Close();
    FModule->ComPort1->SetPort(stable);
    QVERIFY(FModule->ComPort1->Open());
    Queue(mbaRead, "Version");
    WaitForAll();
    QCOMPARE(FReported.last()->Outcome, TComOutcome::Answered);

    FSim.reset(); // unplugged
    QTRY_VERIFY_WITH_TIMEOUT(FModule->ComPort1->IsLost(), 2000);
    QVERIFY(!FModule->ComPort1->Open()); // nothing there while it is out
    FSim = std::make_unique<TSimulatedInstrument>("K3370");
    QVERIFY(FSim->Start()); // plugged back in: a new device node behind the same name
    // The new simulator has its own device node; relinking the same name lets the unchanged port
    // name reach it.
    QVERIFY(FSim->CreateLink(stable));
    QVERIFY2(FModule->ComPort1->Open(), qPrintable(FModule->ComPort1->LastError()));
    QVERIFY(!FModule->ComPort1->IsLost());
    // Earlier items are dropped so WaitForAll counts only the read queued after reconnecting.
    FQueued.clear();
    FReported.clear();
    Queue(mbaRead, "Version");
    WaitForAll();
    QCOMPARE(FReported.last()->Outcome, TComOutcome::Answered);
}

QTEST_GUILESS_MAIN(TestEngineOverPty)
#include "tst_EngineOverPty.moc"
