// A saved communication log played back as the instrument, on a pseudo-terminal: each request gets the
// answer that followed the same request text in the recording, the recorded answers of one request in
// their order (so a value that changed during the session changes again); a recorded time-out stays
// silent; frames that came unasked are sent again at the same point. The answers come at once, or after the
// recorded delay.
#pragma once

#include "sim/LogRecording.h"
#include "sim/PtyLink.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <deque>

enum class TReplayTiming : std::uint8_t
{
    AtOnce,
    Recorded,
};

struct TReplaySummary
{
    int Answered = 0;       // requests that got a recorded answer
    int Silent = 0;         // requests left unanswered as in the recording
    int NotInRecording = 0; // requests the recording never saw: unanswered
    int Repeated = 0;       // requests after their recorded answers were used up: the last answer again
    int UnpromptedSent = 0; // frames sent unasked
    int AnswersUnused = 0;  // recorded answers and unasked frames never sent
};

class TLogReplay : public QObject
{
    Q_OBJECT
public:
    TLogReplay(TLogRecording recording, TReplayTiming timing, QObject* parent = nullptr);

    // Opens the pseudo-terminal; false with ErrorString() on failure.
    bool Start();
    QString PortName() const { return FLink.SlavePath(); }
    bool CreateLink(const QString& path) { return FLink.CreateLink(path); }
    QString ErrorString() const { return FLink.ErrorString(); }

    // A request line from the toolbox, without its line end.
    void Receive(const QByteArray& request);

    TReplaySummary Summary() const;

Q_SIGNALS:
    void Sent(const QByteArray& bytes);
    // Once for each request text the recording never saw.
    void NotInRecording(const QByteArray& request);
    // Once for each request text whose recorded answers are all used.
    void RecordingUsedUp(const QByteArray& request);

private:
    struct TPending
    {
        qint64 DueMs = 0; // on FClock
        QByteArray Bytes;
        bool Unprompted = false;
    };

    void Play(const TReplayExchange& exchange, bool again);
    void Schedule(const TReplayFrame& frame, qint64 delayMs, bool unprompted);
    void SendDue();
    void SendAllPending();
    void Send(const TPending& pending);

    TLogRecording FRecording;
    TReplayTiming FTiming;
    QHash<QByteArray, QList<int>> FExchangesOf; // request text -> its exchanges in recorded order
    QHash<QByteArray, int> FNextOf;             // request text -> how many of them were played
    QSet<QByteArray> FReported;
    bool FLeadingSent = false;
    TReplaySummary FCounts;
    std::deque<TPending> FPending; // in the order they go out
    QElapsedTimer FClock;
    QTimer FSendTimer;
    TPtyLink FLink;
};
