/*
 * Keeps the program's live journal in one global pointer. The constructor sets the pointer, and
 * the destructor clears it only if it still points here. Append writes through the store in order,
 * and entries it cannot write wait in FWaiting. Read merges the waiting entries with what the
 * store holds.
 */
#include "journal/ServiceJournal.h"

TServiceJournal* ServiceJournal = nullptr;

TServiceJournal::TServiceJournal(const QString& folder, QObject* parent) : QObject(parent), FStore(folder)
{
    ServiceJournal = this;
}

TServiceJournal::~TServiceJournal()
{
    if (ServiceJournal == this)
        ServiceJournal = nullptr;
}

bool TServiceJournal::Append(const TJournalEntry& entry)
{
    // The new entry goes in behind the waiting ones, and the loop writes from the front. This
    // keeps writing order, and it stops at the first failure so nothing is skipped.
    FWaiting.push_back(entry);
    QString error;
    while (!FWaiting.empty() && FStore.Append(FWaiting.front(), &error))
        FWaiting.pop_front();
    const bool written = FWaiting.empty();
    if (written) {
        // Once everything is written, the flag is reset so the next failure tells the user again.
        FTold = false;
    } else {
        // When more than MaxWaiting entries wait, the oldest are dropped first.
        while (FWaiting.size() > MaxWaiting)
            FWaiting.pop_front();
        if (!FTold) {
            FTold = true;
            Q_EMIT Unwritable(
                QStringLiteral(
                    "The service journal cannot be written (%1). Writing to the instrument goes on; "
                    "the changes are kept in memory and go into the journal once it can be "
                    "written again, unless the program ends first.")
                    .arg(error));
        }
    }
    // Appended is emitted for every entry, whether it was written or left waiting.
    Q_EMIT Appended(entry);
    return written;
}

TJournalReading TServiceJournal::Read(const TJournalFilter& filter) const
{
    TJournalReading reading = FStore.Read(filter);
    if (FWaiting.empty())
        return reading;
    // Waiting entries are the latest of this program; in writing order after what the store holds.
    std::reverse(reading.Entries.begin(), reading.Entries.end());
    for (const TJournalEntry& entry : FWaiting) {
        if (filter.Matches(entry))
            reading.Entries.push_back(entry);
    }
    SortNewestFirst(reading.Entries);
    return reading;
}
