// The HPLC pump.
#include "sim/InstrumentModel.h"

std::unique_ptr<TInstrumentModel> CreatePumpModel()
{
    return std::make_unique<TInstrumentModel>();
}
