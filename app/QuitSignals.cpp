/*
 * The two pipe ends live in file-scope variables shared by the handler and the instance, which is
 * why only one instance can be installed. Construction sets up the pipe, the handlers and the
 * notifier, and destruction restores the default handlers before closing the pipe.
 */
#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> QuitSignals{SIGTERM, SIGINT, SIGHUP};

// The pipe's ends; -1 while no instance is installed.
int ReadFd = -1;
volatile sig_atomic_t WriteFd = -1;

extern "C" void OnQuitSignal(int signal)
{
    // write may change errno, and the interrupted code must still see its own value.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (WriteFd >= 0) {
        const ssize_t written = ::write(WriteFd, &byte, 1);
        static_cast<void>(written); // a full pipe already holds a request
    }
    errno = savedErrno;
}

} // namespace

TQuitSignals::TQuitSignals(QObject* parent) : QObject(parent)
{
    int fds[2];
    // A second instance, or a failed pipe, leaves FNotifier null and installs nothing.
    // Non-blocking ends keep the handler from waiting on a full pipe and let Drain's loop stop
    // once the pipe is empty.
    if (ReadFd >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    ReadFd = fds[0];
    WriteFd = fds[1];
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : QuitSignals)
        ::sigaction(signal, &action, nullptr);
    FNotifier = new QSocketNotifier(ReadFd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TQuitSignals::Drain);
}

TQuitSignals::~TQuitSignals()
{
    if (!FNotifier)
        return;
    for (int signal : QuitSignals)
        ::signal(signal, SIG_DFL);
    const int writeFd = WriteFd;
    // WriteFd is cleared before the close, so a late signal finds -1 rather than a closed or
    // reused descriptor.
    WriteFd = -1;
    ::close(writeFd);
    ::close(ReadFd);
    ReadFd = -1;
}

void TQuitSignals::Drain()
{
    unsigned char bytes[16];
    ssize_t count = 0;
    // Reads until read returns nothing more, then emits each byte as the signal number, in order.
    while ((count = ::read(ReadFd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT Requested(bytes[i]);
    }
}
