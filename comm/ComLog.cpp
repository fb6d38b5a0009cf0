/*
 * Keeps the log's rows and makes their cell texts on request. AppendSent, AppendReply and
 * AppendUnmatched stamp the current time and turn a queue item or a stray packet into a row. Each
 * of them goes through Append, which stores the row, swaps its Field and Description for copies
 * held in FTexts, and signals the new index. Markup and PlainText build the whole row's cells with
 * ComLogCells each time and pick one column. Clear empties the rows and the held texts together.
 */
#include "comm/ComLog.h"

#include "comm/ComLogText.h"

#include <QDateTime>

const QStringList& ComLogHeaders()
{
    static const QStringList headers{
        QStringLiteral("Event"),   QStringLiteral("String"),      QStringLiteral("Slave"),
        QStringLiteral("Command"), QStringLiteral("Address"),     QStringLiteral("#Registers"),
        QStringLiteral("#Bytes"),  QStringLiteral("Raw Data"),    QStringLiteral("LRC"),
        QStringLiteral("Field"),   QStringLiteral("Description"),
    };
    // The header list and the column enum must grow together; a column added to one alone trips
    // this check in debug builds.
    Q_ASSERT(headers.size() == ComLogColumnCount);
    return headers;
}

namespace {

TComLogKind ReplyKind(TComOutcome outcome)
{
    // Pending and Abandoned both end as Abandoned, so an item reported back while still pending is
    // logged as abandoned.
    switch (outcome) {
    case TComOutcome::Answered:
        return TComLogKind::Rx;
    case TComOutcome::TimedOut:
        return TComLogKind::Timeout;
    case TComOutcome::NotSent:
        return TComLogKind::NotSent;
    case TComOutcome::Cancelled:
        return TComLogKind::Cancelled;
    case TComOutcome::Pending:
    case TComOutcome::Abandoned:
        break;
    }
    return TComLogKind::Abandoned;
}

} // namespace

TComLog::TComLog(QObject* parent) : QObject(parent) {}

QString TComLog::Shared(const QString& text)
{
    // Returns the stored string equal to `text`, inserting it the first time, so equal names
    // across thousands of rows refer to one implicitly shared QString.
    const auto known = FTexts.constFind(text);
    if (known != FTexts.constEnd())
        return *known;
    return *FTexts.insert(text);
}

void TComLog::Append(const TComLogRow& row)
{
    FRows.append(row);
    // The row is stored first and its texts are then replaced in place by the shared copies.
    TComLogRow& added = FRows.last();
    added.Field = Shared(row.Field);
    added.Description = Shared(row.Description);
    // The new row is the last one, so first and last of the signal are the same index.
    const int index = Count() - 1;
    emit RowsAppended(index, index);
}

void TComLog::AppendSent(const TComQueueItem& item)
{
    Append({QDateTime::currentMSecsSinceEpoch(), item.TxBuffer, item.Field, item.Description, TComLogKind::Tx,
            item.Access, item.Is32Bit});
}

void TComLog::AppendReply(const TComQueueItem& item)
{
    Append({QDateTime::currentMSecsSinceEpoch(), item.RxBuffer, item.Field, item.Description,
            ReplyKind(item.Outcome), item.Access, item.Is32Bit});
}

void TComLog::AppendUnmatched(const QString& packet)
{
    Append({QDateTime::currentMSecsSinceEpoch(), packet, QString(), QString(), TComLogKind::Unmatched,
            mbaRead, false});
}

void TComLog::Clear()
{
    FRows.clear();
    // The shared texts go too, so nothing from the removed rows is held.
    FTexts.clear();
    emit Cleared();
}

QString TComLog::Markup(int index, int column) const
{
    // The event number passed is index + 1, the same numbering the CSV export uses.
    return ComLogMarkup(ComLogCells(Row(index), index + 1).at(column));
}

QString TComLog::PlainText(int index, int column) const
{
    return ComLogPlainText(ComLogCells(Row(index), index + 1).at(column));
}
