#include "comm/InstrumentSearch.h"
