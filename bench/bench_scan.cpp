// Measures the detector's scan read-out on a pseudo-terminal with orvan-sim playing the detector: the
// time the 2 × 153 block reads of a whole scan take, against the floor of the 20 ms poll spacing plus the
// time each block's bytes take on a 115200 baud line (a pseudo-terminal itself has no baud-rate delay).
// The detector's own scan time (its "scanning" state) is not counted.
#include "comm/APPDataModule.h"
#include "modbus/Modbus.h"
#include "panels/core/K6040ScanSequence.h"
#include "panels/core/K6040Values.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir config;
    qputenv("ORVAN_CONFIG_DIR", config.path().toLocal8Bit());
    QTextStream out(stdout);

    QProcess sim;
    sim.start(QStringLiteral(ORVAN_SIM_PATH), {QStringLiteral("--instrument"), QStringLiteral("K6040")});
    if (!sim.waitForReadyRead(5000)) {
        out << "cannot start orvan-sim\n";
        return 1;
    }
    const QString port = QString::fromUtf8(sim.readLine()).trimmed();

    TAPPDataModule module;
    module.ComPort1->SetPort(port);
    if (!module.ComPort1->Open()) {
        out << "cannot open " << port << '\n';
        return 1;
    }
    TMBK6040 map;
    TK6040_Scan data;
    TK6040ScanSequence scan(map, data, [&module](const TComQueueItemPtr& item) { module.COM_SendStr(item); });
    QElapsedTimer clock;
    clock.start();
    // Per list: the first block's request to the last block's answer; and every block's own time.
    double readOut[2] = {0, 0};
    double listStart = 0;
    double blockStart = 0;
    int list = 0;
    QList<double> roundTrips;
    QList<double> spacing;
    module.OnTxItem = [&](const TComQueueItemPtr& item) {
        const std::optional<int> block = K6040::ScanBlockOf(item->Field);
        if (!block)
            return;
        const double now = clock.nsecsElapsed() / 1e6;
        if (*block == 0)
            listStart = now;
        else
            spacing << now - blockStart;
        blockStart = now;
    };
    bool allAnswered = true;
    module.OnRxItem = [&](const TComQueueItemPtr& item) {
        const std::optional<int> block = K6040::ScanBlockOf(item->Field);
        if (block) {
            const double now = clock.nsecsElapsed() / 1e6;
            allAnswered = allAnswered && item->IsAnswered();
            roundTrips << now - blockStart;
            if (*block == K6040::ScanBlocks - 1)
                readOut[list++] = now - listStart;
        }
    };
    QEventLoop loop;
    QObject::connect(&scan, &TK6040ScanSequence::Finished, &loop, &QEventLoop::quit);
    QObject::connect(&scan, &TK6040ScanSequence::Failed, &loop, &QEventLoop::quit);
    scan.Start();
    loop.exec();

    std::sort(roundTrips.begin(), roundTrips.end());
    std::sort(spacing.begin(), spacing.end());
    // ":0F0400BA0008??" CR LF out (17 bytes), ":0F0410" + 32 digits + LRC + CR LF back (43 bytes), 10 bits
    // each.
    const double wireMs = (17 + 43) * 10 * 1000.0 / 115200.0;
    const double floorMs = 2 * K6040::ScanBlocks * (TAPPDataModule::PollInterval + wireMs);
    const double spacingMs = 2 * K6040::ScanBlocks * TAPPDataModule::PollInterval;
    const double total = readOut[0] + readOut[1];
    out << "scan blocks read:        " << 2 * K6040::ScanBlocks
        << (allAnswered ? " (all answered)" : " (NOT all answered)") << ", lists " << data.RefData.size()
        << " + " << data.SignalData.size() << " values\n";
    out << "read-out time:           " << QString::number(total, 'f', 1) << " ms (reference "
        << QString::number(readOut[0], 'f', 1) << " ms, signal " << QString::number(readOut[1], 'f', 1)
        << " ms)\n";
    out << "block to block:          median " << QString::number(spacing[spacing.size() / 2], 'f', 2)
        << " ms, 90th percentile " << QString::number(spacing[spacing.size() * 9 / 10], 'f', 2) << " ms\n";
    out << "request to answer:       median " << QString::number(roundTrips[roundTrips.size() / 2], 'f', 2)
        << " ms\n";
    out << "floor at 115200 baud:    " << QString::number(floorMs, 'f', 1) << " ms (306 × (20 ms spacing + "
        << QString::number(wireMs, 'f', 2) << " ms of bytes))\n";
    out << "ratio to the floor:      " << QString::number(total / floorMs, 'f', 3)
        << " (a pseudo-terminal adds no baud-rate delay)\n";
    out << "ratio to the spacing:    " << QString::number(total / spacingMs, 'f', 3)
        << " (306 × 20 ms: what the engine itself adds)\n";
    sim.terminate();
    sim.waitForFinished(3000);
    return allAnswered ? 0 : 1;
}
