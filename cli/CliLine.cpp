/*
 * Sets up and runs the serial line that a command uses to talk to an instrument. Open builds the
 * data module from the parsed options, applies the port and baud overrides, and opens the port,
 * keeping the first failure the module reports. Run and Done bracket the event loop: a command
 * queues its work, waits in Run, and is woken by Done. An interrupt or the destructor closes the
 * port. Progress keeps one line on stderr that is rewritten in place.
 */
#include "cli/CliLine.h"

#include "util/AppPaths.h"

#include <cstdio>
#include <unistd.h>

QString Sentence(const QString& message, const QString& consequence)
{
    // A message that already ends as a sentence gets the consequence as a new capitalised
    // sentence. For example, "Cannot open X." and "nothing saved" give "Cannot open X. Nothing
    // saved.". Otherwise the two are joined with "; ", as in "no answer; nothing saved".
    if (message.endsWith(QLatin1Char('.')) && !consequence.isEmpty())
        return message + QLatin1Char(' ') + consequence.at(0).toUpper() + consequence.mid(1) +
               QLatin1Char('.');
    return message + QStringLiteral("; ") + consequence;
}

TCliLine::TCliLine(TCliStreams io) : FIo(io), FTerminal(::isatty(STDERR_FILENO) == 1)
{
    // The signal number is stored so Interrupt() and Stopped() can report it. The handler closes
    // the port instead of quitting the loop, so the queued reads and writes come to their end.
    connect(&FWatcher, &TInterruptWatcher::Interrupted, this, [this](int signalNumber) {
        FInterrupt = signalNumber;
        if (FModule)
            FModule->ComPort1->Close();
    });
}

TCliLine::~TCliLine()
{
    // Clears any progress line still on the terminal.
    Progress({});
    if (FModule) {
        // The receive callback is detached first, so a handler a command installed is not run
        // while the line is torn down.
        FModule->OnRxItem = nullptr;
        FModule->ComPort1->Close();
    }
}

QList<QCommandLineOption> TCliLine::Options()
{
    return {QCommandLineOption(QStringLiteral("port"), QString(), QStringLiteral("PATH")),
            QCommandLineOption(QStringLiteral("baud"), QString(), QStringLiteral("RATE")),
            QCommandLineOption(QStringLiteral("config-dir"), QString(), QStringLiteral("DIR"))};
}

bool TCliLine::Open(const QCommandLineParser& parser)
{
    // This is applied before the module is built, so the settings and notes it loads come from
    // that folder.
    if (parser.isSet(QStringLiteral("config-dir")))
        AppPaths::SetConfigDir(parser.value(QStringLiteral("config-dir")));
    FModule = std::make_unique<TAPPDataModule>();
    for (const QString& note : FModule->SettingsNotes())
        FIo.err << "orvan-cli: " << note << '\n';
    if (parser.isSet(QStringLiteral("port")))
        FModule->ComPort1->SetPort(parser.value(QStringLiteral("port")));
    if (parser.isSet(QStringLiteral("baud")))
        FModule->ComPort1->SetBaudRate(parser.value(QStringLiteral("baud")).toInt());
    // Only the first failure is kept, so a later LineLost does not overwrite an earlier ComError.
    const auto keepFirstError = [this](const QString& message) {
        if (FError.isEmpty())
            FError = message;
    };
    connect(FModule.get(), &TAPPDataModule::ComError, this, keepFirstError);
    connect(FModule.get(), &TAPPDataModule::LineLost, this, keepFirstError);
    if (FModule->ComPort1->Open())
        return true;
    // Covers a failed Open that emitted no error signal.
    if (FError.isEmpty())
        FError = QStringLiteral("cannot open %1").arg(Port());
    return false;
}

QString TCliLine::Port() const
{
    return FModule ? FModule->ComPort1->Port() : QString();
}

void TCliLine::Run()
{
    // If Done() came before Run(), the loop is skipped. The flag is then reset so the next Run()
    // waits again.
    if (!FDone)
        FLoop.exec();
    FDone = false;
}

void TCliLine::Done()
{
    FDone = true;
    FLoop.quit();
}

void TCliLine::Progress(const QString& text)
{
    // When stderr is not a terminal, no escape codes are written. Clearing when nothing is shown
    // does nothing.
    if (!FTerminal || (text.isEmpty() && !FProgressShown))
        return;
    // The carriage return goes back to the start of the line and ESC [K erases the rest, so a
    // shorter text fully replaces a longer one.
    FIo.err << '\r' << text << "\x1b[K";
    FIo.err.flush();
    FProgressShown = !text.isEmpty();
}
