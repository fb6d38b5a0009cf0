/*
 * Draws the one-page instrument test protocol on a TPageCanvas, in tenths of a millimetre.
 * GeneratePages first derives the printable bounds from PageSetup and binds the canvas. It then
 * draws the head, the instrument information, the drawers listed for the active instrument and the
 * footer, with a "SIMULATED" watermark when the data is simulated. PrintHeader also sets the
 * three-column grid that section drawers read, so it must run before them. The drawing helpers
 * share the canvas's font, pen and brush, and each sets what it needs, so callers set their own
 * font again after calling one.
 */
#include "reports/ReportPage.h"

#include "util/NumberFormat.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QScopeGuard>

#include <cmath>

namespace {

// Light grey behind every value cell.
const QColor ValueFieldColor(238, 238, 238);
const QColor UncheckedColor(192, 192, 192); // silver

// The head and the columns below it.
constexpr int HeadHeight = 130;
// 30 mm reserved for the logo at the head's left.
constexpr int LogoBoxWidth = 300;
constexpr int GapBetweenColumns = 30;
// The default top margin, 10 mm: positions measured from the paper's top edge are given for it.
constexpr int DefaultTop = 100;

// Title bars take the application palette's button colour, so their fill follows the running
// system's theme.
QColor ButtonFaceColor()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
}

// Page coordinates are whole tenths of a millimetre. For example, 297 mm becomes 2970.
int Tenths(double millimetres)
{
    return static_cast<int>(std::lround(millimetres * 10.0));
}

} // namespace

// A4 portrait with margins of 20 mm left, 10 top, 10 right and 15 bottom. The minimum margins are
// zero, so any margins can be set.
QPageLayout DefaultPageSetup()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 10, 10, 15),
                       QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
}

// With the default setup this gives Left 200, Top 100, Right 2000 (210 - 10 mm) and Bottom 2820
// (297 - 15 mm).
TPageRect BoundsAfterMargin(const QPageLayout& pageSetup)
{
    const QRectF paper = pageSetup.fullRect(QPageLayout::Millimeter);
    const QMarginsF margins = pageSetup.margins(QPageLayout::Millimeter);
    return TPageRect{Tenths(margins.left()), Tenths(margins.top()), Tenths(paper.width() - margins.right()),
                     Tenths(paper.height() - margins.bottom())};
}

TReportPage::TReportPage() : Image_Logo(QStringLiteral(":/reports/OrvanLogo.png")) {}

// Shifts a position laid out for the default 10 mm top margin by the real one. For example, with a
// 15 mm top margin, page.Top is 150 and 1050 becomes 1100.
int TReportPage::FromPaperTop(int y) const
{
    return y + FPageBoundsAfterMargin.Top - DefaultTop;
}

// Resets font, pen and brush, so each generation starts from the same canvas state.
void TReportPage::BeginDocument(TPageCanvas& canvas)
{
    FCanvas = &canvas;
    canvas.Font = TPageFont();
    canvas.Pen = TPagePen();
    canvas.Brush = TPageBrush();
}

void TReportPage::EndDocument()
{
    FCanvas = nullptr;
}

// Only valid between BeginDocument and EndDocument. Any drawing helper called outside that window
// hits the assertion.
TPageCanvas& TReportPage::Canvas()
{
    Q_ASSERT(FCanvas);
    return *FCanvas;
}

// The bounds must be set first, since every drawer reads FPageBoundsAfterMargin.
void TReportPage::GeneratePages(TPageCanvas& canvas)
{
    FPageBoundsAfterMargin = BoundsAfterMargin(PageSetup);
    BeginDocument(canvas);
    // Clears FCanvas when this function leaves, even if a drawer throws.
    const auto end = qScopeGuard([this] { EndDocument(); });
    PrintHeader();
    PrintInstrumentInfo();
    // Each entry is a member-function pointer called on this page, in the list's order. They run
    // after PrintHeader, whose column fields they read.
    for (const TSectionDrawer drawer : SectionDrawers(ActiveInstrument))
        (this->*drawer)();
    PrintFooter();
    // Drawn last, so the watermark lies over everything else.
    if (ReportData.Simulated)
        PrintSimulatedMark();
}

