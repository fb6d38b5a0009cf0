/*
 * Turns log rows, taken in log order, into a replay recording. TRecordingBuilder keeps at most one
 * open exchange, the last one: a request row opens it, and a reply row for the same field closes
 * it. Unasked frames attach to the latest exchange, or to Leading before any request. Rows that
 * fit nothing are only counted. Finish also counts a request still open.
 */
#include "sim/LogRecording.h"

namespace {

QByteArray LineOf(const QString& frame)
{
    return QByteArrayLiteral(":") + frame.toLatin1() + QByteArrayLiteral("\r\n");
}

class TRecordingBuilder
{
public:
    void Add(const TComLogRow& row)
    {
        switch (row.Kind) {
        case TComLogKind::Tx:
            // A new request first closes the previous one, so two requests without a reply row
            // between them add one to RequestsWithoutReply.
            CloseWithoutReply();
            FRecording.Exchanges.append({row.Frame.toLatin1(), row.Field, row.TimeMs, std::nullopt, {}});
            FOpen = true;
            break;
        case TComLogKind::Rx:
        case TComLogKind::Timeout:
        case TComLogKind::Abandoned:
            // A reply row closes nothing when no exchange is open or its field differs. Only such
            // an Rx row is counted; a stray time-out or abandon is ignored.
            if (!RepliesToOpen(row)) {
                if (row.Kind == TComLogKind::Rx)
                    ++FRecording.AnswersWithoutRequest;
                break;
            }
            if (row.Kind == TComLogKind::Rx)
                Last().Answer = TReplayFrame{LineOf(row.Frame), OffsetOf(row), false};
            FOpen = false;
            break;
        case TComLogKind::NotSent:
        case TComLogKind::Cancelled:
            // The request never reached the instrument.
            if (RepliesToOpen(row))
                DropOpen();
            break;
        case TComLogKind::Unmatched:
            Unprompted(LineOf(row.Frame), row.TimeMs);
            break;
        }
    }

    TLogRecording Finish()
    {
        CloseWithoutReply();
        return std::move(FRecording);
    }

private:
    TReplayExchange& Last() { return FRecording.Exchanges.last(); }

    bool RepliesToOpen(const TComLogRow& row) const
    {
        return FOpen && FRecording.Exchanges.last().Field == row.Field;
    }

    qint64 OffsetOf(const TComLogRow& row) { return qMax<qint64>(0, row.TimeMs - Last().SentMs); }

    void CloseWithoutReply()
    {
        if (FOpen)
            ++FRecording.RequestsWithoutReply;
        FOpen = false;
    }

    void Unprompted(const QByteArray& bytes, qint64 timeMs)
    {
        // Before any request there is no exchange to attach to, so the frame goes to Leading.
        if (FRecording.Exchanges.isEmpty()) {
            FRecording.Leading.append(bytes);
            return;
        }
        // BeforeAnswer records whether the last request was still waiting for its reply row when
        // the frame came.
        Last().Unprompted.append({bytes, qMax<qint64>(0, timeMs - Last().SentMs), FOpen});
    }

    void DropOpen()
    {
        const TReplayExchange dropped = FRecording.Exchanges.takeLast();
        FOpen = false;
        for (const TReplayFrame& frame : dropped.Unprompted)
            Unprompted(frame.Bytes, dropped.SentMs + frame.OffsetMs);
    }

    TLogRecording FRecording;
    bool FOpen = false; // the last exchange waits for its reply row
};

} // namespace

int TLogRecording::AnswerCount() const
{
    int count = 0;
    for (const TReplayExchange& exchange : Exchanges)
        count += exchange.Answer ? 1 : 0;
    return count;
}

int TLogRecording::UnpromptedCount() const
{
    qsizetype count = Leading.size();
    for (const TReplayExchange& exchange : Exchanges)
        count += exchange.Unprompted.size();
    return int(count);
}

TLogRecording RecordingFromLog(const QList<TComLogRow>& rows)
{
    TRecordingBuilder builder;
    for (const TComLogRow& row : rows)
        builder.Add(row);
    return builder.Finish();
}
