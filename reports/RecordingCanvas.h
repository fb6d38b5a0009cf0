// A page canvas that keeps what was drawn, operation by operation, with the pen, brush and font in force.
#pragma once

#include "reports/PageCanvas.h"

#include <QList>

struct TDrawOp
{
    enum TKind
    {
        opRectangle,
        opText,
        opLine,
        opPicture,
        opRotatedText
    };
    TKind Kind = opRectangle;
    // Rectangle and picture: the rectangle. Line: from (Left, Top) to (Right, Bottom).
    // Text: the text's box, top-left at the drawing point, TextWidth wide and TextHeight high.
    // Rotated text: the centre in (Left, Top), unrotated size in Width() and Height().
    TPageRect Rect;
    QString Text;
    double Angle = 0;
    TPageFont Font;
    TPagePen Pen;
    TPageBrush Brush;
};

class TRecordingCanvas : public TPageCanvas
{
public:
    const QList<TDrawOp>& Ops() const { return FOps; }
    void Clear() { FOps.clear(); }

    // The text operations whose text is exactly `text`, in drawing order.
    QList<TDrawOp> TextOps(const QString& text) const;

protected:
    void DrawRectangle(const TPageRect& rect) override;
    void DrawText(int x, int y, const QString& text) override;
    void DrawLine(QPoint from, QPoint to) override;
    void DrawPicture(const TPageRect& rect, const QImage& picture) override;
    void DrawRotatedText(int x, int y, double degrees, const QString& text) override;

private:
    TDrawOp Op(TDrawOp::TKind kind, const TPageRect& rect, const QString& text = QString()) const;

    QList<TDrawOp> FOps;
};
