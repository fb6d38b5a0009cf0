/*
 * Defines the two shared records the detector panel fills and the report prints.
 */
#include "panels/core/K6040Data.h"

TK6040_Params K6040_Params_Data;
TK6040_Scan K6040_Scan_Data;
