#include "sim/PtyLink.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

TPtyLink::TPtyLink(QObject* parent) : QObject(parent) {}

TPtyLink::~TPtyLink()
{
    FNotifier.reset();
    if (!FLinkPath.isEmpty())
        QFile::remove(FLinkPath);
    if (FMaster >= 0)
        ::close(FMaster);
    if (FSlave >= 0)
        ::close(FSlave);
}

bool TPtyLink::Open()
{
    char name[256] = {};
    if (::openpty(&FMaster, &FSlave, name, nullptr, nullptr) != 0) {
        FError = QStringLiteral("Cannot create a pseudo-terminal: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Raw on both sides from the start: the toolbox restores these settings when it closes the port,
    // and an echoing line would hand our answers back to us as requests.
    for (int fd : {FMaster, FSlave}) {
        // A program started meanwhile (the toolbox's helpers, a test's command line) must not inherit
        // the pair: it would keep the line alive after we closed it.
        ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
        termios tio{};
        if (::tcgetattr(fd, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(fd, TCSANOW, &tio);
        }
    }
    ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    FSlavePath = QString::fromLocal8Bit(name);
    FNotifier = std::make_unique<QSocketNotifier>(FMaster, QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TPtyLink::OnReadable);
    return true;
}

bool TPtyLink::CreateLink(const QString& linkPath)
{
    QFile::remove(linkPath);
    if (!QFile::link(FSlavePath, linkPath)) {
        FError = QStringLiteral("Cannot create the link %1").arg(linkPath);
        return false;
    }
    FLinkPath = linkPath;
    return true;
}

void TPtyLink::Write(const QByteArray& bytes)
{
    if (FMaster < 0)
        return;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(FMaster, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return; // the other side is not draining; an instrument would drop the answer as well
        done += n;
    }
}

void TPtyLink::OnReadable()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
        if (n <= 0)
            break;
        FPending.append(buffer, n);
    }
    for (;;) {
        const qsizetype end = FPending.indexOf('\n');
        const qsizetype cr = FPending.indexOf('\r');
        const qsizetype cut = end < 0 ? cr : (cr < 0 ? end : qMin(end, cr));
        if (cut < 0)
            break;
        const QByteArray line = FPending.left(cut);
        FPending.remove(0, cut + 1);
        if (!line.isEmpty())
            Q_EMIT LineReceived(line);
    }
    if (FPending.size() > 4096)
        FPending.clear(); // a line this long is not a request
}
