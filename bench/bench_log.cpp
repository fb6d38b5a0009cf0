// Measures what the communication log costs as it grows:
//  - appending 100 000 rows the way the panels log them: time per 10 000 rows and heap bytes per row;
//  - creating a log grid over an empty log and over one of 100 000 rows;
//  - with the grid shown and following the newest row: the CPU per new row and the time of one repaint;
//  - the pump's window polling the simulated pump (7 reads a second): the share of a core it uses with the
//    log page in front and with another page in front, and while every request times out.
// Offscreen without a display (or on the display in DISPLAY, e.g. under xvfb-run); the simulator runs
// inside the process, as in the toolbox's demo mode. The optional argument is the seconds per window figure.
#include "comm/APPDataModule.h"
#include "comm/ComLog.h"
#include "modbus/Modbus.h"
#include "panels/K2040Frm.h"
#include "sim/SimulatedInstrument.h"
#include "util/AppPaths.h"
#include "widgets/ComLogGrid.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>

#include <memory>

namespace {

QTextStream out(stdout);

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::size_t HeapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd; // small blocks and the large ones malloc maps by themselves
}

// The bench's own main loop runs while it waits; the code measured never waits like this.
void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString Fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// The pump's status poll, as requests and answers: what a log fills up with while the pump runs.
struct TSampleFrame
{
    QString Field;
    QString Description;
    bool Is32Bit;
    QString Request;
    QString Answer;
};

QList<TSampleFrame> StatusPollFrames()
{
    TMBK2040 map;
    QList<TSampleFrame> frames;
    for (const char* name : {"Pump_Status_Flow", "Pump_Status_Pressure", "Pump_Status_A", "Pump_Status_B",
                             "Pump_Status_C", "Pump_Status_D"}) {
        const QString field = QLatin1String(name);
        const TModBusRegister* row = map.SelectField(field);
        if (!row)
            continue;
        const bool wide = row->FData == mbdt32Bit;
        const QString body =
            QStringLiteral("0F03") + (wide ? QStringLiteral("0400001170") : QStringLiteral("02007B"));
        frames.append({field, row->FDescription, wide, map.Get_Register_String(mbaRead, field, QString()),
                       body + TInstrumentSimulator::Lrc(body)});
    }
    return frames;
}

QString Copy(const QString& text)
{
    return QString(text.constData(), text.size());
}

// One logged frame, made the way the panel makes it.
void LogFrame(TComLog& log, const TSampleFrame& frame, bool answer)
{
    // Every item brings texts of its own, as the engine's items do.
    TComQueueItem item(Copy(frame.Field), frame.Description);
    item.Is32Bit = frame.Is32Bit;
    item.TxBuffer = Copy(frame.Request);
    if (answer) {
        item.RxBuffer = Copy(frame.Answer);
        item.Outcome = TComOutcome::Answered;
        log.AppendReply(item);
    } else {
        log.AppendSent(item);
    }
}

void LogNth(TComLog& log, const QList<TSampleFrame>& frames, int n)
{
    LogFrame(log, frames[(n / 2) % frames.size()], n % 2 == 1);
}

