// The engine's trace for technicians who debug a line: every frame with its timing, on stderr.
// Off by default; QT_LOGGING_RULES="orvan.comm.debug=true" switches it on.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcOrvanComm)
