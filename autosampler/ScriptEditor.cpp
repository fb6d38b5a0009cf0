/*
 * A plain-text script editor with a line-number gutter and handling for dropped local files. The
 * gutter is a child widget in the left viewport margin. The editor paints it using its own block
 * geometry, resizeEvent places it, and updateRequest scrolls or repaints it to follow the text.
 * SetActiveLine marks one line with a full-width background, moves the cursor there and bolds its
 * number in the gutter. A dropped local file is emitted as FileDropped instead of being inserted.
 */
#include "autosampler/ScriptEditor.h"

#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QUrl>

namespace {

// A painting surface only: it asks the editor for its width and for every repaint, because only
// the editor knows the block positions.
class TGutter : public QWidget
{
public:
    explicit TGutter(TScriptEditor* editor) : QWidget(editor), FEditor(editor) {}
    QSize sizeHint() const override { return {FEditor->GutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { FEditor->PaintGutter(event); }

private:
    TScriptEditor* FEditor;
};

// Gives the first local-file URL of a drag. An empty result sends the drag back to normal text
// handling.
QString DroppedFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

} // namespace

TScriptEditor::TScriptEditor(QWidget* parent) : QPlainTextEdit(parent), FGutter(new TGutter(this))
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setAcceptDrops(true);
    connect(this, &QPlainTextEdit::updateRequest, this, &TScriptEditor::UpdateGutter);
    setViewportMargins(GutterWidth(), 0, 0, 0);
}

int TScriptEditor::GutterWidth() const
{
    // Room for four '9' digits plus 8 pixels. For example, with a 7-pixel '9' the gutter is 8 + 28
    // = 36 pixels wide.
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * 4;
}

void TScriptEditor::SetActiveLine(int index)
{
    FActiveLine = index;
    QList<QTextEdit::ExtraSelection> selections;
    const QTextBlock block = document()->findBlockByNumber(index);
    // A negative index or a line past the end adds no selection, so setExtraSelections below
    // clears any old marker.
    if (index >= 0 && block.isValid()) {
        QTextEdit::ExtraSelection selection;
        selection.format.setBackground(palette().color(QPalette::Highlight).lighter(160));
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selection.cursor = QTextCursor(block);
        selections << selection;
        // Moves the caret to the marked line and scrolls it into view.
        setTextCursor(QTextCursor(block));
        ensureCursorVisible();
    }
    setExtraSelections(selections);
    // Repaints the gutter so the bold number follows the marker.
    FGutter->update();
}

void TScriptEditor::PaintGutter(QPaintEvent* event)
{
    QPainter painter(FGutter);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    QTextBlock block = firstVisibleBlock();
    // The block's top, shifted by the scroll offset, gives its y in viewport coordinates. The
    // gutter spans the same height, so that y is used as it is.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    // Walks blocks down from the first visible one and stops once past the exposed area.
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        // Skips hidden blocks and those that end above the area being repainted.
        if (block.isVisible() && top + height >= event->rect().top()) {
            QFont font = painter.font();
            font.setBold(block.blockNumber() == FActiveLine);
            painter.setFont(font);
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(0, top, FGutter->width() - 4, height, Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(block.blockNumber() + 1));
        }
        top += height;
        block = block.next();
    }
}

void TScriptEditor::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    // Keeps the gutter over the left margin reserved in the constructor and as tall as the content
    // area.
    FGutter->setGeometry(area.left(), area.top(), GutterWidth(), area.height());
}

void TScriptEditor::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QPlainTextEdit::dragEnterEvent(event);
}

void TScriptEditor::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QPlainTextEdit::dragMoveEvent(event);
}

void TScriptEditor::dropEvent(QDropEvent* event)
{
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    // The drop is accepted so the text stays untouched; the page decides what to do with the path.
    event->acceptProposedAction();
    Q_EMIT FileDropped(path);
}

void TScriptEditor::UpdateGutter(const QRect& rect, int dy)
{
    // A scroll moves the gutter by the same amount; any other update repaints just the matching
    // strip.
    if (dy != 0)
        FGutter->scroll(0, dy);
    else
        FGutter->update(0, rect.y(), FGutter->width(), rect.height());
}
