// orvan-cli read / write: register transactions over a serial port, through the transaction queue.
#include "cli/CliCommands.h"

int RunReadCommand(const QStringList& /*args*/, TCliStreams io)
{
    io.err << "orvan-cli: read is not available in this build\n";
    return cliFailed;
}

int RunWriteCommand(const QStringList& /*args*/, TCliStreams io)
{
    io.err << "orvan-cli: write is not available in this build\n";
    return cliFailed;
}
