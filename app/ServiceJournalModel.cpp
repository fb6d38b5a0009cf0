/*
 * Keeps the journal entries oldest first, plus a list of indices of the entries the filter lets
 * through, and shows that list to views in reverse, so row 0 is the newest match. SetEntries and
 * SetFilter rebuild the list inside a model reset. AddNewest appends one entry and inserts row 0
 * only when the entry matches.
 */
#include "app/ServiceJournalModel.h"

#include "journal/JournalTable.h"

#include <algorithm>
#include <set>

TServiceJournalModel::TServiceJournalModel(QObject* parent) : QAbstractTableModel(parent) {}

void TServiceJournalModel::SetEntries(std::vector<TJournalEntry> entries)
{
    beginResetModel();
    FEntries = std::move(entries);
    // The entries arrive newest first; reversing them lets AddNewest append.
    std::reverse(FEntries.begin(), FEntries.end());
    Select();
    endResetModel();
}

void TServiceJournalModel::SetFilter(const TJournalFilter& filter)
{
    beginResetModel();
    FFilter = filter;
    Select();
    endResetModel();
}

void TServiceJournalModel::Select()
{
    FShown.clear();
    FShown.reserve(FEntries.size());
    const TJournalMatcher matches(FFilter);
    for (int index = 0; index < int(FEntries.size()); ++index) {
        if (matches(FEntries[std::size_t(index)]))
            FShown.push_back(index);
    }
}

void TServiceJournalModel::AddNewest(const TJournalEntry& entry)
{
    FEntries.push_back(entry);
    if (!FFilter.Matches(entry))
        return;
    // Row 0 is the last index in FShown, so the index appended here appears as a new top row.
    beginInsertRows({}, 0, 0);
    FShown.push_back(int(FEntries.size()) - 1);
    endInsertRows();
}

const TJournalEntry& TServiceJournalModel::EntryAt(int row) const
{
    // Rows count from the end of FShown: with FShown {2, 5, 7}, row 0 is entry 7 and row 2 is
    // entry 2. The row must be below rowCount().
    return FEntries[std::size_t(FShown[FShown.size() - 1 - std::size_t(row)])];
}

std::vector<const TJournalEntry*> TServiceJournalModel::ShownEntries() const
{
    // The pointers point into FEntries, and the next AddNewest or SetEntries can invalidate them,
    // since either may reallocate it.
    std::vector<const TJournalEntry*> shown;
    shown.reserve(FShown.size());
    for (auto index = FShown.rbegin(); index != FShown.rend(); ++index)
        shown.push_back(&FEntries[std::size_t(*index)]);
    return shown;
}

QStringList TServiceJournalModel::Serials() const
{
    // The set drops duplicates and sorts; absent or empty serials are left out.
    std::set<QString> serials;
    for (const TJournalEntry& entry : FEntries) {
        if (entry.Serial && !entry.Serial->isEmpty())
            serials.insert(*entry.Serial);
    }
    return {serials.begin(), serials.end()};
}

int TServiceJournalModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FShown.size());
}

int TServiceJournalModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : JournalColumnCount;
}

QVariant TServiceJournalModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return JournalCellText(EntryAt(index.row()), index.column());
    return {};
}

QVariant TServiceJournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return JournalColumnCaption(section);
}
