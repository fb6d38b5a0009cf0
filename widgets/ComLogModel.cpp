/*
 * Exposes a TComLog to Qt views as a flat table: rows come from the log, and columns and titles
 * come from the log's column list. The model keeps its own row count, which RowsAppended raises
 * and which Cleared or the log's destruction resets. Cells are read from the log on each data
 * call.
 */
#include "widgets/ComLogModel.h"

#include "widgets/ComLog.h"
#include "widgets/Markup.h"

TComLogModel::TComLogModel(TComLog* log, QObject* parent) : QAbstractTableModel(parent), FLog(log)
{
    Q_ASSERT(log);
    // Rows already in the log are counted at once, so a view opened late shows them without any
    // insert signal.
    FRowCount = log->Count();
    connect(log, &TComLog::RowsAppended, this, &TComLogModel::OnRowsAppended);
    connect(log, &TComLog::Cleared, this, &TComLogModel::OnCleared);
    // A destroyed log is handled as a cleared one, and data refuses to read through a null log.
    connect(log, &QObject::destroyed, this, &TComLogModel::OnCleared);
}

int TComLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FRowCount;
}

int TComLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ComLogColumnCount;
}

QVariant TComLogModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !FLog)
        return {};
    const TComLogRow& row = FLog->Row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return MarkupToPlainText(row.Cells.at(index.column()));
    case Qt::AccessibleTextRole:
        return MarkupToAccessibleText(row.Cells.at(index.column()));
    case MarkupRole:
        return row.Cells.at(index.column());
    case KindRole:
        return static_cast<int>(row.Kind);
    case TimeRole:
        return row.TimeMs;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignTop);
    default:
        return {};
    }
}

QVariant TComLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= ComLogColumnCount)
        return {};
    return ComLogHeaders().at(section);
}

void TComLogModel::OnRowsAppended(int first, int last)
{
    // The log appends only at its end, so a batch must start at the row after the last one
    // counted.
    Q_ASSERT(first == FRowCount);
    beginInsertRows({}, first, last);
    FRowCount = last + 1;
    endInsertRows();
}

void TComLogModel::OnCleared()
{
    beginResetModel();
    FRowCount = FLog ? FLog->Count() : 0;
    endResetModel();
}
