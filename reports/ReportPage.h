// The instrument test protocol: one page with the head, the instrument information, the sections of the
// instrument the report is for, and the test confirmation at the foot, drawn on a page canvas in 0.1 mm.
//
// An instrument kind adds its sections as member operations of TReportPage (drawing with PrintSection,
// PrintSetting, PrintText, TextOutCheck and the column fields) and lists them in SectionDrawers()
// (ReportSections.cpp); GeneratePages runs them between the instrument information and the foot.
#pragma once

#include "reports/PageCanvas.h"
#include "reports/ReportData.h"
#include "reports/ReportTypes.h"

#include <QImage>
#include <QPageLayout>

#include <span>

class TReportPage;
using TSectionDrawer = void (TReportPage::*)();

// The sections of an instrument kind, in drawing order.
std::span<const TSectionDrawer> SectionDrawers(TActiveInstrument instrument);

// A4 portrait with margins of 20 mm left, 10 mm top, 10 mm right and 15 mm bottom; margins may go down to 0.
QPageLayout DefaultPageSetup();

// The rectangle inside the margins of a page setup, in 0.1 mm from the paper's top-left corner.
TPageRect BoundsAfterMargin(const QPageLayout& pageSetup);

class TReportPage
{
public:
    TReportPage();

    TActiveInstrument ActiveInstrument = aiK2040;
    TReportData ReportData;
    QPageLayout PageSetup = DefaultPageSetup();

    // Draws the whole document: one page.
    void GeneratePages(TPageCanvas& canvas);

    // Layout of the last run (set by GeneratePages and PrintHeader).
    TPageRect PageBoundsAfterMargin() const { return FPageBoundsAfterMargin; }
    int HeaderHeight() const { return FHeaderHeight; }
    int LogoWidth() const { return FLogoWidth; }
    int LeftColumn() const { return FLeftColumn; }
    int ColumnGap() const { return FColumnGap; }
    int ColumnThirdWidth() const { return FColumnThirdWidth; }
    int Second3Column() const { return FSecond3Column; }
    int Third3Column() const { return FThird3Column; }

    // A y position that sits at `y` from the paper's top edge on the default page. It moves with the top
    // margin, so that sections placed this way stay clear of the blocks above them.
    int FromPaperTop(int y) const;

    // The drawing operations; they draw on the canvas of the open document.
    void BeginDocument(TPageCanvas& canvas);
    void EndDocument();
    TPageCanvas& Canvas();

    void PrintHeader();
    void PrintInstrumentInfo();
    void PrintFooter();
    void PrintSimulatedMark();
    // A title bar with Text in upper case and a frame below it; Height counts from the top of the bar.
    void PrintSection(int Left, int Top, int Width, int Height, const QString& Text);
    // One setting row: label, value with unit ending at X + 380, raw register value from X + 390.
    void PrintSetting(int X, int Y, const QString& Text, const QString& CalcValue, const QString& Value,
                      const QString& ValueUnit);
    void PrintText(TPageCanvas& ACanvas, const TPageRect& ARect, const QString& Text, TAlignment HAlign,
                   TVAlign VAlign);
    void PrintText(int x, int y, const QString& Text, TAlignment HAlign);
    void TextOutCheck(TPageCanvas& ACanvas, int X, int Y, const QString& Text, bool Checked);

    // The detector: its calibration and lamp data beside the instrument information, and its spectrum scan.
    void PrintK6040Settings();
    void PrintK6040Scan();
    // The autosampler: its system settings beside the instrument information, and its motor, port and
    // rack settings below.
    void PrintK7290Settings();
    void PrintK7290MotorSettings();

private:
    void SetFont(const QString& name, double size, bool bold);
    void ValueField(int x1, int y1, int x2, int y2);
    void TitleBar(const TPageRect& rect, const QString& text);
    void Frame(const TPageRect& rect);
    // The picture at its own size, or shrunk to fit keeping its proportions, centred in the box.
    void PaintGraphic(const TPageRect& box, const QImage& picture);

    TPageCanvas* FCanvas = nullptr;
    TPageRect FPageBoundsAfterMargin;
    int FHeaderHeight = 0;
    int FLogoWidth = 0;
    int FLeftColumn = 0;
    int FColumnGap = 0;
    int FColumnThirdWidth = 0;
    int FSecond3Column = 0;
    int FThird3Column = 0;
    QImage Image_Logo;
};
