// Item delegate that paints a cell's inline markup (Markup.h) as rich text: bold runs, coloured runs and
// line breaks, top-left aligned and clipped to the cell. Stand-in for the TMS grid's HTML cells.
#pragma once

#include <QStyledItemDelegate>

class QTextDocument;

class TRichTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // `markupRole` is the model role that holds the markup text.
    explicit TRichTextDelegate(int markupRole = Qt::DisplayRole, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The document a cell is drawn from; exposed so that what a cell shows can be checked.
    static void FillDocument(QTextDocument& document, const QString& markup, const QFont& font);

private:
    int FMarkupRole;
};
