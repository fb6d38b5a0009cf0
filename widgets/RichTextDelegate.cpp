#include "widgets/RichTextDelegate.h"

#include "widgets/Markup.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

namespace {
constexpr int CellMargin = 2;
}

TRichTextDelegate::TRichTextDelegate(int markupRole, QObject* parent)
    : QStyledItemDelegate(parent), FMarkupRole(markupRole)
{
}

void TRichTextDelegate::FillDocument(QTextDocument& document, const QString& markup, const QFont& font)
{
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setHtml(MarkupToHtml(markup));
}

void TRichTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString markup = index.data(FMarkupRole).toString();
    opt.text.clear();
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    if (markup.isEmpty())
        return;
    QTextDocument document;
    FillDocument(document, markup, opt.font);
    const QRect textRect = opt.rect.adjusted(CellMargin, CellMargin, -CellMargin, -CellMargin);
    QAbstractTextDocumentLayout::PaintContext context;
    const bool selected = opt.state & QStyle::State_Selected;
    context.palette = opt.palette;
    context.palette.setColor(QPalette::Text,
                             opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    context.clip = QRectF(0, 0, textRect.width(), textRect.height());
    painter->save();
    painter->translate(textRect.topLeft());
    painter->setClipRect(context.clip);
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize TRichTextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QTextDocument document;
    FillDocument(document, index.data(FMarkupRole).toString(), option.font);
    return document.size().toSize() + QSize(2 * CellMargin, 2 * CellMargin);
}
