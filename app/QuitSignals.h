// The termination signals (SIGTERM, SIGINT, SIGHUP) as a Qt signal on the user-interface thread. The
// handler only writes a byte to a pipe, which is all a signal handler may safely do; a socket notifier on
// the other end reports it through the event loop, where the main window closes as if its close button
// had been pressed, so that every panel ends what it runs before the program ends.
#pragma once

#include <QObject>

class QSocketNotifier;

class TQuitSignals : public QObject
{
    Q_OBJECT
public:
    // One instance at a time; it takes the three signals over until it is destroyed.
    explicit TQuitSignals(QObject* parent = nullptr);
    ~TQuitSignals() override;

    // The pipe and the handlers are in place.
    bool IsInstalled() const { return FNotifier != nullptr; }

Q_SIGNALS:
    void Requested(int signal);

private:
    void Drain();

    QSocketNotifier* FNotifier = nullptr;
};
