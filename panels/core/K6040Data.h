// The detector's records: the parameters collected for the printed protocol and the two spectrum scans.
// The detector panel fills them; the report prints them without talking to the instrument.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Display texts as the panel shows them, and beside each the register's own digits as they were read
// (4 for a 16-bit register, 8 for a 32-bit one, most significant first). The printed protocol shows the
// register digits in its raw fields; the hours of the lamp runtime are rounded to 0.1 h and could not
// give them back.
struct TK6040_Params
{
    QString u16_DAC_Offset_Zero_1; // decimal
    QString u16_DAC_Offset_Zero_2;
    QString u16_DAC_Offset_Span_1;
    QString u16_DAC_Offset_Span_2;
    QString u16_Integration_Time; // ms with one decimal: "12.5"
    QString u16_FilterWL;         // nm, decimal
    QString u32_Runtime_D2;       // hours with one decimal, no unit
    QString u32_Ignitions_D2;     // decimal
    QString u32_Energy_D2;        // percent, decimal

    struct TRaw
    {
        QString u16_DAC_Offset_Zero_1;
        QString u16_DAC_Offset_Zero_2;
        QString u16_DAC_Offset_Span_1;
        QString u16_DAC_Offset_Span_2;
        QString u16_Integration_Time;
        QString u16_FilterWL;
        QString u32_Runtime_D2;
        QString u32_Ignitions_D2;
        QString u32_Energy_D2;
        bool operator==(const TRaw&) const = default;
    } Raw;

    bool operator==(const TK6040_Params&) const = default;
};

// Each collected parameter by its register: where its shown text and its digits go.
struct TK6040ParamField
{
    const char* Field;
    QString TK6040_Params::*Shown;
    QString TK6040_Params::TRaw::*Raw;
};
inline constexpr TK6040ParamField K6040ParamFields[] = {
    {"u16_DAC_Offset_Zero_1", &TK6040_Params::u16_DAC_Offset_Zero_1,
     &TK6040_Params::TRaw::u16_DAC_Offset_Zero_1},
    {"u16_DAC_Offset_Zero_2", &TK6040_Params::u16_DAC_Offset_Zero_2,
     &TK6040_Params::TRaw::u16_DAC_Offset_Zero_2},
    {"u16_DAC_Offset_Span_1", &TK6040_Params::u16_DAC_Offset_Span_1,
     &TK6040_Params::TRaw::u16_DAC_Offset_Span_1},
    {"u16_DAC_Offset_Span_2", &TK6040_Params::u16_DAC_Offset_Span_2,
     &TK6040_Params::TRaw::u16_DAC_Offset_Span_2},
    {"u16_FilterWL", &TK6040_Params::u16_FilterWL, &TK6040_Params::TRaw::u16_FilterWL},
    {"u32_Runtime_D2", &TK6040_Params::u32_Runtime_D2, &TK6040_Params::TRaw::u32_Runtime_D2},
    {"u32_Ignitions_D2", &TK6040_Params::u32_Ignitions_D2, &TK6040_Params::TRaw::u32_Ignitions_D2},
    {"u32_Energy_D2", &TK6040_Params::u32_Energy_D2, &TK6040_Params::TRaw::u32_Energy_D2},
    {"u16_Integration_Time", &TK6040_Params::u16_Integration_Time,
     &TK6040_Params::TRaw::u16_Integration_Time},
};

// The part of the scan chart that is on view: what the printed protocol shows of it.
struct TScanView
{
    double XMin = 150;
    double XMax = 800;
    double YMin = 0;
    double YMax = 1;
    bool operator==(const TScanView&) const = default;
};

struct TK6040_Scan
{
    // One text per point, exactly 8 upper-case hex digits (a 32-bit value, most significant digit first),
    // or empty for a point of a block that was not answered. 612 after a complete scan.
    QStringList RefData;
    QStringList SignalData;
    // The chart's view when the protocol was opened; nothing: the whole scan range with the signal axis
    // fitted to the data.
    std::optional<TScanView> View;

    bool operator==(const TK6040_Scan&) const = default;
};

extern TK6040_Params K6040_Params_Data;
extern TK6040_Scan K6040_Scan_Data;
