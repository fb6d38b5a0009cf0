// orvan-cli script: runs an autosampler motion script from a file over a serial port, with the same
// script engine and motor-ready wait the autosampler window uses, for endurance runs without a desktop.
#include "cli/CliCommands.h"

#include "autosampler/core/MotorReadyWait.h"
#include "autosampler/core/ScriptEngine.h"
#include "comm/APPDataModule.h"
#include "comm/RegisterTransaction.h"
#include "modbus/Modbus.h"
#include "util/AppPaths.h"
#include "util/Interrupt.h"
#include "util/StrUtils.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <algorithm>
#include <vector>

namespace {

const char ScriptUsage[] =
    "Usage: orvan-cli script [--port PATH] [--baud RATE] [--repeat N] FILE.isf\n"
    "Runs an autosampler motion script (HOME, MOVE, DELAY; one command a line) N times\n"
    "(default 1), waiting after every line until all motors report idle. Prints one line\n"
    "per executed script line: LINE<TAB>TEXT<TAB>FRAMES<TAB>WAIT (the request frames the\n"
    "line queued, blank-separated, and the motor-ready wait in ms), then a summary.\n"
    "Ctrl-C stops after the current line's writes went out. Exit status 0 only when every\n"
    "line ran and every write was answered; 1 otherwise; 130 when interrupted.\n"
    "  --config-dir DIR   folder holding ComPort.ini (default: the toolbox's settings folder)\n";

const QString StatusMotor = QStringLiteral("u16_Status_Motor");

struct TLineRecord
{
    int Index = -1;
    QString Text;
    std::vector<TComQueueItemPtr> Writes;
    QElapsedTimer WaitClock;
};

bool Answered(const TComQueueItem& item)
{
    return item.Outcome == TComOutcome::Answered && !IsExceptionAnswer(item.RxBuffer);
}

} // namespace