void TReportPage::SetFont(const QString& name, double size, bool bold)
{
    Canvas().Font.Name = name;
    Canvas().Font.Size = size;
    Canvas().Font.Bold = bold;
}

// The pen is hidden, so the cell has no outline. The brush stays solid grey after the call.
void TReportPage::ValueField(int x1, int y1, int x2, int y2)
{
    TPageCanvas& canvas = Canvas();
    canvas.Pen.Visible = false;
    canvas.Brush = TPageBrush{ValueFieldColor, true};
    canvas.Rectangle(x1, y1, x2, y2);
}

// Leaves the font as Arial 10 bold.
void TReportPage::TitleBar(const TPageRect& rect, const QString& text)
{
    TPageCanvas& canvas = Canvas();
    canvas.Pen = TPagePen{Qt::black, 1, true};
    canvas.Brush = TPageBrush{ButtonFaceColor(), true};
    canvas.Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
    SetFont(QStringLiteral("Arial"), 10, true);
    canvas.Font.Color = Qt::black;
    PrintText(canvas, rect, text, taCenter, vaCenter);
}

// Outline only. The brush is made hollow, but its colour stays as it was.
void TReportPage::Frame(const TPageRect& rect)
{
    TPageCanvas& canvas = Canvas();
    canvas.Pen = TPagePen{Qt::black, 1, true};
    canvas.Brush.Solid = false;
    canvas.Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

// Fits a picture into box, centred, keeping its proportions and never enlarging past its natural
// size. Nothing is drawn for a null picture or an empty box.
void TReportPage::PaintGraphic(const TPageRect& box, const QImage& picture)
{
    if (picture.isNull() || box.Width() <= 0 || box.Height() <= 0)
        return;
    // The picture's own size on paper comes from its resolution; 96 dpi when it has none.
    const double dotsPerTenth =
        picture.dotsPerMeterX() > 0 ? picture.dotsPerMeterX() / 10000.0 : 96.0 / 254.0;
    // For example, at 96 dpi a 600-pixel-wide picture is 600 / (96/254), about 1587 tenths (158.7
    // mm), on paper.
    const double dotsPerTenthY =
        picture.dotsPerMeterY() > 0 ? picture.dotsPerMeterY() / 10000.0 : 96.0 / 254.0;
    double width = picture.width() / dotsPerTenth;
    double height = picture.height() / dotsPerTenthY;
    // One factor for both axes keeps the aspect ratio. Capping it at 1.0 prevents upscaling. In
    // the example above, a 300-wide box gives a factor of about 0.19.
    const double shrink = std::min({1.0, box.Width() / width, box.Height() / height});
    width *= shrink;
    height *= shrink;
    // Centres the scaled picture: half the leftover space goes on each side.
    const int left = box.Left + static_cast<int>(std::lround((box.Width() - width) / 2));
    const int top = box.Top + static_cast<int>(std::lround((box.Height() - height) / 2));
    Canvas().StretchDraw(TPageRect{left, top, left + static_cast<int>(std::lround(width)),
                                   top + static_cast<int>(std::lround(height))},
                         picture);
}

void TReportPage::PrintHeader()
{
    TPageCanvas& canvas = Canvas();
    const TPageRect& page = FPageBoundsAfterMargin;
    // The head is 13 mm tall across the full printable width.
    FHeaderHeight = HeadHeight;
    FLogoWidth = LogoBoxWidth;

    canvas.Pen = TPagePen{Qt::black, 1, true};
    canvas.Brush = TPageBrush{Qt::white, true};
    canvas.Rectangle(page.Left, page.Top, page.Right, page.Top + FHeaderHeight);

    PaintGraphic(TPageRect{page.Left + 50, page.Top, page.Left + 50 + FLogoWidth, page.Top + FHeaderHeight},
                 Image_Logo);

    SetFont(QStringLiteral("Arial"), 24, true);
    canvas.Font.Color = Qt::black;
    PrintText(canvas, TPageRect{page.Left + 50 + FLogoWidth, page.Top, page.Right, page.Top + FHeaderHeight},
              QStringLiteral("INSTRUMENT TEST PROTOCOL"), taCenter, vaCenter);

    FLeftColumn = page.Left;
    FColumnGap = GapBetweenColumns;
    // With the default page, (1800 - 60) / 3 = 580, so the columns start at 200, 810 and 1420, and
    // the third ends at 2000.
    FColumnThirdWidth = (page.Right - page.Left - 2 * FColumnGap) / 3;
    FSecond3Column = FLeftColumn + FColumnThirdWidth + FColumnGap;
    FThird3Column = FSecond3Column + FColumnThirdWidth + FColumnGap;
}

// The left block, 80 mm wide, under the head. Its labels run in 50-unit steps from page.Top + 260.
// The gap from 200 to 400 below that start holds the device-class boxes.
void TReportPage::PrintInstrumentInfo()
{
    TPageCanvas& canvas = Canvas();
    const TPageRect& page = FPageBoundsAfterMargin;
    const TCommon_Data_DeviceData& device = ReportData.DeviceData;
    const int x0 = page.Left + 20;
    const int xv = page.Left + 300;
    const int y0 = page.Top + 260;

    TitleBar(TPageRect{page.Left, page.Top + 180, page.Left + 800, page.Top + 230},
             QStringLiteral("INSTRUMENT INFORMATION"));
    Frame(TPageRect{page.Left, page.Top + 240, page.Left + 800, page.Top + 900});

    SetFont(QStringLiteral("Arial"), 8, false);
    canvas.Font.Color = Qt::black;
    const std::pair<const char*, int> labels[] = {
        {"Manufacturer ID:", 0}, {"Device ID:", 50}, {"OEM ID:", 100},           {"OEM Device ID:", 150},
        {"DeviceClass:", 200},   {"Serial:", 400},   {"Firmware Version:", 450}, {"Options:", 500},
    };
    for (const auto& [label, dy] : labels)
        canvas.TextOut(x0, y0 + dy, QLatin1String(label));

    SetFont(QStringLiteral("Arial"), 8, true);
    // Pointers into the device data, each paired with the same offset as its label above.
    const std::pair<const QString*, int> values[] = {
        {&device.ManufacturerID, 0},
        {&device.ManufacturerDeviceID, 50},
        {&device.OEMID, 100},
        {&device.OEMDeviceID, 150},
    };
    for (const auto& [value, dy] : values) {
        ValueField(xv - 5, y0 + dy, xv + 480, y0 + dy + 35);
        canvas.TextOut(xv, y0 + dy, *value);
    }

    // One tall cell behind all the class boxes, from 195 to 395 below the first row.
    ValueField(xv - 5, y0 + 195, xv + 480, y0 + 395);
    SetFont(QStringLiteral("Arial"), 6, true);
    struct TClassItem
    {
        const char* caption;
        std::size_t element;
        int dx;
        int dy;
    };
    // Two columns 230 units apart. element indexes DeviceClass, and a box is filled when that
    // entry is true.
    static constexpr TClassItem classes[] = {
        {"Pump", 0, 0, 200},
        {"Autosampler", 1, 0, 240},
        {"Fraction Collector", 2, 0, 280},
        {"Column Oven", 3, 0, 320},
        {"Reactor", 4, 0, 360},
        {"Detector", 5, 230, 200},
        {"Valve Actuator", 6, 230, 240},
        {"Ion Suppressor", 7, 230, 280},
        {"Vacuum Degasser", 8, 230, 320},
    };
    for (const TClassItem& item : classes)
        TextOutCheck(canvas, xv + item.dx, y0 + item.dy, QLatin1String(item.caption),
                     device.DeviceClass[item.element]);

    SetFont(QStringLiteral("Arial"), 8, true);
    ValueField(xv - 5, y0 + 410, xv + 480, y0 + 445);
    canvas.TextOut(xv, y0 + 410, device.Serial);
    ValueField(xv - 5, y0 + 460, xv + 480, y0 + 495);
    canvas.TextOut(xv, y0 + 460, device.Version);

    ValueField(xv - 5, y0 + 505, xv + 480, y0 + 625);
    SetFont(QStringLiteral("Arial"), 6, true);
    struct TOptionItem
    {
        const char* caption;
        std::size_t element;
        int dy;
    };
    static constexpr TOptionItem samplerOptions[] = {
        {"Derivatisation", 0, 510}, {"Heating Cooling", 1, 550}, {"Variable Volume", 2, 590}};
    static constexpr TOptionItem detectorOptions[] = {{"Online Scan", 0, 510}, {"Dual-Wavelength", 1, 550}};
    // Stays empty for any other instrument, so no option boxes are drawn.
    std::span<const TOptionItem> options;
    if (ActiveInstrument == aiK7290)
        options = samplerOptions;
    else if (ActiveInstrument == aiK6040)
        options = detectorOptions;
    for (const TOptionItem& item : options)
        TextOutCheck(canvas, xv, y0 + item.dy, QLatin1String(item.caption), device.Options[item.element]);

    // Only the size is reset, so the font is left as Arial 8 bold.
    canvas.Font.Size = 8;
}

// Takes the bottom 40 mm of the printable area: the title bar, then a frame down to page.Bottom.
void TReportPage::PrintFooter()
{
    TPageCanvas& canvas = Canvas();
    const TPageRect& page = FPageBoundsAfterMargin;

    TitleBar(TPageRect{page.Left, page.Bottom - 400, page.Right, page.Bottom - 350},
             QStringLiteral("TEST CONFIRMATION"));
    Frame(TPageRect{page.Left, page.Bottom - 340, page.Right, page.Bottom});

    SetFont(QStringLiteral("Arial"), 8, false);
    canvas.Font.Color = Qt::black;
    canvas.TextOut(page.Left + 50, page.Bottom - 290,
                   QStringLiteral("The instrument test has been implemented according to the specified test "
                                  "procedure."));
    canvas.TextOut(
        page.Left + 50, page.Bottom - 240,
        QStringLiteral("This test report confirms the proper performance according to the technical "
                       "specifications. "));
    canvas.TextOut(page.Left + 50, page.Bottom - 120, QStringLiteral("Date:"));
    canvas.Font.Bold = true;
    // Uses the system locale's short date format.
    canvas.TextOut(page.Left + 200, page.Bottom - 120,
                   QLocale::system().toString(ReportData.Date, QLocale::ShortFormat));

    canvas.Pen = TPagePen{Qt::black, 1, true};
    canvas.MoveTo(page.Right - 500, page.Bottom - 80);
    canvas.LineTo(page.Right - 50, page.Bottom - 80);
    canvas.Font.Bold = false;
    canvas.TextOut(page.Right - 320, page.Bottom - 60, QStringLiteral("Signature"));
}

void TReportPage::PrintSimulatedMark()
{
    TPageCanvas& canvas = Canvas();
    const TPageRect& page = FPageBoundsAfterMargin;
    SetFont(QStringLiteral("Arial"), 72, true);
    // Translucent, so that everything under it stays readable.
    canvas.Font.Color = QColor(200, 0, 0, 80);
    // Aimed at the middle of the printable area, with a rotation of -35.
    canvas.RotatedTextOut((page.Left + page.Right) / 2, (page.Top + page.Bottom) / 2, -35,
                          QStringLiteral("SIMULATED"));
    canvas.Font.Color = Qt::black;
    // Restores black, size 8, not bold. The font name stays Arial.
    canvas.Font.Size = 8;
    canvas.Font.Bold = false;
}

// The title is upper-cased. The frame starts SECTIONHEADERGAP below the bar and ends at Top +
// Height, so Height includes the bar.
void TReportPage::PrintSection(int Left, int Top, int Width, int Height, const QString& Text)
{
    TitleBar(TPageRect{Left, Top, Left + Width, Top + SECTIONHEADERHEIGHT}, Text.toUpper());
    Frame(TPageRect{Left, Top + SECTIONHEADERHEIGHT + SECTIONHEADERGAP, Left + Width, Top + Height});
}

// Columns are relative to X: the label at X + 10, the converted value and unit right-aligned to X
// + 380, and the bracketed hex from X + 390. The text sits 20 units below the row's top.
void TReportPage::PrintSetting(int X, int Y, const QString& Text, const QString& CalcValue,
                               const QString& Value, const QString& ValueUnit)
{
    TPageCanvas& canvas = Canvas();
    const int y = Y + 20;
    canvas.Font.Color = Qt::black;
    SetFont(QStringLiteral("Arial"), 8, false);
    PrintText(X + 10, y, Text, taLeftJustify);
    SetFont(QStringLiteral("Arial"), 8, true);
    // An empty unit still leaves a trailing space after the value.
    PrintText(X + 380, y, CalcValue + QLatin1Char(' ') + ValueUnit, taRightJustify);
    SetFont(QStringLiteral("Courier New"), 8, true);
    PrintText(X + 390, y, QStringLiteral("[0x") + Value + QLatin1Char(']'), taLeftJustify);
}

// Places text inside a rectangle using its measured width and height. Left and top alignment use
// the rectangle's edges as they are.
void TReportPage::PrintText(TPageCanvas& ACanvas, const TPageRect& ARect, const QString& Text,
                            TAlignment HAlign, TVAlign VAlign)
{
    const int width = ACanvas.TextWidth(Text);
    const int height = ACanvas.TextHeight(Text);
    int x = ARect.Left;
    // For centring, half the rectangle's width is rounded half to even before half the text width
    // is taken away. For example, a width of 1000 and text 300 wide puts x at Left + 350.
    if (HAlign == taRightJustify)
        x = ARect.Right - width;
    else if (HAlign == taCenter)
        x = ARect.Left + static_cast<int>(RoundHalfEven((ARect.Right - ARect.Left) / 2.0)) - width / 2;
    int y = ARect.Top;
    if (VAlign == VaBottom)
        y = ARect.Bottom - height;
    else if (VAlign == vaCenter)
        y = ARect.Top + static_cast<int>(RoundHalfEven((ARect.Bottom - ARect.Top) / 2.0)) - height / 2;
    ACanvas.TextOut(x, y, Text);
}

// x is the anchor point: the left edge, the right edge or the centre of the text, depending on
// HAlign.
void TReportPage::PrintText(int x, int y, const QString& Text, TAlignment HAlign)
{
    TPageCanvas& canvas = Canvas();
    if (HAlign == taRightJustify)
        x -= canvas.TextWidth(Text);
    else if (HAlign == taCenter)
        x -= canvas.TextWidth(Text) / 2;
    canvas.TextOut(x, y, Text);
}

// Draws a check box sized to the current font's "H" height, with the caption 10 units to its
// right. Unchecked boxes and their captions are silver.
void TReportPage::TextOutCheck(TPageCanvas& ACanvas, int X, int Y, const QString& Text, bool Checked)
{
    const int h = ACanvas.TextHeight(QStringLiteral("H"));
    const QColor color = Checked ? QColor(Qt::black) : UncheckedColor;
    ACanvas.Pen = TPagePen{color, 1, true};
    ACanvas.Brush.Solid = false;
    // When checked, a black square inset by 5 units on each side fills the box. The brush is left
    // solid black afterwards.
    ACanvas.Rectangle(X, Y, X + h, Y + h);
    if (Checked) {
        ACanvas.Brush = TPageBrush{Qt::black, true};
        ACanvas.Rectangle(X + 5, Y + 5, X + h - 5, Y + h - 5);
    }
    ACanvas.Font.Color = color;
    ACanvas.TextOut(X + h + 10, Y, Text);
    ACanvas.Pen.Visible = false;
    ACanvas.Font.Color = Qt::black;
}
