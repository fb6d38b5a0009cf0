#include "widgets/ComLogModel.h"

#include "comm/ComLog.h"
#include "widgets/Markup.h"

#include <QTimer>

TComLogModel::TComLogModel(TComLog* log, QObject* parent)
    : QAbstractTableModel(parent), FLog(log), FAnnounceTimer(new QTimer(this))
{
    Q_ASSERT(log);
    FRowCount = log->Count();
    FAnnounceTimer->setSingleShot(true);
    FAnnounceTimer->setInterval(0);
    connect(FAnnounceTimer, &QTimer::timeout, this, &TComLogModel::AnnounceRows);
    connect(log, &TComLog::RowsAppended, this, &TComLogModel::OnRowsAppended);
    connect(log, &TComLog::Cleared, this, &TComLogModel::OnCleared);
    connect(log, &QObject::destroyed, this, &TComLogModel::OnCleared);
}

int TComLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : qMax(FRowCount, 1);
}

int TComLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ComLogColumnCount;
}

const TComLogCells& TComLogModel::CellsOf(int row) const
{
    if (row != FCachedRow) {
        FCachedCells = ComLogCells(FLog->Row(row), row + 1);
        FCachedRow = row;
    }
    return FCachedCells;
}

QVariant TComLogModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignTop);
    const bool empty = FRowCount == 0 || !FLog;
    switch (role) {
    case Qt::DisplayRole:
        return empty ? QString() : ComLogPlainText(CellsOf(index.row()).at(index.column()));
    case Qt::AccessibleTextRole:
        return empty ? QString() : AccessibleText(ComLogPlainText(CellsOf(index.row()).at(index.column())));
    case MarkupRole:
        return empty ? QString() : ComLogMarkup(CellsOf(index.row()).at(index.column()));
    case TextRole:
        return QVariant::fromValue(empty ? TComLogText() : CellsOf(index.row()).at(index.column()));
    case KindRole:
        return empty ? QVariant() : QVariant(static_cast<int>(FLog->Row(index.row()).Kind));
    case TimeRole:
        return empty ? QVariant() : QVariant(FLog->Row(index.row()).TimeMs);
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

void TComLogModel::SetAnnounceDelay(int ms)
{
    FAnnounceTimer->setInterval(qMax(ms, 0));
}

void TComLogModel::OnRowsAppended(int /*first*/, int /*last*/)
{
    if (FAnnounceTimer->interval() == 0)
        AnnounceRows();
    else if (!FAnnounceTimer->isActive())
        FAnnounceTimer->start();
}

void TComLogModel::AnnounceRows()
{
    FAnnounceTimer->stop();
    if (!FLog || FLog->Count() <= FRowCount)
        return;
    int first = FRowCount;
    const int last = FLog->Count() - 1;
    if (FRowCount == 0) {
        // The empty row takes the first new row.
        FRowCount = 1;
        emit dataChanged(index(0, 0), index(0, ComLogColumnCount - 1));
        if (last == 0)
            return;
        first = 1;
    }
    beginInsertRows({}, first, last);
    FRowCount = last + 1;
    endInsertRows();
}

void TComLogModel::OnCleared()
{
    FAnnounceTimer->stop();
    beginResetModel();
    FRowCount = FLog ? FLog->Count() : 0;
    FCachedRow = -1;
    FCachedCells = {};
    endResetModel();
}
