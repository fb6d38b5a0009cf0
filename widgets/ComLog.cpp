/*
 * Holds the log rows in order and tells listeners about changes through RowsAppended and Cleared;
 * the header list gives the column titles in TComLogColumn order.
 */
#include "widgets/ComLog.h"

#include <QDateTime>

const QStringList& ComLogHeaders()
{
    static const QStringList headers{
        QStringLiteral("Event"),   QStringLiteral("String"),      QStringLiteral("Slave"),
        QStringLiteral("Command"), QStringLiteral("Address"),     QStringLiteral("#Registers"),
        QStringLiteral("#Bytes"),  QStringLiteral("Raw Data"),    QStringLiteral("LRC"),
        QStringLiteral("Field"),   QStringLiteral("Description"),
    };
    // Keeps the titles in step with the column enum.
    Q_ASSERT(headers.size() == ComLogColumnCount);
    return headers;
}

TComLog::TComLog(QObject* parent) : QObject(parent) {}

void TComLog::Append(TComLogKind kind, const TComLogCells& cells)
{
    Append(TComLogRow{QDateTime::currentMSecsSinceEpoch(), kind, cells});
}

void TComLog::Append(const TComLogRow& row)
{
    FRows.append(row);
    const int index = Count() - 1;
    // A single append reports its own index as both first and last, which is the row a model
    // expects next.
    emit RowsAppended(index, index);
}

void TComLog::Clear()
{
    FRows.clear();
    emit Cleared();
}
