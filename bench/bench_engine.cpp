// Measures the transaction queue on a pseudo-terminal with orvan-sim answering:
//  - the median time per read transaction, against the floor it can reach here: a pseudo-terminal has no
//    baud rate, so 20 ms of poll spacing plus the instrument's answer time; the floor of a real 115200 baud
//    line (the bytes' time on the wire added) is printed beside it;
//  - the CPU time the process uses while requests run into their 500 ms time-outs.
#include "comm/APPDataModule.h"
#include "modbus/Modbus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <sys/resource.h>

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QString StartSim(QProcess& sim, const QStringList& extra)
{
    sim.start(QStringLiteral(ORVAN_SIM_PATH),
              QStringList{QStringLiteral("--instrument"), QStringLiteral("K2040")} + extra);
    if (!sim.waitForReadyRead(5000))
        return {};
    return QString::fromUtf8(sim.readLine()).trimmed();
}

// Queues `count` reads of Version at once and returns the times of their Tx reports (ms); `answerMs` gets
// the time from each Tx report to its Rx report.
QList<double> RunReads(const QString& port, int count, bool& allAnswered, QList<double>* answerMs = nullptr)
{
    TAPPDataModule module;
    module.ComPort1->SetPort(port);
    if (!module.ComPort1->Open())
        return {};
    TMBK2040 map;
    QElapsedTimer clock;
    QList<double> txTimes;
    int reported = 0;
    allAnswered = true;
    QEventLoop loop;
    module.OnTxItem = [&](const TComQueueItemPtr&) { txTimes << clock.nsecsElapsed() / 1e6; };
    module.OnRxItem = [&](const TComQueueItemPtr& item) {
        allAnswered = allAnswered && !item->IsTimeout;
        if (answerMs && !txTimes.isEmpty())
            answerMs->append(clock.nsecsElapsed() / 1e6 - txTimes.last());
        if (++reported == count)
            loop.quit();
    };
    clock.start();
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<TComQueueItem>(QStringLiteral("Version"), QString());
        item->TxBuffer = map.Get_Register_String(mbaRead, QStringLiteral("Version"), QString());
        module.COM_SendStr(item);
    }
    loop.exec();
    return txTimes;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir config;
    qputenv("ORVAN_CONFIG_DIR", config.path().toLocal8Bit());
    QTextStream out(stdout);

    QProcess sim;
    const QString port = StartSim(sim, {});
    if (port.isEmpty()) {
        out << "cannot start orvan-sim\n";
        return 1;
    }
    const int reads = 200;
    bool allAnswered = false;
    QList<double> answers;
    const QList<double> tx = RunReads(port, reads, allAnswered, &answers);
    QList<double> spacing;
    for (int i = 1; i < tx.size(); ++i)
        spacing << tx[i] - tx[i - 1];
    std::sort(spacing.begin(), spacing.end());
    std::sort(answers.begin(), answers.end());
    const double answerMs = answers.isEmpty() ? 0.0 : answers[answers.size() / 2];
    // ":0F03002D0001??\r\n" out, ":0F0302007BLL\r\n" back: 17 + 15 bytes of 10 bits each.
    const double wireMs = (17 + 15) * 10 * 1000.0 / 115200.0;
    const double ptyFloorMs = TAPPDataModule::PollInterval + answerMs;
    out << "read transactions:       " << reads << (allAnswered ? " (all answered)" : " (NOT all answered)")
        << '\n';
    out << "median per transaction:  " << QString::number(spacing[spacing.size() / 2], 'f', 2) << " ms\n";
    out << "90th percentile:         " << QString::number(spacing[spacing.size() * 9 / 10], 'f', 2)
        << " ms\n";
    out << "floor here:              " << QString::number(ptyFloorMs, 'f', 2)
        << " ms (20 ms spacing + the instrument's answer time, median " << QString::number(answerMs, 'f', 2)
        << " ms; a pseudo-terminal has no wire time)\n";
    out << "floor at 115200 baud:    " << QString::number(TAPPDataModule::PollInterval + wireMs, 'f', 2)
        << " ms + the instrument's answer time, on a real line (20 ms spacing + "
        << QString::number(wireMs, 'f', 2) << " ms of bytes)\n";
    sim.terminate();
    sim.waitForFinished(3000);

    QProcess silent;
    const QString silentPort = StartSim(silent, {QStringLiteral("--silent")});
    const int timeouts = 10;
    const double cpuBefore = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunReads(silentPort, timeouts, allAnswered);
    const double cpu = CpuSeconds() - cpuBefore;
    const double wallS = wall.nsecsElapsed() / 1e9;
    out << "time-outs:               " << timeouts << " requests in " << QString::number(wallS, 'f', 2)
        << " s\n";
    out << "CPU while waiting:       " << QString::number(cpu * 1000, 'f', 1)
        << " ms = " << QString::number(100.0 * cpu / wallS, 'f', 3) << " % of one core\n";
    silent.terminate();
    silent.waitForFinished(3000);
    return 0;
}
