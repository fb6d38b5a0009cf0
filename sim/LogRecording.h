// A saved communication log seen from the instrument's side: for each request that went out, what came back
// (an answer after a delay, or nothing) and the frames that came unasked after it. Only what the log shows
// is here: a request a panel keeps out of its log is not, and neither is an answer whose request was not
// logged.
#pragma once

#include "comm/ComLog.h"

#include <QByteArray>
#include <QList>

#include <optional>

struct TReplayFrame
{
    QByteArray Bytes;          // as it went on the line: ":" + frame + CR LF
    qint64 OffsetMs = 0;       // after the request it followed was sent
    bool BeforeAnswer = false; // it came while that request still waited for its answer
};

struct TReplayExchange
{
    QByteArray Request; // the request line as it was sent, without its line end
    QString Field;
    qint64 SentMs = 0;
    std::optional<TReplayFrame> Answer; // none: a time-out, or the log holds no answer
    QList<TReplayFrame> Unprompted;
};

struct TLogRecording
{
    QList<TReplayExchange> Exchanges;
    QList<QByteArray> Leading;     // frames logged before the first request
    int RequestsWithoutReply = 0;  // neither an answer nor a time-out logged for them
    int AnswersWithoutRequest = 0; // answers whose request the panel kept out of its log

    int AnswerCount() const;
    int UnpromptedCount() const;
    // A request that went out, or a frame that came unasked: something to replay.
    bool HasFrames() const { return !Exchanges.isEmpty() || !Leading.isEmpty(); }
};

TLogRecording RecordingFromLog(const QList<TComLogRow>& rows);
