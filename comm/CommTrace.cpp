/*
 * Defines the trace category: info and above are on, and debug is off by default.
 */
#include "comm/CommTrace.h"

Q_LOGGING_CATEGORY(lcOrvanComm, "orvan.comm", QtInfoMsg)
