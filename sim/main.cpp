// orvan-sim: a simulated instrument on a pseudo-terminal, for trying the toolbox without hardware, or the
// instrument of a saved communication log played back.
#include "comm/ComLogCsvReader.h"
#include "comm/ComLogText.h"
#include "sim/LogReplay.h"
#include "sim/SimulatedInstrument.h"
#include "util/Interrupt.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

// Holds every command-line option in one place. Both modes share these objects, so RunReplay can
// refuse the simulator-only options by checking the same instances.
struct TOptions
{
    // The help text lists the kinds from SimulatedInstrumentKinds. RunSimulator checks the chosen
    // kind, including this default, against the same list.
    QCommandLineOption Instrument{
        QStringLiteral("instrument"),
        QStringLiteral("Instrument: %1.").arg(SimulatedInstrumentKinds().join(", ")), QStringLiteral("KIND"),
        QStringLiteral("K2040")};
    QCommandLineOption Link{QStringLiteral("link"), QStringLiteral("Also make PATH a link to the port."),
                            QStringLiteral("PATH")};
    QCommandLineOption Serial{QStringLiteral("serial"), QStringLiteral("Serial number (8 characters)."),
                              QStringLiteral("TEXT")};
    QCommandLineOption Options{QStringLiteral("options"), QStringLiteral("Options register, 4 hex digits."),
                               QStringLiteral("HEX")};
    QCommandLineOption Delay{QStringLiteral("delay"), QStringLiteral("Answer every request MS late."),
                             QStringLiteral("MS")};
    QCommandLineOption Silent{QStringLiteral("silent"), QStringLiteral("Never answer.")};
    QCommandLineOption DropEvery{QStringLiteral("drop-every"),
                                 QStringLiteral("Leave every N-th request unanswered."), QStringLiteral("N")};
    QCommandLineOption LateEvery{QStringLiteral("late-every"),
                                 QStringLiteral("Answer every N-th request late."), QStringLiteral("N")};
    // The default is only what value() reports. isSet stays false unless the option is typed, so
    // RunSimulator sets 800 itself.
    QCommandLineOption LateMs{QStringLiteral("late-ms"), QStringLiteral("How late (default 800 ms)."),
                              QStringLiteral("MS"), QStringLiteral("800")};
    QCommandLineOption Noise{QStringLiteral("noise"), QStringLiteral("Send TEXT before every answer."),
                             QStringLiteral("TEXT")};
    QCommandLineOption DropReads{QStringLiteral("drop-reads"),
                                 QStringLiteral("Leave reads of these registers (REG,REG,...) unanswered."),
                                 QStringLiteral("REGS")};
    QCommandLineOption RefuseReads{
        QStringLiteral("refuse-reads"),
        QStringLiteral("Refuse reads of these registers (REG,REG,...) with exception 02."), QStringLiteral("REGS")};
    QCommandLineOption RefuseWrites{
        QStringLiteral("refuse-writes"),
        QStringLiteral("Refuse writes to these registers (REG,REG,...) with exception 03."), QStringLiteral("REGS")};
    QCommandLineOption Replay{
        QStringLiteral("replay"),
        QStringLiteral("Play the instrument of a communication log saved with \"Save Log...\"."),
        QStringLiteral("LOG.csv")};
    // The default "immediate" makes value() well defined even when --timing is absent, which
    // RunReplay relies on.
    QCommandLineOption Timing{
        QStringLiteral("timing"),
        QStringLiteral("With --replay: 'recorded' answers after the delay of the recording, "
                       "'immediate' (the default) at once."),
        QStringLiteral("WHEN"), QStringLiteral("immediate")};
};

// The port to open, or the link to it, on the first line of standard output.
void PrintPort(const QCommandLineParser& parser, const TOptions& o, const QString& port)
{
    // With --link, the link path is printed instead of the pseudo-terminal's own name, so the
    // caller gets back the name it asked for.
    QTextStream(stdout) << (parser.isSet(o.Link) ? parser.value(o.Link) : port) << Qt::endl;
}

