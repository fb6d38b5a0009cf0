// What the report tests share: a page rendered to the recording canvas and the grey value fields on it;
// with PdfWords.h, the words of a PDF read back.
#pragma once

#include "PdfWords.h"
#include "reports/RecordingCanvas.h"
#include "reports/ReportPage.h"

#include <QColor>

namespace ReportTestKit {

inline const QColor ValueGrey(238, 238, 238);

struct TRendered
{
    TReportPage Page;
    TRecordingCanvas Canvas;
};

// Whether `rect` is drawn, and when `grey` is set, as a grey field without outline.
inline bool HasRect(const TRecordingCanvas& canvas, const TPageRect& rect, bool grey)
{
    for (const TDrawOp& op : canvas.Ops()) {
        if (op.Kind == TDrawOp::opRectangle && op.Rect == rect &&
            (!grey || (!op.Pen.Visible && op.Brush.Solid && op.Brush.Color == ValueGrey)))
            return true;
    }
    return false;
}

} // namespace ReportTestKit
