// The program's service journal: the store in the data folder, and what the program does when it cannot
// be written. A journal that cannot be written never stops a write to an instrument: the entries wait in
// memory (at most MaxWaiting) and go into the journal with the next entry that can be written, and the user
// is told once (Unwritable) until the journal takes entries again.
#pragma once

#include "journal/JournalStore.h"

#include <QObject>

#include <deque>

class TServiceJournal : public QObject
{
    Q_OBJECT
public:
    static constexpr std::size_t MaxWaiting = 10000;

    explicit TServiceJournal(const QString& folder = DefaultJournalFolder(), QObject* parent = nullptr);
    ~TServiceJournal() override;

    const TJournalStore& Store() const { return FStore; }

    // Appends the entry; false when it waits in memory because the journal cannot be written.
    bool Append(const TJournalEntry& entry);
    // What the store holds and what still waits to be written, newest first.
    TJournalReading Read(const TJournalFilter& filter = {}) const;
    std::size_t WaitingCount() const { return FWaiting.size(); }

Q_SIGNALS:
    // An entry was made (written or waiting).
    void Appended(const TJournalEntry& entry);
    // The journal cannot be written; said once until it can be written again.
    void Unwritable(const QString& message);

private:
    TJournalStore FStore;
    std::deque<TJournalEntry> FWaiting;
    bool FTold = false;
};

// The live journal that recording writes into; null when the program keeps none.
extern TServiceJournal* ServiceJournal;
