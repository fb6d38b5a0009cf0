// The instrument search over several pseudo-terminals, each with a simulated instrument (or none), through
// the real engine: the list lines, the port left behind, abort, and the answer slot handed back.
#include "comm/APPDataModule.h"
#include "comm/InstrumentSearch.h"
#include "sim/SimulatedInstrument.h"
#include "util/AppPaths.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// A path with no device behind it, so opening it fails. Ports() hands it out for "missing" entries
// without starting a simulator, so such an entry has no element in FSims.
constexpr char MissingPort[] = "/dev/orvan-no-such-port";

} // namespace

// Each slot runs against a fresh data module and a fresh config folder made by init(). The
// simulated instruments it starts stay alive in FSims until cleanup().
class TestInstrumentSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void searchesThePorts_data();
    void searchesThePorts();
    void noPortAtAll();
    void abortTakesEffectBeforeTheNextPort();
    void searchRateIsNotStored();
    void otherItemsStillReachTheirOwner();
    void destroyedWhileWaiting();
    void theLogSeesTheSearch();

private:
    // One port per entry: "silent" (a line without an instrument), "missing" (cannot be opened), an
    // instrument kind (K2040, K7290, K7260), or "kind=identity" for another ManufacturerDeviceID.
    QStringList Ports(const QStringList& entries);
    // Returns true once Finished has come. A search that finishes inside Start() is caught at
    // once; otherwise the wait is up to 15 seconds.
    bool RunSearch(TInstrumentSearch& search);

    // The temporary config folder AppPaths is pointed at, so settings written during a slot, such
    // as by StoreSettings, end up there and vanish with it.
    std::unique_ptr<QTemporaryDir> FConfig;
    std::unique_ptr<TAPPDataModule> FModule;
    // One simulator per entry given to Ports(), in the same order, except "missing" entries, which
    // add none. After a missing entry, port indices and FSims indices no longer line up.
    std::vector<std::unique_ptr<TSimulatedInstrument>> FSims;
    // What reached the panel as the owner of its items, and what the line's log saw.
    QStringList FPanelFields;
    // The Field of every item handed to the module's OnRxItem hook set in init().
    QStringList FLogged;
};

void TestInstrumentSearch::init()
{
    // Each slot gets its own empty config folder, pointed at before the module is created.
    FConfig = std::make_unique<QTemporaryDir>();
    AppPaths::SetConfigDir(FConfig->path());
    FModule = std::make_unique<TAPPDataModule>();
    FPanelFields.clear();
    FLogged.clear();
    // Records every item the module reports to its log hook; theLogSeesTheSearch checks both the
    // records and that the hook is still installed afterwards.
    FModule->OnRxItem = [this](const TComQueueItemPtr& item) { FLogged << item->Field; };
}

void TestInstrumentSearch::cleanup()
{
    // The module goes first, while the simulators whose ports it may still hold and the config
    // folder still exist; the folder goes last.
    FModule.reset();
    FSims.clear();
    FConfig.reset();
}

QStringList TestInstrumentSearch::Ports(const QStringList& entries)
{
    QStringList names;
    for (const QString& entry : entries) {
        // An unopenable path takes the port's place and starts no simulator.
        if (entry == QLatin1String("missing")) {
            names << QString::fromLatin1(MissingPort);
            continue;
        }
        // "silent" runs a K2040 simulator that never answers; for "kind=identity" only the part
        // before '=' picks the simulator, e.g. "K2040=K2030-B" starts a K2040.
        const QString kind =
            entry == QLatin1String("silent") ? QStringLiteral("K2040") : entry.section('=', 0, 0);
        auto sim = std::make_unique<TSimulatedInstrument>(kind);
        // A simulator that cannot start ends the whole run, since no row could be meaningful
        // without it.
        if (!sim->Start())
            qFatal("cannot start the simulator: %s", qPrintable(sim->ErrorString()));
        sim->Faults.Silent = entry == QLatin1String("silent");
        // The part after '=' replaces the simulator's ManufacturerDeviceID, e.g. "K7290=K 7290"
        // makes a K7290 that reports "K 7290".
        if (entry.contains('='))
            sim->Simulator().Bank().SetString("ManufacturerDeviceID", entry.section('=', 1));
        // The pseudo-terminal name is what the search is given as the port.
        names << sim->PortName();
        FSims.push_back(std::move(sim));
    }
    return names;
}