int RunScriptCommand(const QStringList& args, TCliStreams io)
{
    QCommandLineParser parser;
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption baud(QStringLiteral("baud"), QString(), QStringLiteral("RATE"));
    const QCommandLineOption repeat(QStringLiteral("repeat"), QString(), QStringLiteral("N"));
    const QCommandLineOption configDir(QStringLiteral("config-dir"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({port, baud, repeat, configDir, help});
    if (!parser.parse(QStringList{QStringLiteral("orvan-cli")} + args)) {
        io.err << "orvan-cli: " << parser.errorText() << "\n" << ScriptUsage;
        return cliUsage;
    }
    if (parser.isSet(help)) {
        io.out << ScriptUsage;
        return cliOk;
    }
    bool repeatOk = true;
    const int passes = parser.isSet(repeat) ? parser.value(repeat).toInt(&repeatOk) : 1;
    if (parser.positionalArguments().size() != 1 || !repeatOk || passes < 1) {
        io.err << ScriptUsage;
        return cliUsage;
    }
    const QString path = parser.positionalArguments().first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        io.err << "orvan-cli: cannot open \"" << Printable(path) << "\": " << file.errorString() << '\n';
        return cliFailed;
    }
    const QStringList lines = SplitScriptLines(QString::fromUtf8(file.readAll()));
    file.close();

    if (parser.isSet(configDir))
        AppPaths::SetConfigDir(parser.value(configDir));
    const std::unique_ptr<TModbus> map = CreateRegisterMap(QStringLiteral("K7180"));
    TAPPDataModule module;
    for (const QString& note : module.SettingsNotes())
        io.err << "orvan-cli: " << note << '\n';
    if (parser.isSet(port))
        module.ComPort1->SetPort(parser.value(port));
    if (parser.isSet(baud))
        module.ComPort1->SetBaudRate(parser.value(baud).toInt());
    QString lineError;
    const auto keepFirstError = [&lineError](const QString& message) {
        if (lineError.isEmpty())
            lineError = message;
    };
    QObject::connect(&module, &TAPPDataModule::ComError, keepFirstError);
    QObject::connect(&module, &TAPPDataModule::LineLost, keepFirstError);
    if (!module.ComPort1->Open()) {
        io.err << "orvan-cli: " << (lineError.isEmpty() ? QStringLiteral("cannot open the port") : lineError)
               << '\n';
        return cliFailed;
    }

    QEventLoop loop;
    TMotorReadyWait wait([&] {
        const TRegisterTransaction read = MakeRegisterTransaction(*map, mbaRead, StatusMotor);
        if (!read)
            return TComQueueItemPtr();
        module.COM_SendStr(read.Item);
        return read.Item;
    });
    std::vector<TComQueueItemPtr> writes;
    TLineRecord current;
    QString refusal;
    int linesRun = 0;
    TScriptEngine engine(
        [&](const TCommandPlan& plan) {
            for (const TPlannedTransaction& planned : plan.Items) {
                const TRegisterTransaction tx = MakeRegisterTransaction(*map, planned.Access, planned.Field,
                                                                        planned.Data, TTextFit::RefuseLonger);
                if (!tx) {
                    refusal = tx.Refusal;
                    return;
                }
                module.COM_SendStr(tx.Item);
                writes.push_back(tx.Item);
                current.Writes.push_back(tx.Item);
            }
        },
        &wait);
    engine.Repeat = passes > 1;
    engine.Passes = passes;

    // A line is printed when it has ended: when its motor-ready wait ends (just before the next line
    // starts) or when the run ends without it.
    auto printLine = [&](bool waited) {
        if (current.Index < 0)
            return;
        QStringList frames;
        for (const TComQueueItemPtr& item : current.Writes)
            frames << item->TxBuffer;
        io.out << (current.Index + 1) << '\t' << current.Text << '\t' << frames.join(QLatin1Char(' ')) << '\t'
               << (waited ? QString::number(current.WaitClock.elapsed()) + QStringLiteral(" ms")
                          : QStringLiteral("stopped"))
               << '\n';
        io.out.flush();
        current = TLineRecord();
    };
    bool finished = false;
    int interrupt = 0;
    // Done when the run has ended and every write it queued was answered or given up.
    auto drained = [&] {
        if (!finished)
            return;
        for (const TComQueueItemPtr& item : writes) {
            if (item->Outcome == TComOutcome::Pending)
                return;
        }
        loop.quit();
    };
    QObject::connect(&engine, &TScriptEngine::LineStarted,
                     [&](int index, const TScriptCommand&, const TCommandPlan&) {
                         current.Index = index;
                         current.Text = Printable(lines.value(index));
                         ++linesRun;
                     });
    QObject::connect(&engine, &TScriptEngine::ReadyWaitStarted, [&](int) { current.WaitClock.start(); });
    QObject::connect(&wait, &TMotorReadyWait::Ready, [&] { printLine(true); });
    QObject::connect(&engine, &TScriptEngine::Finished, [&] {
        printLine(false);
        finished = true;
        drained();
    });
    QObject::connect(&engine, &TScriptEngine::Refused,
                     [&](int, const QString& message) { refusal = message; });
    module.OnRxItem = [&](const TComQueueItemPtr& item) {
        if (item->Field == StatusMotor && Answered(*item))
            wait.Decode(*item, map->ReadTokenize(item->RxBuffer, ttRx, item->Is32Bit).Data);
        drained();
    };
    TInterruptWatcher interruptWatcher;
    QObject::connect(&interruptWatcher, &TInterruptWatcher::Interrupted, [&](int signalNumber) {
        interrupt = signalNumber;
        engine.Stop();
        drained();
    });
    // A lost line ends everything: the port closes and what is still queued is reported as not sent.
    QObject::connect(&module, &TAPPDataModule::LineLost, &loop, [&] {
        engine.Stop();
        module.ComPort1->Close();
        loop.quit();
    });

    engine.Run(lines);
    const bool writesPending = std::any_of(writes.begin(), writes.end(), [](const TComQueueItemPtr& item) {
        return item->Outcome == TComOutcome::Pending;
    });
    if (!finished || writesPending)
        loop.exec();
    module.OnRxItem = nullptr;
    module.ComPort1->Close();

    int answered = 0;
    for (const TComQueueItemPtr& item : writes)
        answered += Answered(*item) ? 1 : 0;
    const bool completed = interrupt == 0 && refusal.isEmpty() && lineError.isEmpty();
    io.out << "lines run " << linesRun << ", passes " << engine.Cycle() << ", writes " << writes.size()
           << ", answered " << answered << ", " << (completed ? "completed" : "stopped") << '\n';
    io.out.flush();
    if (!refusal.isEmpty())
        io.err << "orvan-cli: " << refusal << '\n';
    if (!lineError.isEmpty())
        io.err << "orvan-cli: " << lineError << '\n';
    if (interrupt != 0)
        return 128 + interrupt;
    return completed && answered == int(writes.size()) ? cliOk : cliFailed;
}
