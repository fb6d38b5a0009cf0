// orvan-cli script: runs an autosampler motion script from a file over a serial port, with the same
// script engine and motor-ready wait the autosampler window uses, for endurance runs without a desktop.
#include "cli/CliCommands.h"

#include "autosampler/core/MotorReadyWait.h"
#include "autosampler/core/ScriptEngine.h"
#include "autosampler/core/ScriptJournal.h"
#include "comm/APPDataModule.h"
#include "comm/RegisterTransaction.h"
#include "journal/JournalRecording.h"
#include "journal/ServiceJournal.h"
#include "modbus/Modbus.h"
#include "util/AppPaths.h"
#include "util/Interrupt.h"
#include "util/StrUtils.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Longer than any single motion of the instrument (a full syringe stroke at its slowest speed takes well
// under a minute), so only an instrument that has stopped reporting ends an endurance run this way.
constexpr int DefaultWaitLimit = 300;
// One day in seconds; the largest value --wait-limit accepts.
constexpr int MaxWaitLimit = 86400;

// The exit statuses listed here are produced by StatusOf and the tail of RunScriptCommand.
const char ScriptUsage[] =
    "Usage: orvan-cli script [--port PATH] [--baud RATE] [--repeat N] [--wait-limit SECONDS]\n"
    "                        FILE.isf\n"
    "Runs an autosampler motion script (HOME, MOVE, DELAY; one command a line) N times\n"
    "(default 1), waiting after every line until all motors report idle. Prints one line\n"
    "per executed script line: LINE<TAB>TEXT<TAB>FRAMES<TAB>WAIT (the request frames the\n"
    "line queued, blank-separated, and the motor-ready wait in ms, or \"stopped\"), then a\n"
    "summary. A run that ends early says at which line and why on stderr.\n"
    "  --port PATH           the serial port (default: that of ComPort.ini)\n"
    "  --baud RATE           the baud rate (default: that of ComPort.ini)\n"
    "  --repeat N            run the script N times (default 1)\n"
    "  --wait-limit SECONDS  end the run when the motors do not report ready within SECONDS\n"
    "                        after a line (0 to 86400; 0 waits as long as it takes, as the\n"
    "                        window does; default 300, longer than any motion takes)\n"
    "  --config-dir DIR      folder holding ComPort.ini (default: the toolbox's settings folder)\n"
    "Ctrl-C stops after the current line's writes went out.\n"
    "Exit status:\n"
    "  0    every line ran and every write was answered\n"
    "  1    a number of the script cannot be sent, the instrument refused a write, or the\n"
    "       script file or the port cannot be opened\n"
    "  2    bad arguments\n"
    "  3    the instrument did not answer a write, the motors did not report ready within\n"
    "       the wait limit, or the line was lost\n"
    "  130  interrupted by Ctrl-C (128 + the signal's number; 143 for SIGTERM)\n";

// The register read over and over during a motor-ready wait.
const QString StatusMotor = QStringLiteral("u16_Status_Motor");

// The script line now running, kept until printLine writes it out; Index -1 means there is nothing
// to print.
struct TLineRecord
{
    int Index = -1;
    QString Text;
    // Only the writes of this line, for the FRAMES column; the run's full list is kept separately.
    std::vector<TComQueueItemPtr> Writes;
    // Started when the engine begins the line's motor-ready wait; its elapsed time is the WAIT
    // column.
    QElapsedTimer WaitClock;
};

// A write counts as answered only when an answer came back and it is not an exception answer, so a
// refused write does not count.
bool Answered(const TComQueueItem& item)
{
    return item.Outcome == TComOutcome::Answered && !IsExceptionAnswer(item.RxBuffer);
}

// The exit status of a run that ended early.
int StatusOf(TScriptStop why)
{
    // BadLine and WriteRefused end with cliFailed; no answer, the wait limit and a closed line end
    // with cliLineFailed.
    switch (why) {
    case TScriptStop::BadLine:
    case TScriptStop::WriteRefused:
        return cliFailed;
    case TScriptStop::NoAnswer:
    case TScriptStop::WaitLimit:
    case TScriptStop::LineClosed:
        break;
    }
    return cliLineFailed;
}

} // namespace

