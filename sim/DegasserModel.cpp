// The vacuum degasser.
#include "sim/InstrumentModel.h"

std::unique_ptr<TInstrumentModel> CreateDegasserModel()
{
    return std::make_unique<TInstrumentModel>();
}
