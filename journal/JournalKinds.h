// Which writes the service journal records, and as what, decided once by register name: the registers of
// the command blocks of the register maps (the common owner commands, the K7180 owner and user commands,
// the pump's, detector's and degasser's CMD_ registers) are commands; of those, the ones that move the
// autosampler (homing, moves, valves, stopping an axis, the service position) and the two position
// registers a move goes to are motion, which the journal leaves out; every other register is a value.
#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <string_view>

enum class TJournalClass : std::uint8_t
{
    Write,
    Command,
    Motion,
};

struct TJournalClassRule
{
    std::string_view Name;
    bool Prefix; // the rule names every register whose name starts with Name
    TJournalClass Class;
};

// The rules in the order they are tried; the first that names a register decides.
std::span<const TJournalClassRule> JournalClassRules();

TJournalClass JournalClassOf(const QString& field);