// Validates every option before opening anything, returning 2 for a bad option and 1 when the port
// cannot be opened. It then configures faults and registers, opens the port and runs the event
// loop until interrupted.
int RunSimulator(QCoreApplication& app, const QCommandLineParser& parser, const TOptions& o)
{
    QTextStream err(stderr);
    const QString kind = parser.value(o.Instrument);
    // An unknown kind is refused before any simulator is built for it.
    if (!SimulatedInstrumentKinds().contains(kind)) {
        err << "orvan-sim: unknown instrument '" << kind << "' (use one of "
            << SimulatedInstrumentKinds().join(QLatin1String(", ")) << ")\n";
        return 2;
    }
    // The lambda returns true and leaves target untouched when the option is absent. It rejects
    // non-integers and negatives: for example, --delay -5 or --delay 1.5 prints an error and the
    // caller exits with 2.
    auto number = [&](const QCommandLineOption& option, int& target) {
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        target = parser.value(option).toInt(&ok);
        if (!ok || target < 0) {
            err << "orvan-sim: --" << option.names().first() << " needs a whole number, not '"
                << parser.value(option) << "'\n";
            return false;
        }
        return true;
    };

    // The simulator is built first because the register lists below are checked against its
    // register map.
    TSimulatedInstrument sim(kind);
    TSimFaults& faults = sim.Faults;
    faults.Silent = parser.isSet(o.Silent);
    faults.Noise = parser.value(o.Noise).toLatin1();
    // This is set before number() runs, so 800 stays in place when --late-ms is absent, while an
    // explicit value overwrites it.
    faults.LateMs = 800;
    const auto registers = [&](const QCommandLineOption& option, QStringList& target) {
        // SkipEmptyParts turns an absent option, or stray commas such as "A,,B", into no entries
        // instead of empty names.
        target = parser.value(option).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& name : target) {
            // Each entry must be a register name of this kind. A bare address is refused here
            // unless the map has a register with that name.
            if (!sim.Simulator().Map().SelectField(name)) {
                err << "orvan-sim: --" << option.names().first() << ": " << name << " is not a register of "
                    << kind << '\n';
                return false;
            }
        }
        return true;
    };
    if (!registers(o.DropReads, faults.DropReads) || !registers(o.RefuseReads, faults.RefuseReads) ||
        !registers(o.RefuseWrites, faults.RefuseWrites))
        return 2;
    // The first failing option stops the checks, so only one error is printed.
    if (!number(o.Delay, faults.DelayMs) || !number(o.DropEvery, faults.DropEveryNth) ||
        !number(o.LateEvery, faults.LateEveryNth) || !number(o.LateMs, faults.LateMs))
        return 2;
    // SetString pads or cuts the text to the register's length, so a serial of the wrong length is
    // fitted rather than refused.
    if (parser.isSet(o.Serial))
        sim.Simulator().Bank().SetString(QStringLiteral("Serial"), parser.value(o.Serial));
    if (parser.isSet(o.Options)) {
        bool ok = false;
        // Parsing in base 16 accepts fewer than four digits too, so "1F" passes; only values above
        // FFFF are refused.
        const uint value = parser.value(o.Options).toUInt(&ok, 16);
        if (!ok || value > 0xFFFF) {
            err << "orvan-sim: --options needs 4 hex digits\n";
            return 2;
        }
        sim.Simulator().Bank().Set(QStringLiteral("Options"), value);
    }
    // The link is created only after the port opens, since it points at the port. ErrorString
    // reads from the same link object in both failure cases.
    if (!sim.Start() || (parser.isSet(o.Link) && !sim.CreateLink(parser.value(o.Link)))) {
        err << "orvan-sim: " << sim.ErrorString() << '\n';
        return 1;
    }
    TInterruptWatcher interrupt;
    QObject::connect(&interrupt, &TInterruptWatcher::Interrupted, &app, &QCoreApplication::quit);
    // The port line is printed only after everything succeeded, so standard output carries either
    // a usable port name or nothing.
    PrintPort(parser, o, sim.PortName());
    return app.exec();
}

// A request as one line of text, whatever bytes it holds.
QString Shown(const QByteArray& request)
{
    // Control characters are made visible, so a request that ends in CR LF still prints as a
    // single line.
    return VisibleControlCharacters(QString::fromLatin1(request), false);
}

void PrintSummary(const QString& path, const TReplaySummary& summary)
{
    QTextStream(stdout) << "replayed " << path << ":\n"
                        << "requests answered: " << summary.Answered << '\n'
                        << "requests left unanswered as recorded: " << summary.Silent << '\n'
                        << "requests not in the recording: " << summary.NotInRecording << '\n'
                        << "requests after their recorded answers were used up: " << summary.Repeated << '\n'
                        << "frames sent unasked: " << summary.UnpromptedSent << '\n'
                        << "answers left unused: " << summary.AnswersUnused << Qt::endl;
}

