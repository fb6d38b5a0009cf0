// Writing a file all at once or not at all (QSaveFile), for the exports of the log and the charts.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// `write` fills the temporary file; the target is replaced only when it returns true and the commit
// succeeds. On failure the old file is untouched and `error` (if given) says why.
bool SaveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write,
                        QString* error = nullptr);
bool SaveFileAtomically(const QString& path, const QByteArray& contents, QString* error = nullptr);
