// The autosampler's sections of the test protocol: the system settings beside the instrument information,
// and below them eight sections with the motor parameters, the port positions and the rack geometry. All
// of it comes from the raw register texts of the controller's last read.
#include "reports/ReportPage.h"

#include "autosampler/core/AutosamplerUnits.h"
#include "util/NumberFormat.h"
#include "util/StrUtils.h"

#include <array>

namespace {

// Motor steps per mm of a needle and of the X and Y axes.
constexpr double NeedleStepsPerMm = 4027.7;
// For example, a register value of 915 steps is 10 mm on the X or Y axis.
constexpr double XYStepsPerMm = 91.5;

// Converts to double so the divisions below keep their fractions. For example, 0x65 / 10 gives
// 10.1, not 10.
double ValueOf(const QString& text)
{
    return double(Hex2Dec(text));
}

// The rows' short form of FormatFixed, with the last argument fixed at 1.
QString Fixed(double value, int precision)
{
    return FormatFixed(value, precision, 1);
}

// What the settings page shows for the drive: item "Big Drive" for 1, "Small Drive" for 2, no item for any
// other value. Before the first read the page shows its first item.
QString SyringeTypeShown(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Big Drive");
    switch (Hex2Dec(text)) {
    case 1:
        return QStringLiteral("Big Drive");
    case 2:
        return QStringLiteral("Small Drive");
    // An empty result leaves the value cell blank, because PrintK7290Settings skips printing an
    // empty shown text.
    default:
        return {};
    }
}

// One line of the system-settings block. The label, the member of the system-settings record
// holding the register text, and how that text is shown in the value cell.
struct TSystemRow
{
    const char* Label;
    QString TK7180_Data_SystemSettings::*Field;
    QString (*Shown)(const QString& text);
};

// Array order is print order, one row per 50 units from page.Top + 260. With ten rows, the last
// one starts at +710 and its cell ends at +745, inside the frame that closes at +770.
const TSystemRow SystemRows[] = {
    {"Vial-Sensor Depth:", &TK7180_Data_SystemSettings::u32_VialSensorDepth,
     [](const QString& t) {
         // The depth register counts needle steps. For example, 40277 steps divided by 4027.7
         // gives 10 mm.
         return FormatFixed(ValueOf(t) / NeedleStepsPerMm, 6, 1) + QStringLiteral(" mm");
     }},
    {"Air Segment:", &TK7180_Data_SystemSettings::u16_AirSegment,
     [](const QString& t) { return Fixed(ValueOf(t) / 10, 4) + QStringLiteral(" µl"); }},
    {"Liquid Wait-Time:", &TK7180_Data_SystemSettings::u16_Liquid_WaitTime,
     [](const QString& t) { return Fixed(ValueOf(t), 4) + QStringLiteral(" sec."); }},
    {"Transfer Segment:", &TK7180_Data_SystemSettings::u16_TransferSegment,
     [](const QString& t) { return Fixed(ValueOf(t) / 10, 4) + QStringLiteral(" µl"); }},
    {"Extra Volume:", &TK7180_Data_SystemSettings::u16_ExtraVolume,
     [](const QString& t) { return Fixed(ValueOf(t) / 10, 4) + QStringLiteral(" µl"); }},
    {"Impulse Length:", &TK7180_Data_SystemSettings::u16_ImpulseLength,
     [](const QString& t) { return Fixed(ValueOf(t) / 10, 4) + QStringLiteral(" sec."); }},
    {"Sample Loop:", &TK7180_Data_SystemSettings::u16_SampleLoop,
     [](const QString& t) { return Fixed(ValueOf(t), 4) + QStringLiteral(" µl"); }},
    {"Vial Sensor:", &TK7180_Data_SystemSettings::u16_VialSensor,
     [](const QString& t) {
         // Any non-zero register value counts as enabled.
         return Hex2Dec(t) != 0 ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
     }},
    {"Syringe Type:", &TK7180_Data_SystemSettings::u16_SyringeType, SyringeTypeShown},
    {"Avail. Rack-#:", &TK7180_Data_SystemSettings::u16_AvailRackNum,
     [](const QString& t) { return QString::number(Hex2Dec(t)) + QStringLiteral(" x"); }},
};

// One row of a section: what PrintSetting gets.
struct TSettingText
{
    // The converted value, printed right-aligned and followed by ValueUnit.
    QString CalcValue;
    // Register digits, printed in brackets after "0x".
    QString Value;
    QString ValueUnit;
};

// Shows the register number unscaled, with the scale factor carried in the unit text. The hex
// column is rebuilt with Dec2Hex at width 2, not taken from the stored text.
TSettingText Acceleration(const QString& text)
{
    const int v = Hex2Dec(text);
    return {QString::number(v), Dec2Hex(v, 2), QStringLiteral("x1048 st/s²")};
}

// Scales by AutosamplerUnits::SpeedPerRegister and rounds half to even, so the shown step rate is
// a whole number.
TSettingText Speed(const QString& text)
{
    const int v = Hex2Dec(text);
    return {QString::number(RoundHalfEven(v * AutosamplerUnits::SpeedPerRegister)), Dec2Hex(v, 4),
            QStringLiteral("step/s")};
}

// Has no unit. PrintSetting still appends a space after the mode text.
TSettingText StepMode(const QString& text)
{
    return {Hex2StepMode(text), Dec2Hex(Hex2Dec(text), 2), QString()};
}

// For example, 40277 steps gives 10 mm, shown with 4 decimals. The hex column is rebuilt at width
// 6.
TSettingText NeedleDepth(const QString& text)
{
    const int v = Hex2Dec(text);
    return {Fixed(v / NeedleStepsPerMm, 4), Dec2Hex(v, 6), QStringLiteral("mm")};
}

// For example, 915 steps gives 10 mm, shown with 4 decimals. The hex column is rebuilt at width 4.
TSettingText XYPosition(const QString& text)
{
    const int v = Hex2Dec(text);
    return {Fixed(v / XYStepsPerMm, 4), Dec2Hex(v, 4), QStringLiteral("mm")};
}

TSettingText Count(const QString& text)
{
    const int v = Hex2Dec(text);
    return {QString::number(v), Dec2Hex(v, 4), QString()};
}

// A row still in register form. Convert runs only when the section is printed.
struct TRow
{
    const char* Label;
    QString Text; // the register text
    TSettingText (*Convert)(const QString& text);
};

// Left is one of the column positions set by PrintHeader. Height is the whole section, title bar
// included, as PrintSection expects.
struct TSection
{
    const char* Title;
    int Left;
    // Passed through FromPaperTop before use.
    int Top; // from the paper's top edge on the default page
    int Height;
    QList<TRow> Rows;
};

} // namespace

