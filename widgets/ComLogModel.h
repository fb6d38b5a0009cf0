// Table model over a TComLog: 11 columns with the log grid's headers, one row per log row. The cell texts
// are made from the row when they are asked for (the last row asked for is kept, since a view asks for its
// cells row by row). DisplayRole gives a cell's plain text (what screen readers read), TextRole its runs
// (what the delegate draws), MarkupRole its inline markup.
// Rows are announced as the log appends them (beginInsertRows, never a reset), so the view stays fast with
// tens of thousands of rows; only Clear resets the model. A view that shows rows as they come may have them
// announced together (SetAnnounceDelay): a poll's requests and answers arrive a few milliseconds apart, and
// every announcement makes the view lay out and repaint all its visible cells. An empty log shows one empty
// row below the header, as the panels' string grid always has.
#pragma once

#include "comm/ComLogText.h"

#include <QAbstractTableModel>
#include <QPointer>

class QTimer;

class TComLog;

class TComLogModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TRole
    {
        MarkupRole = Qt::UserRole + 1, // QString, the cell text with the grid's inline markup
        KindRole,                      // int, TComLogKind of the row
        TimeRole,                      // qint64, milliseconds since 1970-01-01 UTC
        TextRole,                      // TComLogText, the cell's runs
    };

    explicit TComLogModel(TComLog* log, QObject* parent = nullptr);

    // Rows appended within `ms` of the first one not yet announced are announced together; 0 (the default)
    // announces every row as it is appended.
    void SetAnnounceDelay(int ms);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void OnRowsAppended(int first, int last);
    void AnnounceRows();
    void OnCleared();
    const TComLogCells& CellsOf(int row) const;

    QPointer<TComLog> FLog;
    // The rows the model has announced; the log is ahead of it while an announcement waits.
    int FRowCount = 0;
    QTimer* FAnnounceTimer;
    mutable int FCachedRow = -1;
    mutable TComLogCells FCachedCells;
};
