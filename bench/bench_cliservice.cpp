// Measures the command line's service commands against simulated instruments on pseudo-terminals:
// - protocol: the window's own collection (its reads through the engine, the detector's with its own
//   collection object), the command line's collection of the same reads, and `orvan-cli protocol` as a
//   process (start, reads, PDF);
// - backup: `orvan-cli backup` of every map with block reads and with --single, and against an instrument
//   that refuses every read longer than one register row, so that each block is read again one by one;
//   beside each the reading alone (the settings reader in this process).
// Each figure is the median of several runs.
#include "tests/cli/CliInstrument.h"

#include "autosampler/core/SettingsTables.h"
#include "comm/APPDataModule.h"
#include "comm/RegisterTransaction.h"
#include "modbus/DeviceData.h"
#include "modbus/Modbus.h"
#include "panels/core/K6040ProtocolCollection.h"
#include "service/ProtocolCollection.h"
#include "service/SettingsCatalogue.h"
#include "service/SettingsRead.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

int Runs = 5;

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

QString Ms(double ms)
{
    return QString::number(ms, 'f', 1) + QStringLiteral(" ms");
}

// Opens an engine on `port`, runs `start` (which queues the reads and calls `done` when they are in) and
// returns the ms from the start to the end.
double Timed(const QString& port, const std::function<void(TAPPDataModule&, std::function<void()>)>& start)
{
    TAPPDataModule module;
    module.ComPort1->SetPort(port);
    if (!module.ComPort1->Open())
        return -1;
    QEventLoop loop;
    bool finished = false;
    QElapsedTimer clock;
    clock.start();
    start(module, [&] {
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    const double ms = clock.nsecsElapsed() / 1e6;
    module.ComPort1->Close();
    return ms;
}

// The window's collection: the reads it queues before it prints, through the engine.
double WindowCollection(const QString& port, TActiveInstrument kind)
{
    return Timed(port, [kind](TAPPDataModule& module, std::function<void()> done) {
        if (kind == aiK6040) {
            static TMBK6040 map;
            static TCommon_Data_DeviceData identity;
            static TK6040_Params params;
            auto* collection = new TK6040ProtocolCollection(
                map, identity, params, [&module](const TComQueueItemPtr& item) { module.COM_SendStr(item); },
                &module);
            QObject::connect(collection, &TK6040ProtocolCollection::Finished, [done](bool) { done(); });
            collection->Start();
            return;
        }
        const std::unique_ptr<TModbus> map = CreateRegisterMap(TProtocolCollection::MapName(kind));
        const QStringList fields = kind == aiK7290 ? ReadAllFields() : IdentityFields();
        auto reported = std::make_shared<int>(0);
        const int total = int(fields.size());
        module.OnRxItem = [reported, total, done](const TComQueueItemPtr&) {
            if (++*reported == total)
                done();
        };
        for (const QString& field : fields)
            module.COM_SendStr(MakeRegisterTransaction(*map, mbaRead, field).Item);
    });
}

// The command line's collection of the same reads, in this process.
double CliCollection(const QString& port, TActiveInstrument kind)
{
    return Timed(port, [kind](TAPPDataModule& module, std::function<void()> done) {
        auto* collection = new TProtocolCollection(
            kind, [&module](const TComQueueItemPtr& item) { module.COM_SendStr(item); }, &module);
        QObject::connect(collection, &TProtocolCollection::Finished, done);
        collection->Start();
    });
}

// Reading a settings catalogue in this process, as `backup` reads it.
double SettingsReading(const QString& port, const TSettingsCatalogue& catalogue, bool single, int& requests)
{
    return Timed(port, [&](TAPPDataModule& module, std::function<void()> done) {
        auto* reader = new TSettingsReader(
            catalogue, [&module](const TComQueueItemPtr& item) { module.COM_SendStr(item); }, &module);
        reader->SingleReads = single;
        QObject::connect(reader, &TSettingsReader::Finished, [reader, &requests, done] {
            requests = reader->Requests();
            done();
        });
        std::vector<int> entries;
        for (int i = 0; i < int(catalogue.Entries().size()); ++i)
            entries.push_back(i);
        reader->Start(entries);
    });
}

// `orvan-cli ARGS` as a process, while this process's instrument answers; ms, or -1 when it failed.
double CliRun(const QStringList& args, const QString& config)
{
    QProcess cli;
    QEventLoop loop;
    QObject::connect(&cli, &QProcess::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    cli.start(QStringLiteral(ORVAN_CLI_PATH), args + QStringList{QStringLiteral("--config-dir"), config});
    loop.exec();
    const double ms = clock.nsecsElapsed() / 1e6;
    return cli.exitCode() == 0 ? ms : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--runs")
        Runs = std::max(1, QByteArray(argv[2]).toInt());
    QTemporaryDir dir;
    qputenv("ORVAN_CONFIG_DIR", dir.path().toLocal8Bit());
    QTextStream out(stdout);

    out << "protocol, median of " << Runs << " runs\n";
    out << "kind   reads  window collection  command line's collection  ratio  orvan-cli protocol  ratio\n";
    const std::pair<const char*, TActiveInstrument> kinds[] = {
        {"K2040", aiK2040}, {"K6040", aiK6040}, {"K7290", aiK7290}};
    for (const auto& [name, kind] : kinds) {
        TCliInstrument instrument{QString::fromLatin1(name)};
        if (!instrument.Start()) {
            out << "cannot open a pseudo-terminal\n";
            return 1;
        }
        QList<double> window;
        QList<double> collection;
        QList<double> process;
        const QString pdf = dir.filePath(QStringLiteral("protocol.pdf"));
        for (int run = 0; run < Runs; ++run) {
            window << WindowCollection(instrument.Port(), kind);
            collection << CliCollection(instrument.Port(), kind);
            process << CliRun({QStringLiteral("protocol"), QStringLiteral("--port"), instrument.Port(),
                               QStringLiteral("--kind"), QLatin1String(name), QStringLiteral("--pdf"), pdf},
                              dir.path());
        }
        const double w = Median(window);
        const double c = Median(collection);
        const double p = Median(process);
        out << QString::fromLatin1(name).leftJustified(7)
            << QString::number(TProtocolCollection(kind, {}).Fields().size()).leftJustified(7)
            << Ms(w).leftJustified(19) << Ms(c).leftJustified(27)
            << QString::number(c / w, 'f', 3).leftJustified(7) << Ms(p).leftJustified(20)
            << QString::number(p / w, 'f', 2) << '\n';
    }

    out << "\nbackup, median of " << Runs << " runs: orvan-cli backup (process) and the reading alone\n";
    out << "map    values  blocks: requests  process    reading   --single: requests  process    reading   "
           "ratio (process, reading)  refused blocks: requests  process    reading\n";
    const std::pair<const char*, const char*> maps[] = {
        {"K2040", "K2040"}, {"K6040", "K6040"}, {"K3370", "K3370"}, {"K5530", "K5530"}, {"K7180", "K7290"}};
    for (const auto& [map, kind] : maps) {
        const std::unique_ptr<TSettingsCatalogue> catalogue = TSettingsCatalogue::Create(QLatin1String(map));
        TCliInstrument instrument{QString::fromLatin1(kind)};
        if (!instrument.Start())
            return 1;
        const QString file = dir.filePath(QStringLiteral("backup.json"));
        const QStringList backup{QStringLiteral("backup"),
                                 QStringLiteral("--port"),
                                 instrument.Port(),
                                 QStringLiteral("--map"),
                                 QLatin1String(map),
                                 QStringLiteral("--out"),
                                 file};
        struct TMode
        {
            QList<double> Process;
            QList<double> Reading;
            int Requests = 0;
        } blocks, single, refused;
        const auto measure = [&](TMode& mode, bool oneByOne, int longestRead) {
            instrument.LongestRead = longestRead;
            for (int run = 0; run < Runs; ++run) {
                mode.Process << CliRun(oneByOne ? backup + QStringList{QStringLiteral("--single")} : backup,
                                       dir.path());
                mode.Reading << SettingsReading(instrument.Port(), *catalogue, oneByOne, mode.Requests);
            }
        };
        measure(blocks, false, MaxReadRegisters);
        measure(single, true, MaxReadRegisters);
        // No read longer than one register row (the identity texts are 10 registers long).
        measure(refused, false, 10);
        const auto figures = [&](const TMode& mode) {
            return (QString::number(mode.Requests).rightJustified(8) + QStringLiteral("  ") +
                    Ms(Median(mode.Process)).leftJustified(11) + Ms(Median(mode.Reading)).leftJustified(10));
        };
        out << QString::fromLatin1(map).leftJustified(7)
            << QString::number(catalogue->Entries().size()).leftJustified(8) << figures(blocks)
            << "          " << figures(single) << "  "
            << (QString::number(Median(single.Process) / Median(blocks.Process), 'f', 2) +
                QStringLiteral(", ") +
                QString::number(Median(single.Reading) / Median(blocks.Reading), 'f', 2))
                   .leftJustified(24)
            << "  " << figures(refused) << '\n';
    }
    return 0;
}
