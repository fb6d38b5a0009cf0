#include "util/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString& OverrideDir()
{
    static QString dir;
    return dir;
}
} // namespace

namespace AppPaths {

QString ConfigDir()
{
    QString dir = OverrideDir();
    if (dir.isEmpty())
        dir = qEnvironmentVariable("ORVAN_CONFIG_DIR");
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
              QStringLiteral("/Orvan/Orvan Instrument Toolbox");
    }
    QDir().mkpath(dir);
    return dir;
}

void SetConfigDir(const QString& dir)
{
    OverrideDir() = dir;
}

QString ConfigFile(const QString& name)
{
    return QDir(ConfigDir()).filePath(name);
}

} // namespace AppPaths
