#include "util/SaveFile.h"

#include <QSaveFile>

#include <csignal>

bool SaveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error)
{
    // Past a file-size limit (ulimit -f) the system would end the program; the write is to fail instead,
    // so the old file stays and the user hears why.
    static const bool sizeLimitFailsWrites = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
    Q_UNUSED(sizeLimitFailsWrites);
    QSaveFile file(path);
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, reason);
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (!write(file))
        return fail(file.error() != QFileDevice::NoError ? file.errorString()
                                                         : QStringLiteral("no data written"));
    // QSaveFile commits even when the flush inside commit() wrote only part of the buffer (a full disk, a
    // file-size limit), so the buffer is emptied here first. A short write gives no reason; the write of
    // the rest after it does.
    for (qint64 left = file.bytesToWrite(); left > 0; left = file.bytesToWrite()) {
        if (!file.flush() && file.bytesToWrite() == left)
            return fail(file.errorString());
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

bool SaveFileAtomically(const QString& path, const QByteArray& contents, QString* error)
{
    return SaveFileAtomically(
        path,
        [&](QIODevice& device) {
            for (qint64 done = 0; done < contents.size();) {
                const qint64 written = device.write(contents.constData() + done, contents.size() - done);
                if (written <= 0)
                    return false;
                done += written;
            }
            return true;
        },
        error);
}
