// The sections each kind of instrument adds to the page, between the instrument information and the foot.
#include "reports/ReportPage.h"

std::span<const TSectionDrawer> SectionDrawers(TActiveInstrument instrument)
{
    static constexpr TSectionDrawer detector[] = {&TReportPage::PrintK6040Settings,
                                                  &TReportPage::PrintK6040Scan};
    static constexpr TSectionDrawer autosampler[] = {&TReportPage::PrintK7290Settings,
                                                     &TReportPage::PrintK7290MotorSettings};
    switch (instrument) {
    case aiK6040:
        return detector;
    case aiK7290:
        return autosampler;
    case aiK2040: // pump: the common parts only
        break;
    }
    return {};
}
