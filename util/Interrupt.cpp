/*
 * Turns SIGINT and SIGTERM into the Interrupted signal. The handler writes the signal number as
 * one byte into one end of a socket pair. A QSocketNotifier on the other end wakes the event loop,
 * and OnReadable then reads the byte and emits it.
 */
#include "util/Interrupt.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only write to a descriptor; the event loop reads the signal number from the other end.
int SignalPipe[2] = {-1, -1};

void OnSignal(int signalNumber)
{
    // Signal numbers are sent as a single byte; SIGINT and SIGTERM both fit.
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[0], &number, 1);
}

} // namespace

TInterruptWatcher::TInterruptWatcher(QObject* parent) : QObject(parent)
{
    // If the pair cannot be made, no handler is installed and both signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) != 0)
        return;
    FNotifier = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TInterruptWatcher::OnReadable);
    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls cut short by the signal are resumed rather than failing.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

TInterruptWatcher::~TInterruptWatcher()
{
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    if (SignalPipe[0] >= 0) {
        ::close(SignalPipe[0]);
        ::close(SignalPipe[1]);
        SignalPipe[0] = SignalPipe[1] = -1;
    }
}

void TInterruptWatcher::OnReadable()
{
    unsigned char number = 0;
    if (::read(SignalPipe[1], &number, 1) != 1)
        return;
    // Only the first signal is kept for Received, but every signal still emits Interrupted.
    if (FReceived == 0)
        FReceived = number;
    Q_EMIT Interrupted(number);
}
