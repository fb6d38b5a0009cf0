#include "util/SaveFile.h"

#include <QSaveFile>

bool SaveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error)
{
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
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

bool SaveFileAtomically(const QString& path, const QByteArray& contents, QString* error)
{
    return SaveFileAtomically(
        path, [&](QIODevice& device) { return device.write(contents) == contents.size(); }, error);
}
