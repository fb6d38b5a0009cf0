// Measures the autosampler's "Read All" against orvan-sim on a pseudo-terminal: the 75 reads through the
// engine alone, and the same load through the autosampler window (offscreen), each against the floor of
// 20 ms spacing per transaction plus the time its request and answer bytes take on a 115200 baud line
// (a pseudo-terminal itself adds no baud-rate delay).
#include "autosampler/K7290Frm.h"
#include "autosampler/K7290ProgressDlg.h"
#include "autosampler/core/SettingsTables.h"
#include "comm/APPDataModule.h"
#include "comm/RegisterTransaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace {

constexpr double BaudRate = 115200.0;
constexpr double BitsPerByte = 10.0; // start, 8 data, stop

QString StartSim(QProcess& sim)
{
    sim.start(QStringLiteral(ORVAN_SIM_PATH), {QStringLiteral("--instrument"), QStringLiteral("K7290")});
    if (!sim.waitForReadyRead(5000))
        return {};
    return QString::fromUtf8(sim.readLine()).trimmed();
}

// The floor of one read: the poll spacing, the request with its line end, the answer with its LRC and
// line end.
double FloorMs(const TModbus& map, const QString& field)
{
    const TModBusRegister* row = map.SelectField(field);
    const int requestBytes = int(map.Get_Register_String(mbaRead, field, {}).size()) + 2;
    const int answerBytes = 1 + 2 + 2 + 2 + 4 * row->RegisterCount() + 2 + 2;
    return TAPPDataModule::PollInterval + (requestBytes + answerBytes) * BitsPerByte * 1000.0 / BaudRate;
}

// The 75 reads queued at once on the engine; ms from queueing to the last report.
double EngineOnly(const QString& port, bool& allAnswered)
{
    TAPPDataModule module;
    module.ComPort1->SetPort(port);
    if (!module.ComPort1->Open())
        return -1;
    TMBK7180 map;
    const QStringList fields = ReadAllFields();
    int reported = 0;
    allAnswered = true;
    QEventLoop loop;
    module.OnRxItem = [&](const TComQueueItemPtr& item) {
        allAnswered = allAnswered && item->IsAnswered();
        if (++reported == fields.size())
            loop.quit();
    };
    QElapsedTimer clock;
    clock.start();
    for (const QString& field : fields)
        module.COM_SendStr(MakeRegisterTransaction(map, mbaRead, field).Item);
    loop.exec();
    return clock.nsecsElapsed() / 1e6;
}

// "Read All" pressed in the window; ms until its progress window has gone (the last answer is in).
double ThroughTheWindow(const QString& port, int& logged)
{
    TAPPDataModule module;
    module.ComPort1->SetPort(port);
    module.SetUserState(usService);
    auto* window = new TK7290Frm;
    window->acConnect->trigger();
    window->GetStatusTimer->stop(); // the status column's own poll would share the line
    QEventLoop settle;
    QTimer::singleShot(100, &settle, &QEventLoop::quit);
    settle.exec();
    QElapsedTimer clock;
    clock.start();
    window->acReadAll->trigger();
    QEventLoop loop;
    QObject::connect(window->ProgressDialog(), &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    const double ms = clock.nsecsElapsed() / 1e6;
    logged = window->ComLog->Count();
    delete window;
    return ms;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config;
    qputenv("ORVAN_CONFIG_DIR", config.path().toLocal8Bit());
    QTextStream out(stdout);

    QProcess sim;
    const QString port = StartSim(sim);
    if (port.isEmpty()) {
        out << "cannot start orvan-sim\n";
        return 1;
    }
    TMBK7180 map;
    double floorMs = 0;
    for (const QString& field : ReadAllFields())
        floorMs += FloorMs(map, field);

    const int runs = 5;
    QList<double> engine;
    QList<double> window;
    bool allAnswered = true;
    int logged = 0;
    for (int run = 0; run < runs; ++run) {
        bool answered = false;
        engine << EngineOnly(port, answered);
        allAnswered = allAnswered && answered;
        window << ThroughTheWindow(port, logged);
    }
    std::sort(engine.begin(), engine.end());
    std::sort(window.begin(), window.end());
    const double engineMs = engine[runs / 2];
    const double windowMs = window[runs / 2];
    out << "\"Read All\": " << ReadAllFields().size() << " reads"
        << (allAnswered ? " (all answered)" : " (NOT all answered)") << ", median of " << runs << " runs\n";
    out << "floor at 115200 baud:    " << QString::number(floorMs, 'f', 1) << " ms (20 ms spacing per read + "
        << QString::number(floorMs - 75 * TAPPDataModule::PollInterval, 'f', 1)
        << " ms of bytes; a pseudo-terminal adds no baud-rate delay)\n";
    out << "engine alone:            " << QString::number(engineMs, 'f', 1) << " ms, ratio "
        << QString::number(engineMs / floorMs, 'f', 3) << '\n';
    out << "through the window:      " << QString::number(windowMs, 'f', 1) << " ms, ratio "
        << QString::number(windowMs / floorMs, 'f', 3) << " (" << logged << " log rows)\n";
    // The pseudo-terminal delivers at once, so the spacing alone shows what the program adds per read.
    const double spacingMs = 75.0 * TAPPDataModule::PollInterval;
    out << "over the spacing alone:  engine " << QString::number(engineMs / spacingMs, 'f', 3) << ", window "
        << QString::number(windowMs / spacingMs, 'f', 3) << " ("
        << QString::number((windowMs - spacingMs) / 75.0, 'f', 2) << " ms per read on top of the 20 ms)\n";
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