bool TestInstrumentSearch::RunSearch(TInstrumentSearch& search)
{
    // The spy is made before Start() because a search with nothing to try emits Finished inside
    // Start() itself.
    QSignalSpy finished(&search, &TInstrumentSearch::Finished);
    search.Start();
    // If Finished already came during Start(), no wait is needed; otherwise up to 15 s is allowed
    // for every port to be tried.
    return finished.size() == 1 || finished.wait(15000);
}

void TestInstrumentSearch::searchesThePorts_data()
{
    QTest::addColumn<int>("deviceClass");
    QTest::addColumn<QStringList>("instruments");
    // One entry per line the search writes; ports after a find write no line, so this list can be
    // shorter than the ports.
    QTest::addColumn<QStringList>("results"); // what follows " searching... " on each line
    QTest::addColumn<int>("found");           // index of the port left set, -1: none found

    // Pump search over silent, K2040, K7290: the first port gives "No Device Found!", the second
    // is found, and the third is never tried, so there are two lines and found is 1.
    QTest::newRow("pump on the second of three") << int(dcK2040) << QStringList{"silent", "K2040", "K7290"}
                                                 << QStringList{"No Device Found!", "K2040/2045 FOUND!"} << 1;
    // The autosampler search answers a pump with "not K7290/7260!" and goes on to find the K7290
    // on port 2.
    QTest::newRow("autosampler search passes a pump")
        << int(dcK7290) << QStringList{"silent", "K2040", "K7290"}
        << QStringList{"No Device Found!", "not K7290/7260!", "K7290 FOUND!"} << 2;
    // A K7260 is the wrong class for the pump search, so nothing is found and the port is left as
    // the user had it.
    QTest::newRow("K7260 refused by the pump search")
        << int(dcK2040) << QStringList{"K7260"} << QStringList{"not K2040/2045!"} << -1;
    QTest::newRow("K7260 accepted by the autosampler search")
        << int(dcK7290) << QStringList{"K7260"} << QStringList{"K7290 FOUND!"} << 0;
    // An identity with a blank after the letter still counts as a K7290.
    QTest::newRow("blank after the letter")
        << int(dcK7290) << QStringList{"K7290=K 7290"} << QStringList{"K7290 FOUND!"} << 0;
    // An identity starting with K2030 counts as a pump for the pump search.
    QTest::newRow("K2030 is a pump") << int(dcK2040) << QStringList{"K2040=K2030-B"}
                                     << QStringList{"K2040/2045 FOUND!"} << 0;
    // "cannot open: " is followed by a reason, so that line is checked only by its start and for
    // having more text after it.
    QTest::newRow("a port that cannot be opened") << int(dcK2040) << QStringList{"missing", "K2040"}
                                                  << QStringList{"cannot open: ", "K2040/2045 FOUND!"} << 1;
    QTest::newRow("nothing found") << int(dcK2040) << QStringList{"silent", "K7290"}
                                   << QStringList{"No Device Found!", "not K2040/2045!"} << -1;
}