// Validates options, loads and converts the log, warns about log entries that cannot be replayed,
// then serves the recording until interrupted. A summary of the session is printed at the end.
int RunReplay(QCoreApplication& app, const QCommandLineParser& parser, const TOptions& o)
{
    QTextStream err(stderr);
    // Every option that shapes simulated behaviour is refused here, and only --link and --timing
    // combine with --replay. isSet is true only for options typed on the command line, so the
    // default of --instrument does not trigger a refusal.
    for (const QCommandLineOption* option : {&o.Instrument, &o.Serial, &o.Options, &o.Delay, &o.Silent,
                                             &o.DropEvery, &o.LateEvery, &o.LateMs, &o.Noise, &o.DropReads,
                                             &o.RefuseReads, &o.RefuseWrites}) {
        if (parser.isSet(*option)) {
            err << "orvan-sim: --" << option->names().first()
                << " cannot be used with --replay: the log says what the instrument does\n";
            return 2;
        }
    }
    const QString timing = parser.value(o.Timing);
    if (timing != QLatin1String("recorded") && timing != QLatin1String("immediate")) {
        err << "orvan-sim: --timing takes 'recorded' or 'immediate', not '" << timing << "'\n";
        return 2;
    }
    const QString path = parser.value(o.Replay);
    QString error;
    // On failure, error carries the reason and rows is empty; control characters in it are made
    // visible before printing.
    const std::optional<QList<TComLogRow>> rows = LoadComLogCsv(path, &error);
    if (!rows) {
        err << "orvan-sim: " << VisibleControlCharacters(error, false) << '\n';
        return 1;
    }
    TLogRecording recording = RecordingFromLog(*rows);
    if (!recording.HasFrames()) {
        err << "orvan-sim: " << path << ": holds no frames to replay\n";
        return 1;
    }
    // These counts only produce warnings, and the replay still runs with whatever frames remain.
    if (recording.RequestsWithoutReply > 0)
        err << "orvan-sim: " << recording.RequestsWithoutReply
            << " requests in the log have neither an answer nor a time-out logged; they get no answer\n";
    if (recording.AnswersWithoutRequest > 0)
        err << "orvan-sim: " << recording.AnswersWithoutRequest
            << " answers in the log follow no logged request; they cannot be replayed\n";
    // Flushed so the warnings are written before the event loop takes over.
    err.flush();

    // The recording is moved into the replay and is not used here afterwards.
    TLogReplay replay(std::move(recording),
                      timing == QLatin1String("recorded") ? TReplayTiming::Recorded : TReplayTiming::AtOnce);
    if (!replay.Start() || (parser.isSet(o.Link) && !replay.CreateLink(parser.value(o.Link)))) {
        err << "orvan-sim: " << replay.ErrorString() << '\n';
        return 1;
    }
    // Each request is reported on standard error as it arrives; the totals appear in the summary
    // at exit.
    QObject::connect(&replay, &TLogReplay::NotInRecording, &app, [](const QByteArray& request) {
        QTextStream(stderr) << "not in the recording: " << Shown(request) << Qt::endl;
    });
    QObject::connect(&replay, &TLogReplay::RecordingUsedUp, &app, [](const QByteArray& request) {
        QTextStream(stderr) << "recorded answers used up, the last one again: " << Shown(request) << Qt::endl;
    });
    TInterruptWatcher interrupt;
    QObject::connect(&interrupt, &TInterruptWatcher::Interrupted, &app, &QCoreApplication::quit);
    PrintPort(parser, o, replay.PortName());
    // The summary is printed only after the event loop ends, for example after an interrupt, so it
    // covers the whole session.
    const int status = app.exec();
    PrintSummary(path, replay.Summary());
    return status;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvan-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVAN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulates one Orvan instrument on a pseudo-terminal and prints the port to open; or plays "
        "back the instrument of a saved communication log."));
    parser.addHelpOption();
    parser.addVersionOption();
    const TOptions o;
    parser.addOptions({o.Instrument, o.Link, o.Serial, o.Options, o.Delay, o.Silent, o.DropEvery, o.LateEvery,
                       o.LateMs, o.Noise, o.DropReads, o.RefuseReads, o.RefuseWrites, o.Replay, o.Timing});
    // process() handles --help and --version and exits on an unknown option before either mode
    // runs.
    parser.process(app);

    // Replay takes precedence. Simulator options given alongside --replay are refused inside
    // RunReplay, not here.
    if (parser.isSet(o.Replay))
        return RunReplay(app, parser, o);
    // --timing without --replay is reported as an error rather than ignored.
    if (parser.isSet(o.Timing)) {
        QTextStream(stderr) << "orvan-sim: --timing needs --replay\n";
        return 2;
    }
    return RunSimulator(app, parser, o);
}
