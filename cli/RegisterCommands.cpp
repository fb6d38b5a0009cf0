// orvan-cli registers / frame / parse: the protocol layer from the command line.
#include "cli/CliCommands.h"

#include "modbus/Modbus.h"

namespace {

// Printed to stdout on --help and to stderr when the argument count is wrong, so the text matches
// what RunRegistersCommand accepts.
const char RegistersUsage[] = "Usage: orvan-cli registers MAP\n"
                              "Lists the register map's rows in load order, one per line, TAB-separated:\n"
                              "Field, Length, Type, Data, Address (decimal), Description.\n"
                              "MAP is one of K7180, K5530, K2040, K6040, K3370, K2047.\n";

// The read form takes exactly three arguments and the write form exactly four; RunFrameCommand
// tells them apart by count and by the second word.
const char FrameUsage[] = "Usage: orvan-cli frame MAP read NAME\n"
                          "       orvan-cli frame MAP write NAME DATA\n"
                          "Prints the request text, from the ':' through the check field, for the named register.\n"
                          "DATA is the register text: 4 hex digits per 16-bit register, 8 for a 32-bit value\n"
                          "(most significant word first), the plain text for a string register.\n"
                          "Exit status 1 when the name is unknown, the register is read-only, or DATA does not fit.\n";

// The kind and side words must come first and second once every --32bit has been removed, so
// --32bit may stand anywhere on the line.
const char ParseUsage[] = "Usage: orvan-cli parse read|write rx|tx [--32bit] TEXT\n"
                          "Splits a frame into its tokens, one Name=value line each:\n"
                          "SlaveAddr, Command, Address, NumRegs, Numbytes, Data, DataAsString, LRC.\n"
                          "'read' parses a read request (tx) or its answer (rx); 'write' a write request.\n"
                          "--32bit reorders the data words of a 32-bit register (most significant word first).\n";

// Returns the map for the name, or a null pointer after listing the known map names on err; every
// caller turns the null pointer into cliUsage.
std::unique_ptr<TModbus> MapOrComplain(const QString& name, TCliStreams io)
{
    auto map = CreateRegisterMap(name);
    if (!map)
        io.err << "orvan-cli: unknown register map '" << name << "' (use one of "
               << RegisterMapNames().join(QLatin1String(", ")) << ")\n";
    return map;
}

} // namespace

// Looks at every argument, not only the first, so "registers K7180 -h" prints the usage instead of
// listing the map; a value that happens to be "-h" counts as well.
bool WantsHelp(const QStringList& args)
{
    return args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"));
}

int RunRegistersCommand(const QStringList& args, TCliStreams io)
{
    if (WantsHelp(args)) {
        io.out << RegistersUsage;
        return cliOk;
    }
    // Exactly one argument, the map name; none or several print the usage to stderr with status
    // cliUsage.
    if (args.size() != 1) {
        io.err << RegistersUsage;
        return cliUsage;
    }
    const auto map = MapOrComplain(args[0], io);
    if (!map)
        return cliUsage;
    // One line per row, in the order Registers() returns them; the register type and data type
    // print through their name functions, not as numbers.
    for (const TModBusRegister& row : map->Registers()) {
        io.out << row.FField << '\t' << row.FLength << '\t' << RegisterTypeName(row.FType) << '\t'
               << DataTypeName(row.FData) << '\t' << row.FAddress << '\t' << row.FDescription << '\n';
    }
    return cliOk;
}

int RunFrameCommand(const QStringList& args, TCliStreams io)
{
    if (WantsHelp(args)) {
        io.out << FrameUsage;
        return cliOk;
    }
    // args[0] is the map, args[1] the access word, args[2] the register name and args[3] the data;
    // "frame K7180 write NAME" without data matches neither form and prints the usage.
    const bool isRead = args.size() == 3 && args[1] == QLatin1String("read");
    const bool isWrite = args.size() == 4 && args[1] == QLatin1String("write");
    if (!isRead && !isWrite) {
        io.err << FrameUsage;
        return cliUsage;
    }
    // The map is looked up only after the argument shape is accepted, so a bad shape reports usage
    // even when the map name is also unknown.
    const auto map = MapOrComplain(args[0], io);
    if (!map)
        return cliUsage;
    // A read passes an empty data text; only the write form forwards args[3].
    const TModBusRequest request =
        map->Build_Register_String(isRead ? mbaRead : mbaWrite, args[2], isWrite ? args[3] : QString());
    // A request the map refuses (unknown name, read-only register, data that does not fit) exits
    // with cliFailed, not cliUsage, and prints the map's own reason.
    if (!request.Ok()) {
        io.err << "orvan-cli: " << request.Error << '\n';
        return cliFailed;
    }
    io.out << request.Frame << '\n';
    return cliOk;
}

int RunParseCommand(const QStringList& args, TCliStreams io)
{
    if (WantsHelp(args)) {
        io.out << ParseUsage;
        return cliOk;
    }
    // Works on a copy so every "--32bit" can be removed wherever it stands; removeAll counts all
    // copies, so giving it twice still just sets the flag.
    QStringList rest = args;
    const bool is32Bit = rest.removeAll(QStringLiteral("--32bit")) > 0;
    // Exactly three words must remain after the removal: kind, side and the frame text.
    const bool kindOk = rest.size() == 3 && (rest[0] == QLatin1String("read") || rest[0] == QLatin1String("write"));
    const bool sideOk = rest.size() == 3 && (rest[1] == QLatin1String("rx") || rest[1] == QLatin1String("tx"));
    if (!kindOk || !sideOk) {
        io.err << ParseUsage;
        return cliUsage;
    }
    // The side was checked above, so any side that is not "rx" is "tx".
    const TTokenType side = rest[1] == QLatin1String("rx") ? ttRx : ttTx;
    // Tokenizing reports no failure here, so any text, even a malformed frame, prints its eight
    // lines and exits with cliOk.
    const TModBusTokens t = rest[0] == QLatin1String("read") ? ReadTokenize(rest[2], side, is32Bit)
                                                             : WriteTokenize(rest[2], side, is32Bit);
    // All eight tokens are printed every time, in a fixed order, empty ones as "Name=".
    io.out << "SlaveAddr=" << t.SlaveAddr << '\n'
           << "Command=" << t.Command << '\n'
           << "Address=" << t.Address << '\n'
           << "NumRegs=" << t.NumRegs << '\n'
           << "Numbytes=" << t.Numbytes << '\n'
           << "Data=" << t.Data << '\n'
           << "DataAsString=" << t.DataAsString << '\n'
           << "LRC=" << t.LRC << '\n';
    return cliOk;
}