int RunScriptCommand(const QStringList& args, TCliStreams io)
{
    QCommandLineParser parser;
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption baud(QStringLiteral("baud"), QString(), QStringLiteral("RATE"));
    const QCommandLineOption repeat(QStringLiteral("repeat"), QString(), QStringLiteral("N"));
    const QCommandLineOption waitLimit(QStringLiteral("wait-limit"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption configDir(QStringLiteral("config-dir"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({port, baud, repeat, waitLimit, configDir, help});
    // QCommandLineParser treats the first element as the program name, so one is put in front of
    // the arguments.
    if (!parser.parse(QStringList{QStringLiteral("orvan-cli")} + args)) {
        io.err << "orvan-cli: " << parser.errorText() << "\n" << ScriptUsage;
        return cliUsage;
    }
    if (parser.isSet(help)) {
        io.out << ScriptUsage;
        return cliOk;
    }
    bool repeatOk = true;
    // A --repeat that is not a number clears repeatOk; that and a count below 1 are both rejected
    // with the general usage below.
    const int passes = parser.isSet(repeat) ? parser.value(repeat).toInt(&repeatOk) : 1;
    bool limitOk = true;
    // The wait limit is checked first, with its own message naming the accepted range, 0 to 86400.
    const int limit = parser.isSet(waitLimit) ? parser.value(waitLimit).toInt(&limitOk) : DefaultWaitLimit;
    if (!limitOk || limit < 0 || limit > MaxWaitLimit) {
        io.err << "orvan-cli: --wait-limit takes whole seconds from 0 to " << MaxWaitLimit << ", not \""
               << Printable(parser.value(waitLimit)) << "\"\n";
        return cliUsage;
    }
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
    // The whole script is read before the port is touched, so a file that cannot be opened never
    // opens the line.
    const QStringList lines = SplitScriptLines(QString::fromUtf8(file.readAll()));
    file.close();

    // Set before the data module is created; the settings notes printed next come from that
    // module.
    if (parser.isSet(configDir))
        AppPaths::SetConfigDir(parser.value(configDir));
    // The register map is always K7180, whatever instrument answers on the port.
    const std::unique_ptr<TModbus> map = CreateRegisterMap(QStringLiteral("K7180"));
    TAPPDataModule module;
    for (const QString& note : module.SettingsNotes())
        io.err << "orvan-cli: " << note << '\n';
    if (parser.isSet(port))
        module.ComPort1->SetPort(parser.value(port));
    if (parser.isSet(baud))
        module.ComPort1->SetBaudRate(parser.value(baud).toInt());
    QString lineError;
    // Only the first message from ComError or LineLost is kept, so the error reported at the end
    // is the earliest one.
    const auto keepFirstError = [&lineError](const QString& message) {
        if (lineError.isEmpty())
            lineError = message;
    };
    QObject::connect(&module, &TAPPDataModule::ComError, keepFirstError);
    QObject::connect(&module, &TAPPDataModule::LineLost, keepFirstError);
    // When the port cannot be opened, a message the module emitted while trying is printed in
    // place of the generic one.
    if (!module.ComPort1->Open()) {
        io.err << "orvan-cli: " << (lineError.isEmpty() ? QStringLiteral("cannot open the port") : lineError)
               << '\n';
        return cliFailed;
    }

    QEventLoop loop;
    // The motor-state reads are this command's own: their answers come here, whatever else runs.
    QObject readsOwner;
    // Null until the wait object exists; the answer handler checks it before decoding.
    TMotorReadyWait* readyWait = nullptr;
    // Each call queues one read of u16_Status_Motor and returns it, or returns an empty pointer
    // when the map cannot build the read.
    TMotorReadyWait wait([&] {
        const TRegisterTransaction read = MakeRegisterTransaction(*map, mbaRead, StatusMotor);
        if (!read)
            return TComQueueItemPtr();
        // Only answered reads without an exception are decoded into the wait; the data are
        // tokenized with the read's own 32-bit flag.
        read.Item->Owner = {&readsOwner, [&](const TComQueueItemPtr& item) {
                                if (readyWait && Answered(*item))
                                    readyWait->Decode(
                                        *item, map->ReadTokenize(item->RxBuffer, ttRx, item->Is32Bit).Data);
                            }};
        module.COM_SendStr(read.Item);
        return read.Item;
    });
    readyWait = &wait;
    // Every write of the whole run, all passes; used to wait for the last answer and for the
    // summary counts.
    std::vector<TComQueueItemPtr> writes;
    TLineRecord current;
    int linesRun = 0;
    // The first callback builds each planned write and refuses a text longer than its register;
    // the second sends it and records it in both lists.
    TScriptEngine engine(
        [&](const TPlannedTransaction& planned) {
            return MakeRegisterTransaction(*map, planned.Access, planned.Field, planned.Data,
                                           TTextFit::RefuseLonger);
        },
        [&](const TComQueueItemPtr& item) {
            module.COM_SendStr(item);
            writes.push_back(item);
            current.Writes.push_back(item);
        },
        &wait);
    // Repeat is switched on only for more than one pass; the default single pass runs the script
    // once.
    engine.Repeat = passes > 1;
    engine.Passes = passes;
    engine.WaitLimit = limit;
    engine.WatchLine(&module);

    // A line is printed when it has ended: when its motor-ready wait ends (just before the next line
    // starts) or when the run ends without it.
    auto printLine = [&](bool waited) {
        // Nothing started since the last print; for example, Finished after the last line's Ready
        // prints nothing a second time.
        if (current.Index < 0)
            return;
        QStringList frames;
        for (const TComQueueItemPtr& item : current.Writes)
            frames << item->TxBuffer;
        // A line prints as, for example, "3<TAB>MOVE ...<TAB>:frame1 :frame2<TAB>1520 ms", or with
        // "stopped" when the run ended during that line.
        io.out << (current.Index + 1) << '\t' << current.Text << '\t' << frames.join(QLatin1Char(' ')) << '\t'
               << (waited ? QString::number(current.WaitClock.elapsed()) + QStringLiteral(" ms")
                          : QStringLiteral("stopped"))
               << '\n';
        io.out.flush();
        // The reset sets Index back to -1, so a later call for the same line prints nothing.
        current = TLineRecord();
    };
    bool finished = false;
    int interrupt = 0;
    std::optional<TScriptStop> failure;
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
    // Records the line's index (printed one-based) and its text; the plan is not used here.
    QObject::connect(&engine, &TScriptEngine::LineStarted,
                     [&](int index, const TScriptCommand&, const TCommandPlan&) {
                         current.Index = index;
                         current.Text = Printable(lines.value(index));
                         ++linesRun;
                     });
    QObject::connect(&engine, &TScriptEngine::ReadyWaitStarted, [&](int) { current.WaitClock.start(); });
    // A completed motor-ready wait is what prints the line with its wait time.
    QObject::connect(&wait, &TMotorReadyWait::Ready, [&] { printLine(true); });
    // Only the reason is kept; the message printed at the end comes from engine.StopMessage().
    QObject::connect(&engine, &TScriptEngine::Failed,
                     [&](int, TScriptStop why, const QString&) { failure = why; });
    QObject::connect(&engine, &TScriptEngine::Finished, [&] {
        printLine(false);
        finished = true;
        drained();
    });
    // Only to notice when the last write was reported; the answers went to their owners first.
    module.OnRxItem = [&](const TComQueueItemPtr&) { drained(); };
    TInterruptWatcher interruptWatcher;
    // Keeps the signal number for the exit status, asks the engine to stop and checks whether the
    // loop can end already.
    QObject::connect(&interruptWatcher, &TInterruptWatcher::Interrupted, [&](int signalNumber) {
        interrupt = signalNumber;
        engine.Stop();
        drained();
    });

    // The run is one entry of the service journal; its motion writes are not journalled one by one.
    const std::unique_ptr<TServiceJournal> journal = OpenCliJournal(parser.value(configDir), io);
    // The run may already be over when Run returns; since quit() before exec() has no effect, the
    // loop is entered only when something is still outstanding.
    engine.Run(lines);
    const bool writesPending = std::any_of(writes.begin(), writes.end(), [](const TComQueueItemPtr& item) {
        return item->Outcome == TComOutcome::Pending;
    });
    if (!finished || writesPending)
        loop.exec();
    // Cleared before the locals its handler captures go out of scope.
    module.OnRxItem = nullptr;
    // The journal entry uses the port name while the port is still open; it is closed right after.
    JournalScriptRun(JournalRunOf(engine, path),
                     {module.ComPort1->Port(), usNone, std::nullopt, std::nullopt});
    module.ComPort1->Close();

    int answered = 0;
    for (const TComQueueItemPtr& item : writes)
        answered += Answered(*item) ? 1 : 0;
    // Completed only without an interrupt, an engine failure or a line error.
    const bool completed = interrupt == 0 && !failure && lineError.isEmpty();
    io.out << "lines run " << linesRun << ", passes " << engine.Cycle() << ", writes " << writes.size()
           << ", answered " << answered << ", " << (completed ? "completed" : "stopped") << '\n';
    io.out.flush();
    // An engine failure's message is printed in place of a line error; at most one of the two
    // appears.
    if (failure)
        io.err << "orvan-cli: " << engine.StopMessage() << '\n';
    else if (!lineError.isEmpty())
        io.err << "orvan-cli: " << lineError << '\n';
    // The checks run in order of precedence: interrupt (SIGINT 2 gives 130), engine failure, line
    // error, then any unanswered write gives cliFailed.
    if (interrupt != 0)
        return 128 + interrupt;
    if (failure)
        return StatusOf(*failure);
    if (!lineError.isEmpty())
        return cliLineFailed;
    return answered == int(writes.size()) ? cliOk : cliFailed;
}
