// The communication data module: one serial port, one first-in first-out queue of register
// transactions, sent one at a time; each is reported before it is written and again when its answer
// has arrived or its 500 ms have run out. It also holds the user level chosen at login.
#pragma once

#include "comm/ComDataPacket.h"
#include "comm/ComPort.h"
#include "comm/ComQueueItem.h"

#include <QObject>
#include <QTimer>

#include <deque>

class TAPPDataModule : public QObject
{
    Q_OBJECT
public:
    static constexpr int PollInterval = 20;     // ms between an answer (or time-out) and the next request
    static constexpr int TimeoutInterval = 500; // ms an answer may take

    explicit TAPPDataModule(TTransportFactory transportFactory = {}, QObject* parent = nullptr);
    ~TAPPDataModule() override;

    TComPort* const ComPort1;
    TComDataPacket* const ComDataPacket1;

    // Puts the item at the end of the queue; returns at once.
    void COM_SendStr(const TComQueueItemPtr& AComQueueItem);
    // Items still waiting in the queue, the one on the line not counted.
    int ComQueueCount() const { return static_cast<int>(FComQueue.size()); }
    TComState ComState() const { return FComState; }

    TUserState UserState() const { return FUserState; }
    void SetUserState(TUserState state);

    // Notes about values of the settings file that were ignored at start.
    const QStringList& SettingsNotes() const { return FSettingsNotes; }

    // Whoever owns the panel in front installs its procedures here; an empty slot is skipped.
    TComItemEvent OnRxItem;
    TComItemEvent OnTxItem;

Q_SIGNALS:
    // For the user: port failures and "Port Not Open".
    void ComError(const QString& message);
    // A received answer that does not belong to the request on the line (another slave, another
    // function, a byte count the request did not ask for, or nothing on the line at all).
    void UnmatchedPacket(const QString& packet);
    // Line state, queue length, port open/closed or user level changed.
    void StateChanged();

private:
    void OnTimer();
    void OnTimeoutTimer();
    void ComDataPacket1Packet(const QString& packet);
    void OnPortClosed();
    void SetComState(TComState state);
    void ReportRx(const TComQueueItemPtr& item);
    void ReportTx(const TComQueueItemPtr& item);
    // Reports the item on the line (if any) and every queued item as not answered, and empties the queue.
    void AbandonAll(const TComQueueItemPtr& first);

    std::deque<TComQueueItemPtr> FComQueue;
    QTimer FComTimer;
    QTimer FTimeoutTimer;
    TComQueueItemPtr FCurrentComItem;
    bool FWaiting = false; // the current item's request is on the line and not yet reported
    TComState FComState = csIdle;
    TUserState FUserState = usNone;
    QStringList FSettingsNotes;
};

// Access codes of the login levels, by list index: "Standard Access" needs none.
inline const char* const UserPassword[3] = {"", "57039", "70596"};

// The one live data module (null before start-up and after shutdown).
extern TAPPDataModule* APPDataModule;

// Whether `packet` can be the answer to `request` (both without ":" and line end): same slave, same
// function (an exception answer counts as its function), and for a read the byte count it asked for.
bool AnswerMatchesRequest(const QString& request, const QString& packet);
