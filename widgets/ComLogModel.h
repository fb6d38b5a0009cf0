// Table model over a TComLog: 11 columns with the log grid's headers, one row per log row.
// DisplayRole gives the plain text of a cell, MarkupRole its text with inline markup (for the delegate).
// Rows are announced as the log appends them (beginInsertRows per append, never a reset), so the view
// stays fast with tens of thousands of rows; only Clear resets the model.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class TComLog;

class TComLogModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TRole
    {
        MarkupRole = Qt::UserRole + 1, // QString, the cell text as the panel wrote it
        KindRole,                      // int, TComLogKind of the row
        TimeRole,                      // qint64, milliseconds since 1970-01-01 UTC
    };

    explicit TComLogModel(TComLog* log, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void OnRowsAppended(int first, int last);
    void OnCleared();

    QPointer<TComLog> FLog;
    // The rows the model has announced; the log may be ahead of it only inside OnRowsAppended.
    int FRowCount = 0;
};