void BenchAppend(TComLog& log, const QList<TSampleFrame>& frames)
{
    out << "Appending 100 000 rows (the pump's status poll, requests and answers):\n";
    const std::size_t heapBefore = HeapInUse();
    QElapsedTimer clock;
    for (int block = 0; block < 10; ++block) {
        clock.start();
        for (int i = 0; i < 10'000; ++i)
            LogNth(log, frames, log.Count());
        out << "  rows " << Qt::left << qSetFieldWidth(16)
            << QStringLiteral("%1-%2:").arg(block * 10'000 + 1).arg((block + 1) * 10'000) << qSetFieldWidth(0)
            << Fixed(clock.nsecsElapsed() / 1e6, 1) << " ms\n";
    }
    const double perRow = double(HeapInUse() - heapBefore) / log.Count();
    out << "  heap per row:        " << Fixed(perRow, 0) << " bytes\n";
}

void BenchGridCreation(TComLog& full)
{
    out << "Creating a log grid (constructed, shown, first paint):\n";
    for (TComLog* log : {static_cast<TComLog*>(nullptr), &full}) {
        TComLog empty;
        TComLog* shown = log ? log : &empty;
        const double cpu = CpuSeconds();
        QElapsedTimer clock;
        clock.start();
        {
            TComLogGrid grid(shown);
            grid.resize(1200, 700);
            grid.show();
            grid.viewport()->repaint();
        }
        out << "  over " << Qt::left << qSetFieldWidth(16) << QStringLiteral("%1 rows:").arg(shown->Count())
            << qSetFieldWidth(0) << Fixed(clock.nsecsElapsed() / 1e6, 1) << " ms ("
            << Fixed((CpuSeconds() - cpu) * 1000, 1) << " ms CPU)\n";
    }
}

void BenchFollowing(TComLog& log, const QList<TSampleFrame>& frames)
{
    out << "Grid shown (1200 x 700) over " << log.Count() << " rows, following the newest row:\n";
    TComLogGrid grid(&log);
    grid.resize(1200, 700);
    grid.show();
    Wait(100);
    // Rows at the pace of the engine: a request or an answer every 10 ms (20 ms between requests).
    const int rows = 300;
    const double cpu = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < rows; ++i) {
        LogNth(log, frames, log.Count());
        Wait(10);
    }
    Wait(200); // the last rows shown
    const double cpuMs = (CpuSeconds() - cpu) * 1e3;
    out << "  CPU per new row:     " << Fixed(cpuMs / rows, 3) << " ms (" << rows << " rows in "
        << Fixed(wall.nsecsElapsed() / 1e9, 1) << " s)\n";
    const int paints = 200;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < paints; ++i)
        grid.viewport()->repaint();
    const int visible = grid.viewport()->height() / TComLogGrid::RowHeight + 1;
    out << "  one repaint:         " << Fixed(clock.nsecsElapsed() / 1e6 / paints, 3) << " ms (about "
        << visible << " rows x 11 cells)\n";
}

double CoreShare(int ms)
{
    const double cpu = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    Wait(ms);
    return 100.0 * (CpuSeconds() - cpu) / (clock.nsecsElapsed() / 1e9);
}

void BenchPumpWindow(int seconds)
{
    out << "The pump's window, 1280 x 1000, status poll running (" << seconds << " s each):\n";
    for (const bool silent : {false, true}) {
        TSimulatedInstrument sim(QStringLiteral("K2040"));
        sim.Faults.Silent = silent;
        if (!sim.Start()) {
            out << "  cannot start the simulator: " << sim.ErrorString() << '\n';
            return;
        }
        TAPPDataModule module;
        module.ComPort1->SetPort(sim.PortName());
        module.SetUserState(usCustomer);
        auto* form = new TK2040Frm;
        form->resize(1280, 1000);
        form->show();
        Wait(100);
        form->acConnect->trigger();
        form->acStartPump->trigger();
        QWidget* logPage = form->findChild<QWidget*>(QStringLiteral("LogPage"));
        if (!silent) {
            form->Pager->setCurrentWidget(logPage);
            Wait(2000);
            out << "  log page in front:        " << Fixed(CoreShare(seconds * 1000), 2) << " % of a core ("
                << form->ComLog->Count() << " rows logged)\n";
            form->Pager->setCurrentIndex(0);
            Wait(500);
            out << "  another page in front:    " << Fixed(CoreShare(seconds * 1000), 2) << " % of a core\n";
        } else {
            form->Pager->setCurrentIndex(0);
            Wait(1500);
            out << "  time-outs back to back:   " << Fixed(CoreShare(seconds * 1000), 2)
                << " % of a core (operation page in front)\n";
        }
        delete form;
        Wait(50);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config;
    AppPaths::SetConfigDir(config.path());
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10;

    const QList<TSampleFrame> frames = StatusPollFrames();
    if (frames.isEmpty()) {
        out << "no status registers in the pump's map\n";
        return 1;
    }
    {
        TComLog log;
        BenchAppend(log, frames);
        out.flush();
        BenchGridCreation(log);
        out.flush();
        BenchFollowing(log, frames);
        out.flush();
    }
    if (seconds > 0)
        BenchPumpWindow(seconds);
    return 0;
}
