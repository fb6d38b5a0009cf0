// The service journal on disk: one file of JSON lines per month ("journal-2026-12.jsonl") in one folder,
// only ever appended to. Each entry is written as one line in one write and pushed to the disk before
// Append returns, so an entry that was reported written survives a power cut. A line that a power cut left
// unfinished is skipped and reported when reading; the next entry starts on a line of its own.
#pragma once

#include "journal/JournalEntry.h"

#include <QDate>
#include <QStringList>

#include <vector>

// Which entries to show. Dates are the user's local days, both ends included.
struct TJournalFilter
{
    QString Serial; // the instrument's serial exactly; empty: every instrument
    QDate Since;    // invalid: from the first entry
    QDate Until;    // invalid: to the last entry
    std::optional<TJournalKind> Kind;

    bool Matches(const TJournalEntry& entry) const;
};

// A filter made ready to test many entries: the days turned into instants once.
class TJournalMatcher
{
public:
    explicit TJournalMatcher(const TJournalFilter& filter);
    bool operator()(const TJournalEntry& entry) const;

private:
    TJournalFilter FFilter;
    qint64 FFrom;
    qint64 FTo; // excluded
};

// A line that holds no entry.
struct TJournalDamage
{
    QString File; // the file's name in the journal folder
    qint64 Line = 0;
    QString Reason;

    QString Text() const; // "journal-2026-11.jsonl line 17: not valid JSON"
};

struct TJournalReading
{
    std::vector<TJournalEntry> Entries; // newest first
    std::vector<TJournalDamage> Damaged;
    QStringList Unreadable; // files that could not be opened, with the reason
};

class TJournalStore
{
public:
    explicit TJournalStore(QString folder);

    const QString& Folder() const { return FFolder; }
    // The file that takes an entry made at `time` (its month in its own offset).
    QString FileFor(const QDateTime& time) const;

    // Appends the entry and has it on the disk; false with the reason when it could not.
    bool Append(const TJournalEntry& entry, QString* error = nullptr) const;
    // Every entry of every month that `filter` lets through, newest first; damaged lines are skipped and
    // listed.
    TJournalReading Read(const TJournalFilter& filter = {}) const;

private:
    QString FFolder;
};

// <data folder>/journal: the settings folder's when --config-dir or $ORVAN_CONFIG_DIR moves it, else
// ~/.local/share/Orvan/Orvan Instrument Toolbox/journal.
QString DefaultJournalFolder();

// Entries given in the order they were written, newest first; of entries made in the same millisecond the
// later one comes first.
void SortNewestFirst(std::vector<TJournalEntry>& entries);
