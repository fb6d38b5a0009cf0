// The sections each kind of instrument adds to the page, between the instrument information and the foot.
#include "reports/ReportPage.h"

std::span<const TSectionDrawer> SectionDrawers(TActiveInstrument instrument)
{
    switch (instrument) {
    case aiK7290: // autosampler
    case aiK6040: // detector
    case aiK2040: // pump: the common parts only
        break;
    }
    return {};
}
