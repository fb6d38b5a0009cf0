// The detector's sections of the test protocol: its DAC offsets, calibration data and lamp data in three
// blocks right of the instrument information, and the spectrum scan below them.
#include "reports/ReportPage.h"

#include "panels/core/K6040Values.h"
#include "reports/ScanChart.h"

namespace {

// Where a block puts its two fields, relative to the rows' x (L + 870).
struct TFieldLayout
{
    int ValueLeft;
    int RawRight;
    bool RawLeftAligned; // from x + 600; otherwise right-aligned at x + 740
};

struct TRow
{
    const char* Label;
    QString Shown; // the value as the record holds it, unit appended when there is one
    QString Raw;   // register digits, or empty when there are none to print
};

} // namespace

void TReportPage::PrintK6040Settings()
{
    TPageCanvas& canvas = Canvas();
    const TPageRect& page = FPageBoundsAfterMargin;
    const TK6040_Params& params = ReportData.K6040Params;
    const int xs = page.Left + 850;
    const int x = xs + 20;
    auto shown = [](const QString& value, const char* unit) {
        return value.isEmpty() ? QString() : value + QLatin1String(unit);
    };

    struct TBlock
    {
        const char* Title;
        int BarTop; // from T; the frame starts 10 below the bar
        int FrameBottom;
        TFieldLayout Fields;
        QList<TRow> Rows;
    };
    const TBlock blocks[] = {
        {"DAC OFFSET PARAMETERS",
         180,
         470,
         {390, 750, false},
         {{"Offset-0 (Channel-1):", params.u16_DAC_Offset_Zero_1,
           K6040::RawWord({params.u16_DAC_Offset_Zero_1, params.Raw.u16_DAC_Offset_Zero_1})},
          {"Offset-Span (Channel-1)", params.u16_DAC_Offset_Span_1,
           K6040::RawWord({params.u16_DAC_Offset_Span_1, params.Raw.u16_DAC_Offset_Span_1})},
          {"Offset-0 (Channel-2):", params.u16_DAC_Offset_Zero_2,
           K6040::RawWord({params.u16_DAC_Offset_Zero_2, params.Raw.u16_DAC_Offset_Zero_2})},
          {"Offset-Span (Channel-2):", params.u16_DAC_Offset_Span_2,
           K6040::RawWord({params.u16_DAC_Offset_Span_2, params.Raw.u16_DAC_Offset_Span_2})}}},
        {"CALIBRATION DATA",
         490,
         670,
         {320, 750, false},
         {{"Integration Time:", shown(params.u16_Integration_Time, " msec."),
           K6040::RawIntegrationTime({params.u16_Integration_Time, params.Raw.u16_Integration_Time})},
          {"Cut-Off Filter Wavelength:", shown(params.u16_FilterWL, " nm"),
           K6040::RawWord({params.u16_FilterWL, params.Raw.u16_FilterWL})}}},
        // The runtime's raw field shows the register's own seconds, not the hours shown rebuilt.
        {"D2-LAMP DATA",
         690,
         920,
         {320, 840, true},
         {{"D2-Lamp Runtime:", shown(params.u32_Runtime_D2, " h"),
           K6040::RawRuntime({params.u32_Runtime_D2, params.Raw.u32_Runtime_D2})},
          {"D2-Lamp Ignitions:", shown(params.u32_Ignitions_D2, " x"),
           K6040::RawLong({params.u32_Ignitions_D2, params.Raw.u32_Ignitions_D2})},
          {"D2-Lamp Energy:", shown(params.u32_Energy_D2, " %"),
           K6040::RawLong({params.u32_Energy_D2, params.Raw.u32_Energy_D2})}}},
    };

    for (const TBlock& block : blocks) {
        const int barTop = page.Top + block.BarTop;
        TitleBar(TPageRect{xs, barTop, page.Right, barTop + 50}, QLatin1String(block.Title));
        const int frameTop = barTop + 60;
        Frame(TPageRect{xs, frameTop, page.Right, page.Top + block.FrameBottom});
        int y = frameTop + 20;
        for (const TRow& row : block.Rows) {
            SetFont(QStringLiteral("Arial"), 8, false);
            canvas.Font.Color = Qt::black;
            canvas.TextOut(x, y, QLatin1String(row.Label));
            ValueField(x + block.Fields.ValueLeft, y, x + 510, y + 35);
            SetFont(QStringLiteral("Arial"), 8, true);
            PrintText(x + 500, y, row.Shown, taRightJustify);
            ValueField(x + 590, y, x + block.Fields.RawRight, y + 35);
            if (!row.Raw.isEmpty()) {
                SetFont(QStringLiteral("Courier New"), 8, true);
                const QString raw = QStringLiteral("[0x") + row.Raw + QLatin1Char(']');
                if (block.Fields.RawLeftAligned)
                    PrintText(x + 600, y, raw, taLeftJustify);
                else
                    PrintText(x + 740, y, raw, taRightJustify);
            }
            y += 50;
        }
    }
    SetFont(QStringLiteral("Arial"), 8, false);
}

void TReportPage::PrintK6040Scan()
{
    TPageCanvas& canvas = Canvas();
    const TPageRect& page = FPageBoundsAfterMargin;
    // Below the settings blocks: 105 mm from the paper's top on the default page, moving with the top
    // margin as the blocks above do.
    TitleBar(TPageRect{page.Left, FromPaperTop(1050), page.Right, FromPaperTop(1100)},
             QStringLiteral("SPECTRUM SCAN"));
    Frame(TPageRect{page.Left, FromPaperTop(1110), page.Right, page.Bottom - 440});
    // One pixel per 0.1 mm of the picture's place, so the chart is the same whatever its size on screen.
    const TPageRect picture{page.Left + 10, FromPaperTop(1120), page.Right - 10, page.Bottom - 450};
    if (picture.Width() > 0 && picture.Height() > 0)
        canvas.StretchDraw(picture,
                           DrawScanChart(ReportData.K6040Scan, QSize(picture.Width(), picture.Height())));
    SetFont(QStringLiteral("Arial"), 8, false);
}
