// SIGINT and SIGTERM turned into a Qt signal on the event loop, so a command line program can stop cleanly
// (print what was done, close the port) instead of dying mid-transaction.
#pragma once

#include <QObject>

class QSocketNotifier;

class TInterruptWatcher : public QObject
{
    Q_OBJECT
public:
    explicit TInterruptWatcher(QObject* parent = nullptr);
    ~TInterruptWatcher() override;

    // The signal that arrived (SIGINT or SIGTERM), 0 before.
    int Received() const { return FReceived; }

Q_SIGNALS:
    void Interrupted(int signalNumber);

private:
    void OnReadable();

    QSocketNotifier* FNotifier = nullptr;
    int FReceived = 0;
};
