// orvan-toolbox: the service and control tool.
#include "app/DemoInstruments.h"
#include "app/MainForm.h"
#include "app/QuitSignals.h"
#include "comm/APPDataModule.h"
#include "journal/ServiceJournal.h"
#include "util/AppPaths.h"
#include "widgets/ActionUpdater.h"
#include "widgets/MessageBoxes.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QIcon>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

bool AsksForHelpOrVersion(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "--help", "-v", "--version", "--help-all"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (!HasDisplay() && !AsksForHelpOrVersion(argc, argv)) {
        std::fputs("orvan-toolbox is a desktop program and needs a display, but none was found\n"
                   "(DISPLAY and WAYLAND_DISPLAY are not set).\n"
                   "  - start it from a desktop session, or\n"
                   "  - run it on a virtual display: xvfb-run -a orvan-toolbox --demo\n"
                   "    (Debian packages xvfb and xauth), or\n"
                   "  - use the command line, which needs no display: orvan-cli --help\n",
                   stderr);
        return 1;
    }
    if (!HasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen"); // --help and --version only

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvan Instrument Toolbox"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvan Instrument Toolbox"));
    QApplication::setOrganizationName(QStringLiteral("Orvan"));
    QApplication::setApplicationVersion(QStringLiteral(ORVAN_VERSION));
    // The desktop entry's name: the desktop shows its name and icon for the program's windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.orvan.InstrumentToolbox"));
    QIcon icon;
    for (int size : {32, 64, 256})
        icon.addFile(QStringLiteral(":/app/com.orvan.InstrumentToolbox-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    // The windows were laid out for Tahoma 8 pt (status-bar panels have fixed widths); Linux has
    // metric-close sans fonts in its place.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Service and control tool for Orvan HPLC instruments."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Start one simulated instrument of each kind and list their ports."));
    const QCommandLineOption configDir(
        QStringLiteral("config-dir"),
        QStringLiteral("Keep ComPort.ini, the other settings and the service journal in DIR."),
        QStringLiteral("DIR"));
    parser.addOptions({demo, configDir});
    parser.process(app);
    if (parser.isSet(configDir))
        AppPaths::SetConfigDir(parser.value(configDir));

    // The main window first, then the data module: nothing in the window may need the data module yet.
    TMainForm mainForm;
    TAPPDataModule dataModule;
    QObject::connect(&dataModule, &TAPPDataModule::StateChanged, [] { ActionUpdater::RequestUpdate(); });
    QObject::connect(&dataModule, &TAPPDataModule::ComError, &mainForm, [](const QString& message) {
        MessageBoxes::Error(QApplication::activeWindow(), message);
    });
    for (const QString& note : dataModule.SettingsNotes())
        QTextStream(stderr) << note << '\n';
    // Every change written to an instrument goes into the journal; one that cannot be written is said once
    // and writing goes on.
    TServiceJournal journal;
    QObject::connect(&journal, &TServiceJournal::Unwritable, &mainForm, [&mainForm](const QString& message) {
        QWidget* front = QApplication::activeWindow();
        MessageBoxes::Notice(front ? front : &mainForm, message);
    });

    TDemoInstruments demoInstruments;
    if (parser.isSet(demo)) {
        for (const QString& failure : demoInstruments.Start())
            QTextStream(stderr) << "demo: " << failure << '\n';
        mainForm.SetDemoInstruments(&demoInstruments);
        mainForm.setWindowTitle(QStringLiteral("MainForm [demo: simulated instruments]"));
    }

    // SIGTERM (a shutdown, kill) ends the program as the window's close button does: the panels end what
    // they run first.
    TQuitSignals quitSignals;
    QObject::connect(&quitSignals, &TQuitSignals::Requested, &mainForm, &QWidget::close);
    // A dialog left open does not keep the program alive once the main window has closed.
    QObject::connect(&mainForm, &TMainForm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    mainForm.showMaximized();
    ActionUpdater::RequestUpdate();
    // An unusable settings file is said once, in the window too: a technician rarely watches stderr.
    if (!dataModule.SettingsNotes().isEmpty()) {
        QTimer::singleShot(0, &mainForm, [&mainForm, &dataModule] {
            MessageBoxes::Warning(&mainForm, dataModule.SettingsNotes().join(QLatin1Char('\n')));
        });
    }
    return app.exec();
}
