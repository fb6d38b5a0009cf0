// One entry of the service journal: a change written to an instrument (a register write or a command) or a
// script run, with when, by which user level and program, over which port, to which instrument, and how it
// ended. On disk an entry is one JSON object on one line (format 1, described in the README).
#pragma once

#include "comm/ComQueueItem.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

enum class TJournalKind : std::uint8_t
{
    Write,     // a register value
    Command,   // a write to a command register: a reset, clearing errors, cooling, start or stop
    ScriptRun, // a motion script, one entry for the whole run
};

// How a write ended.
enum class TJournalOutcome : std::uint8_t
{
    Confirmed, // the instrument echoed it
    Refused,   // an exception answer
    NoAnswer,  // it went out, but no answer came: whether the instrument took it is not known
};

// How a script run ended.
enum class TScriptRunEnd : std::uint8_t
{
    Completed, // every line of every cycle ran
    Stopped,   // the user (or a logoff, a closing window, Ctrl-C) stopped it
    Failed,    // a line could not be sent, or the line was lost
};

// A register value: its digits (hexadecimal, the most significant word first; a string's bytes) and the
// value as the window showed it ("1.500 ml/min"), or as the register reads where no window showed it.
struct TJournalValue
{
    QString Digits;
    QString Shown;

    bool operator==(const TJournalValue&) const = default;
};

struct TJournalScriptRun
{
    QString File;   // the script's file name
    int Lines = 0;  // lines of the script
    int Cycles = 0; // cycles begun
    TScriptRunEnd End = TScriptRunEnd::Completed;
    QString Detail; // how it ended, in words ("stopped at line 4"); may be empty

    bool operator==(const TJournalScriptRun&) const = default;
};

struct TJournalEntry
{
    QDateTime Time; // local time with its offset from UTC
    QString User;   // the user level's caption ("Protected Access"), "none" without a login
    QString Program;
    QString Version;
    QString Port;
    // The instrument's identity as last read on this connection; nothing when it was not read.
    std::optional<QString> DeviceId; // ManufacturerDeviceID
    std::optional<QString> Serial;
    TJournalKind Kind = TJournalKind::Write;

    // Writes and commands.
    QString Register;
    QString Caption;                     // the field's caption where a window wrote it
    std::optional<TJournalValue> Before; // the last good read of the register; nothing: "not read"
    TJournalValue Written;
    TJournalOutcome Outcome = TJournalOutcome::Confirmed;
    QString ExceptionCode; // "03" when refused

    // Script runs.
    TJournalScriptRun Script;

    bool operator==(const TJournalEntry&) const = default;
};

// The format written into every entry; a reader takes this one and refuses later ones.
inline constexpr int JournalFormat = 1;

// The caption of a user level as the login dialog shows it; "none" for no login.
QString UserLevelText(TUserState level);

// The entry as its JSON object, and back. FromJson says in `why` what makes an object no entry.
QJsonObject JournalEntryToJson(const TJournalEntry& entry);
std::optional<TJournalEntry> JournalEntryFromJson(const QJsonObject& object, QString* why = nullptr);

// A time as the journal writes it: ISO 8601 to the millisecond with its offset from UTC, "+00:00" for UTC
// as well ("2026-12-13T13:08:21.123+01:00").
QString JournalTimeText(const QDateTime& time);

// The words of the file format ("write", "confirmed", "stopped").
QString JournalKindKey(TJournalKind kind);
std::optional<TJournalKind> JournalKindFromKey(const QString& key);