void TestInstrumentSearch::searchesThePorts()
{
    QFETCH(int, deviceClass);
    QFETCH(QStringList, instruments);
    QFETCH(QStringList, results);
    QFETCH(int, found);

    // One name per entry, in the order the search will try them.
    const QStringList names = Ports(instruments);
    // The user's own port and rate, which must come back when nothing is found.
    FModule->ComPort1->SetPort("/dev/ttyUSB7");
    FModule->ComPort1->SetBaudRate(9600);
    TInstrumentSearch search(FModule.get());
    search.DeviceClass = TDeviceClass(deviceClass);
    // The search tries only these pseudo-terminals instead of the machine's real port list.
    search.ListPorts = [names] { return names; };
    // A second spy, kept here to read Finished's argument after RunSearch has returned.
    QSignalSpy finished(&search, &TInstrumentSearch::Finished);
    QVERIFY(RunSearch(search));

    // One line per port actually tried.
    QCOMPARE(search.Lines().size(), results.size());
    for (int i = 0; i < results.size(); ++i) {
        // Each line is the port name, " searching... ", then the result, e.g. "/dev/pts/3
        // searching... No Device Found!".
        const QString start = names[i] + QStringLiteral(" searching... ") + results[i];
        if (results[i].startsWith("cannot open"))
            QVERIFY2(search.Lines()[i].startsWith(start) && search.Lines()[i].size() > start.size(),
                     qPrintable(search.Lines()[i]));
        else
            QCOMPARE(search.Lines()[i], start);
    }
    // Finished carries true exactly when a port was found.
    QCOMPARE(finished.first().first().toBool(), found >= 0);
    QCOMPARE(search.FoundPort(), found >= 0 ? names[found] : QString());
    // Left set to the found port at the search's rate, or, without a find, as the user had it; closed.
    QCOMPARE(FModule->ComPort1->Port(), found >= 0 ? names[found] : QStringLiteral("/dev/ttyUSB7"));
    QVERIFY(!FModule->ComPort1->Connected());
    // 115200 is the rate the search leaves behind on a find; without a find the user's 9600 is
    // restored.
    QCOMPARE(FModule->ComPort1->BaudRate(), found >= 0 ? 115200 : 9600);
    QVERIFY(!search.IsSearching());
    // Ports after the found one are never tried.
    int simIndex = 0;
    for (int i = 0; i < instruments.size(); ++i) {
        if (instruments[i] == QLatin1String("missing"))
            continue;
        // Only ports after the found one must have had no request; those before it were all asked.
        if (found >= 0 && i > found)
            QCOMPARE(FSims[simIndex]->RequestCount(), 0);
        ++simIndex;
    }
    // The search's answers went to the search, never to the panel.
    QVERIFY(FPanelFields.isEmpty());
}

void TestInstrumentSearch::noPortAtAll()
{
    // An empty port list must leave the user's port untouched.
    FModule->ComPort1->SetPort("/dev/ttyUSB7");
    TInstrumentSearch search(FModule.get());
    search.ListPorts = [] { return QStringList(); };
    QSignalSpy finished(&search, &TInstrumentSearch::Finished);
    search.Start();
    QCOMPARE(finished.size(), 1); // at once
    // With no port to try, Finished says false and no line is written.
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(search.Lines().isEmpty());
    QVERIFY(!search.IsSearching());
    QCOMPARE(FModule->ComPort1->Port(), QStringLiteral("/dev/ttyUSB7"));
}

void TestInstrumentSearch::abortTakesEffectBeforeTheNextPort()
{
    // Two silent ports, then two pumps that would be found if the search got that far.
    const QStringList names = Ports({"silent", "silent", "K2040", "K2040"});
    FModule->ComPort1->SetPort("/dev/ttyUSB7");
    TInstrumentSearch search(FModule.get());
    search.ListPorts = [names] { return names; };
    // Kept so the abort can be disconnected before the second run.
    const QMetaObject::Connection abortAtSecond =
        connect(&search, &TInstrumentSearch::LineChanged, this, [&search](int index, const QString& text) {
            // The second port's line ending in "searching... " is its request going out, so
            // Abort() comes while that port is being tried.
            if (index == 1 && text.endsWith(QLatin1String("searching... ")))
                search.Abort();
        });
    QVERIFY(RunSearch(search));
    // The port being tried when Abort() came still finishes with its own result; the abort stops
    // the search before the third port.
    QCOMPARE(search.Lines(), (QStringList{names[0] + " searching... No Device Found!",
                                          names[1] + " searching... No Device Found!"}));
    // Neither pump was ever asked, which would have ended in a find.
    QCOMPARE(FSims[2]->RequestCount(), 0);
    QCOMPARE(FSims[3]->RequestCount(), 0);
    // An aborted search restores the user's port as if nothing had been found.
    QCOMPARE(FModule->ComPort1->Port(), QStringLiteral("/dev/ttyUSB7"));
    QVERIFY(!FModule->ComPort1->Connected());
    QVERIFY(search.FoundPort().isEmpty());

    // A new search starts afresh.
    disconnect(abortAtSecond);
    // The same object searches again without the abort and writes only three lines, not five, so
    // earlier lines are cleared on Start(): silent, silent, found at index 2.
    QVERIFY(RunSearch(search));
    QCOMPARE(search.Lines().size(), 3);
    QCOMPARE(search.FoundPort(), names[2]);
}

