// Table model over the service journal's entries, newest first, through a filter. The cell texts are made
// when they are asked for (journal/JournalTable.h); DisplayRole is the plain text a screen reader reads.
// A filter change shows another selection of the same entries; an entry made while the window is open
// comes in at the top when the filter lets it through.
#pragma once

#include "journal/JournalStore.h"

#include <QAbstractTableModel>

#include <vector>

class TServiceJournalModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TServiceJournalModel(QObject* parent = nullptr);

    // The entries to choose from, newest first.
    void SetEntries(std::vector<TJournalEntry> entries);
    void SetFilter(const TJournalFilter& filter);
    const TJournalFilter& Filter() const { return FFilter; }
    // A new entry, newer than all others.
    void AddNewest(const TJournalEntry& entry);

    // The entries shown, in their order: what an export writes.
    std::vector<const TJournalEntry*> ShownEntries() const;
    const TJournalEntry& EntryAt(int row) const;
    // The serials of all entries (not only those shown), sorted.
    QStringList Serials() const;
    int EntryCount() const { return int(FEntries.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void Select();

    // Oldest first, so a new entry is appended; rows count from the end.
    std::vector<TJournalEntry> FEntries;
    // Indices into FEntries of the entries shown, oldest first.
    std::vector<int> FShown;
    TJournalFilter FFilter;
};