// Fills the block right of the instrument information. It starts at page.Left + 850 and shares
// that block's title-bar top of page.Top + 180.
void TReportPage::PrintK7290Settings()
{
    TPageCanvas& canvas = Canvas();
    const TPageRect& page = FPageBoundsAfterMargin;
    const TK7180_Data_SystemSettings& record = ReportData.K7290.SystemSettings;
    const int xs = page.Left + 850;

    TitleBar(TPageRect{xs, page.Top + 180, page.Right, page.Top + 230}, QStringLiteral("SYSTEM SETTINGS"));
    Frame(TPageRect{xs, page.Top + 240, page.Right, page.Top + 770});

    int y = page.Top + 260;
    const int x = xs + 300;
    for (const TSystemRow& row : SystemRows) {
        const QString& text = record.*row.Field;
        canvas.Font.Color = Qt::black;
        SetFont(QStringLiteral("Arial"), 8, false);
        canvas.TextOut(xs + 20, y, QLatin1String(row.Label));
        // Two grey cells per row: the shown value from x - 5, and the raw text from x + 245.
        ValueField(x - 5, y, x + 200, y + 35);
        ValueField(x + 245, y, x + 480, y + 35);
        SetFont(QStringLiteral("Arial"), 8, true);
        // Skips drawing when Shown returns nothing, which happens, for example, for a drive value
        // other than 1 or 2.
        if (const QString shown = row.Shown(text); !shown.isEmpty())
            canvas.TextOut(x, y, shown);
        SetFont(QStringLiteral("Courier New"), 8, false);
        // The stored text is printed as it stands, for example "0x0001". A register never read
        // prints just "0x".
        canvas.TextOut(x + 250, y, QStringLiteral("0x") + text);
        y += 50;
    }
    SetFont(QStringLiteral("Arial"), 8, false);
}

