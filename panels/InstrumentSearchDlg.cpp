#include "panels/InstrumentSearchDlg.h"
