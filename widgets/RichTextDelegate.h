// Item delegate that draws a log cell's runs (ComLogText.h) straight with the painter: plain, bold, blue
// and red runs and line breaks, top-left aligned and clipped to the cell. Nothing is parsed as rich text
// when a cell is painted, and each distinct run is laid out once: its glyphs and its width are kept
// (QStaticText) for the next paint, so a repaint costs the same however many rows the log holds.
// Stand-in for the TMS grid's HTML cells.
#pragma once

#include "comm/ComLogText.h"

#include <QCache>
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <memory>

class TRichTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // One run where it is drawn: `Origin` is the top-left corner of its line, relative to the cell's text
    // area; a run that spans a line break comes as one piece per line.
    struct TPlacedRun
    {
        QPointF Origin;
        QString Text;
        TComLogStyle Style = TComLogStyle::Plain;
    };

    static constexpr int CellMargin = 2;

    // `textRole` is the model role that holds the cell's TComLogText.
    explicit TRichTextDelegate(int textRole, QObject* parent = nullptr);
    ~TRichTextDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the runs of `text` go with `font`; the size they take is given in `size` if asked for.
    static QList<TPlacedRun> PlaceRuns(const TComLogText& text, const QFont& font, QSizeF* size = nullptr);
    // The colour of a coloured run (clBlue, clRed); invalid for runs in the text colour.
    static QColor RunColor(TComLogStyle style);

private:
    class TRunCache;
    TRunCache& CacheFor(const QFont& font) const;

    int FTextRole;
    mutable std::unique_ptr<TRunCache> FCache;
};
