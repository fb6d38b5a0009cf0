// orvan-cli report: renders a test protocol to PDF without a window.
#include "cli/CliCommands.h"

int RunReportCommand(const QStringList& /*args*/, TCliStreams io)
{
    io.err << "orvan-cli: report is not available in this build\n";
    return cliFailed;
}
