/*
 * Turns how an item ended into words for the user. An exception answer counts as refused only when
 * the outcome is Answered.
 */
#include "comm/ComQueueItem.h"

#include "modbus/ModbusCodec.h"

bool TComQueueItem::IsRefused() const
{
    return IsAnswered() && IsExceptionAnswer(RxBuffer);
}

QString TComQueueItem::FailureText() const
{
    // Pending leaves the switch and gives "not answered yet".
    switch (Outcome) {
    case TComOutcome::Answered:
        if (IsRefused())
            return QStringLiteral("refused: %1").arg(ExceptionText(ExceptionCodeOf(RxBuffer)));
        return {};
    case TComOutcome::TimedOut:
        return QStringLiteral("no answer");
    case TComOutcome::NotSent:
        return QStringLiteral("not sent: the line was closed");
    case TComOutcome::Abandoned:
        return QStringLiteral("no answer: the line was closed");
    case TComOutcome::Cancelled:
        return QStringLiteral("not sent: an earlier write of the same command failed");
    case TComOutcome::Pending:
        break;
    }
    return QStringLiteral("not answered yet");
}
