/*
 * Works out the settings and data folders. A folder passed to SetConfigDir comes first, then
 * $ORVAN_CONFIG_DIR, then the user's standard configuration or data location. Both lookups create
 * their folder each time they are called.
 */
#include "util/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString& OverrideDir()
{
    // A function-local static, so every caller reads and sets the same override.
    static QString dir;
    return dir;
}

// The folder --config-dir or $ORVAN_CONFIG_DIR names; empty when neither does.
QString MovedDir()
{
    const QString dir = OverrideDir();
    return dir.isEmpty() ? qEnvironmentVariable("ORVAN_CONFIG_DIR") : dir;
}
} // namespace

namespace AppPaths {

QString ConfigDir()
{
    QString dir = MovedDir();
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

QString DataDir()
{
    QString dir = MovedDir();
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
              QStringLiteral("/Orvan/Orvan Instrument Toolbox");
    }
    QDir().mkpath(dir);
    return dir;
}

} // namespace AppPaths
