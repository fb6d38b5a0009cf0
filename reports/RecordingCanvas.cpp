/*
 * Records each drawing call as a TDrawOp in FOps instead of painting it, so that the drawn page
 * can be searched afterwards. TextOps finds text by its exact content, and Op is the one place
 * that copies the canvas's Font, Pen and Brush in force at the call into the operation.
 */
#include "reports/RecordingCanvas.h"

QList<TDrawOp> TRecordingCanvas::TextOps(const QString& text) const
{
    QList<TDrawOp> found;
    for (const TDrawOp& op : FOps) {
        // Rotated text counts as text here, so the search finds a label whichever way it was
        // drawn.
        if ((op.Kind == TDrawOp::opText || op.Kind == TDrawOp::opRotatedText) && op.Text == text)
            found.append(op);
    }
    return found;
}

// Font, Pen and Brush are taken at the moment of the call, so a later change of the canvas does
// not alter operations already recorded.
TDrawOp TRecordingCanvas::Op(TDrawOp::TKind kind, const TPageRect& rect, const QString& text) const
{
    TDrawOp op;
    op.Kind = kind;
    op.Rect = rect;
    op.Text = text;
    op.Font = Font;
    op.Pen = Pen;
    op.Brush = Brush;
    return op;
}

void TRecordingCanvas::DrawRectangle(const TPageRect& rect)
{
    FOps.append(Op(TDrawOp::opRectangle, rect));
}

void TRecordingCanvas::DrawText(int x, int y, const QString& text)
{
    FOps.append(Op(TDrawOp::opText, TPageRect{x, y, x + TextWidth(text), y + TextHeight(text)}, text));
}

void TRecordingCanvas::DrawLine(QPoint from, QPoint to)
{
    FOps.append(Op(TDrawOp::opLine, TPageRect{from.x(), from.y(), to.x(), to.y()}));
}

void TRecordingCanvas::DrawPicture(const TPageRect& rect, const QImage& /*picture*/)
{
    // Only the target rectangle is kept; the image itself is not stored.
    FOps.append(Op(TDrawOp::opPicture, rect));
}

void TRecordingCanvas::DrawRotatedText(int x, int y, double degrees, const QString& text)
{
    TDrawOp op = Op(TDrawOp::opRotatedText, TPageRect{x, y, x + TextWidth(text), y + TextHeight(text)}, text);
    op.Angle = degrees;
    FOps.append(op);
}
