// The communication log as data: one row per logged frame, holding what the frame is (its text, its kind,
// the time it was logged and the transaction's register name, description, access and width). The 11 cell
// texts of the log grid are made from a row when they are shown or exported (ComLogText.h), so a row costs
// the frame's text and a few fields, whatever its cells would hold. Shown by the widgets' TComLogModel,
// written out by ComLogCsv.h; it knows nothing of widgets.
#pragma once

#include "comm/ComQueueItem.h"
#include "modbus/ModbusTypes.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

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

enum class TComLogKind : std::uint8_t
{
    Tx,        // a request as it was written to the line
    Rx,        // the answer to the request on the line
    Timeout,   // no answer came within the time-out
    Unmatched, // a frame that was not the answer to the request on the line
    NotSent,   // the request never went out: the port was closed or lost before its turn
    Abandoned, // the request went out, but the port closed before its answer or time-out
    Cancelled, // the request never went out: an earlier write of the same command failed
};

// Said in words where the engine saw no answer or a frame that was not the answer.
inline constexpr char NoAnswerNote[] = "no answer within 500 ms";
inline constexpr char UnmatchedNote[] = "unmatched frame";
inline constexpr char NotSentNote[] = "not sent: port closed";
inline constexpr char AbandonedNote[] = "no answer: port closed";
inline constexpr char CancelledNote[] = "not sent: an earlier write of the same command failed";

struct TComLogRow
{
    qint64 TimeMs = 0; // milliseconds since 1970-01-01T00:00:00 UTC
    // Tx: the request from ":" through the check field; otherwise the answer without ":" and carriage
    // return (empty when none came).
    QString Frame;
    QString Field;
    QString Description;
    TComLogKind Kind = TComLogKind::Tx;
    TModBusAccess Access = mbaRead; // how the frame is read into its fields
    bool Is32Bit = false;
};

class TComLog : public QObject
{
    Q_OBJECT
public:
    explicit TComLog(QObject* parent = nullptr);

    // Appends the row as given, time included.
    void Append(const TComLogRow& row);
    // The frame of an item about to be written, stamped with the current time.
    void AppendSent(const TComQueueItem& item);
    // An item as it was reported back: its answer, or the row that says why there is none.
    void AppendReply(const TComQueueItem& item);
    // A frame the engine received while no request waited for it, or that did not answer the one that did.
    void AppendUnmatched(const QString& packet);
    // The panels' "Clear Log": the log is empty afterwards and the next row is row 0.
    void Clear();

    int Count() const { return static_cast<int>(FRows.size()); }
    const TComLogRow& Row(int index) const { return FRows.at(index); }
    const QList<TComLogRow>& Rows() const { return FRows; }

    // A cell's text with the grid's inline markup, and as plain text; the event number of a row is its
    // position counted from 1.
    QString Markup(int index, int column) const;
    QString PlainText(int index, int column) const;

Q_SIGNALS:
    // After rows first..last (inclusive) were appended.
    void RowsAppended(int first, int last);
    void Cleared();

private:
    // The same register names and descriptions come back row after row; every row shares one copy.
    QString Shared(const QString& text);

    QList<TComLogRow> FRows;
    QSet<QString> FTexts;
};