void TestInstrumentSearch::searchRateIsNotStored()
{
    const QStringList names = Ports({"K2040"});
    // 19200 is written to the ini by StoreSettings, whose result is empty here.
    FModule->ComPort1->SetBaudRate(19200);
    QVERIFY(FModule->ComPort1->StoreSettings().isEmpty());
    TInstrumentSearch search(FModule.get());
    search.ListPorts = [names] { return names; };
    QVERIFY(RunSearch(search));
    // The search's 115200 is left as the port's rate in memory.
    QCOMPARE(FModule->ComPort1->BaudRate(), 115200);
    QSettings ini(FModule->ComPort1->IniPath(), QSettings::IniFormat);
    // The ini still holds the user's 19200; the search's rate was never stored.
    QCOMPARE(ini.value("ComPort1/BaudRate").toString(), QStringLiteral("19200"));
}

void TestInstrumentSearch::otherItemsStillReachTheirOwner()
{
    // A read the panel queued before the search goes out on the first port; its answer is the panel's
    // and does not decide about the port.
    const QStringList names = Ports({"K2040"});
    // The panel's port is the simulator's, so the panel's read reaches the same instrument the
    // search asks first.
    FModule->ComPort1->SetPort(names[0]);
    auto panelRead = std::make_shared<TComQueueItem>("Version", QString());
    panelRead->TxBuffer = ":0F03002D0001??";
    // Owner pairs a guard object with the callback that receives the answered item.
    panelRead->Owner = {this, [this](const TComQueueItemPtr& item) { FPanelFields << item->Field; }};
    // Queued before the search exists, so it goes out ahead of the search's own request.
    FModule->COM_SendStr(panelRead);
    TInstrumentSearch search(FModule.get());
    search.ListPorts = [names] { return names; };
    QVERIFY(RunSearch(search));
    // The panel got exactly its own read back and none of the search's items.
    QCOMPARE(FPanelFields, QStringList{"Version"});
    // The panel's read was answered, not timed out by the search taking over the port.
    QVERIFY(!panelRead->IsTimeout);
    // The answer to the panel's read did not decide about the port; the search's own request found
    // the pump.
    QCOMPARE(search.Lines(), QStringList{names[0] + " searching... K2040/2045 FOUND!"});
}

void TestInstrumentSearch::destroyedWhileWaiting()
{
    const QStringList names = Ports({"silent"});
    auto search = std::make_unique<TInstrumentSearch>(FModule.get());
    search->ListPorts = [names] { return names; };
    search->Start();
    // Waits until the engine is waiting for the silent port's answer to the search's request.
    QTRY_COMPARE(FModule->ComState(), csWaitingForAnswer);
    // The search is destroyed while its request is still outstanding.
    search.reset();
    QVERIFY(!FModule->ComPort1->Connected());
    // Waits past the module's timeout so a late timeout for the cut-off request would have had
    // time to arrive.
    QTest::qWait(TAPPDataModule::TimeoutInterval + 100);
    // The search's own read, cut off by the close, is not handed to the panel.
    QVERIFY(FPanelFields.isEmpty());
}

void TestInstrumentSearch::theLogSeesTheSearch()
{
    // The panel's log shows the search's requests and their answers; the search never replaces it.
    const QStringList names = Ports({"silent", "K2040"});
    TInstrumentSearch search(FModule.get());
    search.ListPorts = [names] { return names; };
    QVERIFY(RunSearch(search));
    // One entry per port tried, including the unanswered one on the silent port.
    QCOMPARE(FLogged, (QStringList{"ManufacturerDeviceID", "ManufacturerDeviceID"}));
    // The panel's log hook is still in place after the search.
    QVERIFY(FModule->OnRxItem);
    QVERIFY(FPanelFields.isEmpty());
}

QTEST_MAIN(TestInstrumentSearch)
#include "tst_InstrumentSearch.moc"
