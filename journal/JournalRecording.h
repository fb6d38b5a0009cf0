// How changes written to an instrument become journal entries. Whoever writes (a panel, a dialog, the
// command line) says what it knows of the write when it queues it; the entry is made when the write is
// reported: confirmed with its echo, refused with an exception, or left without an answer. A write that
// never went out (the line was closed, an earlier write of its command failed) changed nothing and makes no
// entry; nor do motion commands (JournalKinds.h).
#pragma once

#include "comm/ComQueueItem.h"
#include "journal/JournalEntry.h"

class TModbus;

// Where a change was written from.
struct TJournalOrigin
{
    QString Port; // empty: the port of the live data module when the entry is made
    TUserState User = usNone;
    // The instrument's identity as last read on this connection; nothing when it was not read.
    std::optional<QString> DeviceId; // ManufacturerDeviceID
    std::optional<QString> Serial;
};

// What the writer knows of one write when it queues it.
struct TJournalWriter
{
    TJournalOrigin Origin;
    QString Caption;                     // the field's caption where a window wrote it
    std::optional<TJournalValue> Before; // the last good read of the register; nothing: not read
    QString Shown; // the written value as the window shows it; empty: as the register reads
};

// Has the write recorded when it is reported, whatever becomes of whoever queued it (a window may close
// before the answer comes). Call it once the item's owner is set and before it is queued; the owner still
// gets its report, as long as its guard lives. Reads and motion commands are left alone. `map` (which may
// go before the report comes) tells how the register's value reads where `writer` does not say.
void JournalWatch(const TComQueueItemPtr& item, TJournalWriter writer, const TModbus* map = nullptr);

// The entry of a write as it was reported, for an owner that records by itself (call it from its report
// handler); nothing for a write that is not journalled.
std::optional<TJournalEntry> JournalEntryOfWrite(const TComQueueItem& item, const TJournalWriter& writer,
                                                 const TModbus* map = nullptr);
// The same, appended to the live journal.
void JournalWrite(const TComQueueItem& item, const TJournalWriter& writer, const TModbus* map = nullptr);

// One entry for a whole script run, appended to the live journal.
TJournalEntry JournalEntryOfScriptRun(const TJournalScriptRun& run, const TJournalOrigin& origin);
void JournalScriptRun(const TJournalScriptRun& run, const TJournalOrigin& origin);

// A string register's text from its digits, as an identity is named: the printable characters, without
// the padding.
QString JournalRegisterText(const QString& digits);
// The value of a register's digits as it reads without a window: a string's text, a number in decimal;
// empty where the register is not known (a request built by address).
QString JournalRegisterValue(const TModbus* map, const QString& field, const QString& digits);