// Builds the eight autosampler sections in the three-column grid from PrintHeader, then prints
// each row 50 units below the one before.
void TReportPage::PrintK7290MotorSettings()
{
    const TK7290ReportRecords& r = ReportData.K7290;
    const TK7180_Data_MotorSettings& m = r.MotorSettings;

    // The seven texts must come in label order: X, Y, syringe, A-needle, I-needle, S-valve,
    // I-valve. Each caller below passes the registers in that order.
    auto motorRows = [](std::array<QString, 7> texts, TSettingText (*convert)(const QString&)) {
        static constexpr const char* labels[] = {
            "X-Axis:", "Y-Axis:", "Syringe:", "A-Needle:", "I-Needle:", "S-Valve:", "I-Valve:"};
        QList<TRow> rows;
        for (std::size_t i = 0; i < texts.size(); ++i)
            rows.append({labels[i], texts[i], convert});
        return rows;
    };
    // Depths use the needle scale and positions use the X/Y scale.
    auto portRows = [](const QString& depthNI, const QString& depthNA, const QString& x, const QString& y) {
        return QList<TRow>{{"I-Needle::", depthNI, NeedleDepth},
                           {"A-Needle::", depthNA, NeedleDepth},
                           {"X-Axis:", x, XYPosition},
                           {"Y-Axis:", y, XYPosition}};
    };
    auto rackRows = [](const TK7180_Data_Rack& rack) {
        return QList<TRow>{{"I-Needle::", rack.u32_Depth_NI, NeedleDepth},
                           {"A-Needle::", rack.u32_Depth_NA, NeedleDepth},
                           {"Start-X:", rack.u16_Start_X, XYPosition},
                           {"Start-Y:", rack.u16_Start_Y, XYPosition},
                           {"End-X:", rack.u16_End_X, XYPosition},
                           {"End-Y:", rack.u16_End_Y, XYPosition},
                           {"Num-X:", rack.u16_NumX, Count},
                           {"Num-Y:", rack.u16_NumY, Count}};
    };

    // Three bands start at 1050, 1500 and 1800. Each height fits its row count: 7 rows in 420, 4
    // in 280, 8 in 480. Each band ends before the next begins (1470 < 1500, 1780 < 1800).
    const TSection sections[] = {
        {"Motor Acceleration", FLeftColumn, 1050, 420,
         motorRows({m.u16_Acc_Motor_X, m.u16_Acc_Motor_Y, m.u16_Acc_Motor_S, m.u16_Acc_Motor_NA,
                    m.u16_Acc_Motor_NI, m.u16_Acc_Motor_VS, m.u16_Acc_Motor_VI},
                   Acceleration)},
        {"Motor Speed", FSecond3Column, 1050, 420,
         motorRows({m.u16_Speed_Motor_X, m.u16_Speed_Motor_Y, m.u16_Speed_Motor_S, m.u16_Speed_Motor_NA,
                    m.u16_Speed_Motor_NI, m.u16_Speed_Motor_VS, m.u16_Speed_Motor_VI},
                   Speed)},
        {"Motor Step-Mode", FThird3Column, 1050, 420,
         motorRows({m.u16_StepMode_Motor_X, m.u16_StepMode_Motor_Y, m.u16_StepMode_Motor_S,
                    m.u16_StepMode_Motor_NA, m.u16_StepMode_Motor_NI, m.u16_StepMode_Motor_VS,
                    m.u16_StepMode_Motor_VI},
                   StepMode)},
        {"Injection Port", FLeftColumn, 1500, 280,
         portRows(r.PosIPort.u32_IPort_Depth_NI, r.PosIPort.u32_IPort_Depth_NA, r.PosIPort.u16_IPort_PosX,
                  r.PosIPort.u16_IPort_PosY)},
        {"Wash Port", FSecond3Column, 1500, 280,
         portRows(r.PosWPort.u32_WPort_Depth_NI, r.PosWPort.u32_WPort_Depth_NA, r.PosWPort.u16_WPort_PosX,
                  r.PosWPort.u16_WPort_PosY)},
        {"Needle Service", FThird3Column, 1500, 280,
         portRows(r.VarPos.u32_IPort_Depth_NI, r.VarPos.u32_IPort_Depth_NA, r.VarPos.u16_IPort_PosX,
                  r.VarPos.u16_IPort_PosY)},
        {"Vial Rack-1", FLeftColumn, 1800, 480, rackRows(r.Rack1)},
        {"Vial Rack-2", FSecond3Column, 1800, 480, rackRows(r.Rack2)},
    };

    for (const TSection& section : sections) {
        // Below the blocks that follow the top margin, so the sections follow it too.
        const int top = FromPaperTop(section.Top);
        PrintSection(section.Left, top, FColumnThirdWidth, section.Height, QLatin1String(section.Title));
        int y = top + 50;
        for (const TRow& row : section.Rows) {
            // Conversion happens here, so an empty or odd register text reaches the Convert
            // function as stored.
            const TSettingText setting = row.Convert(row.Text);
            PrintSetting(section.Left, y, QLatin1String(row.Label), setting.CalcValue, setting.Value,
                         setting.ValueUnit);
            y += 50;
        }
    }
    SetFont(QStringLiteral("Arial"), 8, false);
}
