// Where the toolbox keeps its settings files (ComPort.ini, the log grid's column widths) and its data.
#pragma once

#include <QString>

namespace AppPaths {

// The settings folder: set by --config-dir, else $ORVAN_CONFIG_DIR, else the user's configuration folder
// (~/.config/Orvan/Orvan Instrument Toolbox). Created on first use.
QString ConfigDir();
void SetConfigDir(const QString& dir);

// A file in the settings folder.
QString ConfigFile(const QString& name);

// The data folder (the service journal): the settings folder when --config-dir or $ORVAN_CONFIG_DIR
// moved it, so one folder holds everything of one instrument or one test; else the user's data folder
// (~/.local/share/Orvan/Orvan Instrument Toolbox). Created on first use.
QString DataDir();

} // namespace AppPaths
