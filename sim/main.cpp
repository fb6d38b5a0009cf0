// orvan-sim: a simulated instrument on a pseudo-terminal, for trying the toolbox without hardware.
#include "sim/SimulatedInstrument.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <unistd.h>

namespace {
QByteArray LinkToRemove;

void OnSignal(int)
{
    if (!LinkToRemove.isEmpty())
        ::unlink(LinkToRemove.constData());
    ::_exit(0);
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvan-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVAN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulates one Orvan instrument on a pseudo-terminal and prints the port to open."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption instrument(QStringLiteral("instrument"),
                                        QStringLiteral("Instrument: %1.").arg(SimulatedInstrumentKinds().join(", ")),
                                        QStringLiteral("KIND"), QStringLiteral("K2040"));
    const QCommandLineOption link(QStringLiteral("link"), QStringLiteral("Also make PATH a link to the port."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption serial(QStringLiteral("serial"), QStringLiteral("Serial number (8 characters)."),
                                    QStringLiteral("TEXT"));
    const QCommandLineOption options(QStringLiteral("options"), QStringLiteral("Options register, 4 hex digits."),
                                     QStringLiteral("HEX"));
    const QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("Answer every request MS late."),
                                   QStringLiteral("MS"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Never answer."));
    const QCommandLineOption dropEvery(QStringLiteral("drop-every"), QStringLiteral("Leave every N-th request unanswered."),
                                       QStringLiteral("N"));
    const QCommandLineOption lateEvery(QStringLiteral("late-every"), QStringLiteral("Answer every N-th request late."),
                                       QStringLiteral("N"));
    const QCommandLineOption lateMs(QStringLiteral("late-ms"), QStringLiteral("How late (default 800 ms)."),
                                    QStringLiteral("MS"), QStringLiteral("800"));
    const QCommandLineOption noise(QStringLiteral("noise"), QStringLiteral("Send TEXT before every answer."),
                                   QStringLiteral("TEXT"));
    const QCommandLineOption dropReads(QStringLiteral("drop-reads"),
                                       QStringLiteral("Leave reads of these registers (REG,REG,...) unanswered."),
                                       QStringLiteral("REGS"));
    const QCommandLineOption refuseReads(QStringLiteral("refuse-reads"),
                                         QStringLiteral("Refuse reads of these registers (REG,REG,...) with exception 02."),
                                         QStringLiteral("REGS"));
    const QCommandLineOption refuseWrites(QStringLiteral("refuse-writes"),
                                          QStringLiteral("Refuse writes to these registers (REG,REG,...) with exception 03."),
                                          QStringLiteral("REGS"));
    parser.addOptions({instrument, link, serial, options, delay, silent, dropEvery, lateEvery, lateMs, noise,
                       dropReads, refuseReads, refuseWrites});
    parser.process(app);

    QTextStream err(stderr);
    const QString kind = parser.value(instrument);
    if (!SimulatedInstrumentKinds().contains(kind)) {
        err << "orvan-sim: unknown instrument '" << kind << "' (use one of "
            << SimulatedInstrumentKinds().join(QLatin1String(", ")) << ")\n";
        return 2;
    }
    auto number = [&](const QCommandLineOption& option, int& target) {
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        target = parser.value(option).toInt(&ok);
        if (!ok || target < 0) {
            err << "orvan-sim: --" << option.names().first() << " needs a whole number, not '" << parser.value(option)
                << "'\n";
            return false;
        }
        return true;
    };

    TSimulatedInstrument sim(kind);
    TSimFaults& faults = sim.Faults;
    faults.Silent = parser.isSet(silent);
    faults.Noise = parser.value(noise).toLatin1();
    faults.LateMs = 800;
    const auto registers = [&](const QCommandLineOption& option, QStringList& target) {
        target = parser.value(option).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& name : target) {
            if (!sim.Simulator().Map().SelectField(name)) {
                err << "orvan-sim: --" << option.names().first() << ": " << name << " is not a register of " << kind
                    << '\n';
                return false;
            }
        }
        return true;
    };
    if (!registers(dropReads, faults.DropReads) || !registers(refuseReads, faults.RefuseReads) ||
        !registers(refuseWrites, faults.RefuseWrites))
        return 2;
    if (!number(delay, faults.DelayMs) || !number(dropEvery, faults.DropEveryNth) ||
        !number(lateEvery, faults.LateEveryNth) || !number(lateMs, faults.LateMs))
        return 2;
    if (parser.isSet(serial))
        sim.Simulator().Bank().SetString(QStringLiteral("Serial"), parser.value(serial));
    if (parser.isSet(options)) {
        bool ok = false;
        const uint value = parser.value(options).toUInt(&ok, 16);
        if (!ok || value > 0xFFFF) {
            err << "orvan-sim: --options needs 4 hex digits\n";
            return 2;
        }
        sim.Simulator().Bank().Set(QStringLiteral("Options"), value);
    }
    if (!sim.Start()) {
        err << "orvan-sim: " << sim.ErrorString() << '\n';
        return 1;
    }
    if (parser.isSet(link)) {
        if (!sim.CreateLink(parser.value(link))) {
            err << "orvan-sim: " << sim.ErrorString() << '\n';
            return 1;
        }
        LinkToRemove = parser.value(link).toLocal8Bit();
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    QTextStream(stdout) << (parser.isSet(link) ? parser.value(link) : sim.PortName()) << Qt::endl;
    return app.exec();
}
