// The communication data module: one serial port, one first-in first-out queue of register
// transactions, sent one at a time; each is reported before it is written and once more when it ends:
// answered, timed out after 500 ms, or never sent because the port closed. It also holds the user level
// chosen at login.
//
// At most one request is ever on the line. The line goes idle → waiting (request written) → idle on a
// matching answer, or → settling after a time-out: the next request waits until the line has been quiet
// for GuardInterval, so that an answer arriving a little too late is not taken for the next one's.
#pragma once

#include "comm/ComDataPacket.h"
#include "comm/ComPort.h"
#include "comm/ComQueueItem.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>

class TAPPDataModule : public QObject
{
    Q_OBJECT
public:
    static constexpr int PollInterval = 20;     // ms between an answer (or time-out) and the next request
    static constexpr int TimeoutInterval = 500; // ms an answer may take
    // ms the line must stay quiet after a time-out before the next request; a late answer inside it is
    // unmatched. Frames that keep coming extend it, to at most MaxGuardInterval.
    static constexpr int GuardInterval = 200;
    static constexpr int MaxGuardInterval = 1000;

    explicit TAPPDataModule(TTransportFactory transportFactory = {}, QObject* parent = nullptr);
    ~TAPPDataModule() override;

    TComPort* const ComPort1;
    TComDataPacket* const ComDataPacket1;

    // Puts the item at the end of the queue; returns at once. While the port is closed the item is refused:
    // it is reported not sent once the caller has returned, and the refusals of one event are told once
    // (LineNotice).
    void COM_SendStr(const TComQueueItemPtr& AComQueueItem);
    // Items still waiting in the queue, the one on the line not counted.
    int ComQueueCount() const { return static_cast<int>(FComQueue.size()); }
    TComState ComState() const { return FComState; }

    TUserState UserState() const { return FUserState; }
    void SetUserState(TUserState state);

    // Notes about values of the settings file that were ignored at start.
    const QStringList& SettingsNotes() const { return FSettingsNotes; }

    // Makes the serial lines of this module; a window that takes the line over opens its own with it.
    const TTransportFactory& TransportFactory() const { return ComPort1->Factory(); }

    // The line's observers, held by the panel whose log shows the line: every item is reported here just
    // before it is written and once more when it ends, after its owner (the item's Owner) had it. An
    // empty slot is skipped.
    TComItemEvent OnRxItem;
    TComItemEvent OnTxItem;

Q_SIGNALS:
    // For the user: a port that cannot be opened.
    void ComError(const QString& message);
    // For the user, once per event and never blocking: the line was lost or closed with requests still
    // waiting, or requests were queued while it was closed. "The line to /dev/ttyUSB0 is closed: 3
    // requests were not sent."
    void LineNotice(const QString& message);
    // The line went away under the program (unplugged adapter, I/O error); the port is closed. Everything
    // that drives the instrument stops on it; nothing resumes by itself.
    void LineLost(const QString& reason);
    // A received frame that is not a well-formed answer to the request on the line (another slave or
    // function, data that is not what its byte count says, a wrong echo, a second answer, a late answer
    // after a time-out, or nothing on the line at all).
    void UnmatchedPacket(const QString& packet);
    // Line state, queue length, port open/closed or user level changed.
    void StateChanged();

private:
    enum class TLine : std::uint8_t
    {
        Idle,     // nothing on the line; the poll timer sends the next item
        Waiting,  // a request is on the line
        Settling, // after a time-out, until the line has been quiet for the guard time
    };

    void OnTimer();
    void OnTimeoutTimer();
    void OnGuardTimer();
    void ComDataPacket1Packet(const QString& packet);
    void OnPortClosed();
    void OnLineLost(const QString& reason);
    void ReportRefused();
    // One notice for the requests an event left unsent (and the one it left unanswered).
    void TellNotSent(int notSent, int abandoned);
    void SchedulePoll();
    void SetComState(TComState state);
    void ReportRx(const TComQueueItemPtr& item, TComOutcome outcome);
    void ReportTx(const TComQueueItemPtr& item);
    // Reports `onLine` (a request that went out, if any) as abandoned and every queued item as not sent,
    // empties the queue and tells the user once.
    void AbandonAll(const TComQueueItemPtr& onLine);
    // Whether a write's batch stopped before its turn; such a write is reported cancelled.
    static bool IsCancelled(const TComQueueItem& item);
    qint64 Elapsed() const { return FClock.elapsed(); }

    std::deque<TComQueueItemPtr> FComQueue;
    // Items queued while the port was closed, reported not sent once their caller has returned.
    std::deque<TComQueueItemPtr> FRefused;
    QTimer FRefusedTimer;
    QTimer FComTimer;
    QTimer FTimeoutTimer;
    QTimer FGuardTimer;
    TComQueueItemPtr FCurrentComItem; // on the line while FLine is Waiting
    TLine FLine = TLine::Idle;
    qint64 FSettlingSince = 0;
    QElapsedTimer FClock;
    TComState FComState = csIdle;
    TUserState FUserState = usNone;
    QStringList FSettingsNotes;
};

// Access codes of the login levels, by list index: "Standard Access" needs none.
inline const char* const UserPassword[3] = {"", "57039", "70596"};

// The one live data module (null before start-up and after shutdown).
extern TAPPDataModule* APPDataModule;
