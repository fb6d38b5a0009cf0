// The communication log as data: one row per logged frame with the 11 cell texts of the log grid
// (inline markup included), the kind of frame and the time it was logged. Shown by TComLogModel and
// TComLogGrid, written out by ComLogCsv.h; it knows nothing of widgets.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

enum TComLogColumn
{
    lcEvent,
    lcString,
    lcSlave,
    lcCommand,
    lcAddress,
    lcNumRegisters,
    lcNumBytes,
    lcRawData,
    lcLRC,
    lcField,
    lcDescription,
};

inline constexpr int ComLogColumnCount = lcDescription + 1;

// "Event", "String", "Slave", ..., "Description".
const QStringList& ComLogHeaders();

enum class TComLogKind
{
    Tx,
    Rx,
    Timeout,
    Unmatched
};

using TComLogCells = std::array<QString, ComLogColumnCount>;

struct TComLogRow
{
    qint64 TimeMs = 0; // milliseconds since 1970-01-01T00:00:00 UTC
    TComLogKind Kind = TComLogKind::Tx;
    TComLogCells Cells;
};

class TComLog : public QObject
{
    Q_OBJECT
public:
    explicit TComLog(QObject* parent = nullptr);

    // Appends a row stamped with the current time.
    void Append(TComLogKind kind, const TComLogCells& cells);
    void Append(const TComLogRow& row);
    // The panels' "Clear Log": the log is empty afterwards and the next row is row 0.
    void Clear();

    int Count() const { return static_cast<int>(FRows.size()); }
    const TComLogRow& Row(int index) const { return FRows.at(index); }
    const QList<TComLogRow>& Rows() const { return FRows; }

Q_SIGNALS:
    // After rows first..last (inclusive) were appended.
    void RowsAppended(int first, int last);
    void Cleared();

private:
    QList<TComLogRow> FRows;
};
