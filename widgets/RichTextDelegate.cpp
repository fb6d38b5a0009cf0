/*
 * Paints log cells made of styled runs. Place walks a TComLogText and splits it at LineBreak runs
 * and embedded CR/LF. It gives each piece an origin in the text area and measures the total size.
 * paint and sizeHint share it, so drawing and size hint agree. TRunCache keeps, per font, prepared
 * QStaticText and widths keyed by text and boldness. The delegate holds one cache and rebuilds it
 * when the option's font changes, while PlaceRuns uses a throwaway cache.
 */
#include "widgets/RichTextDelegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

// CRLF is folded first so it counts as one break, then any lone CR; "a\r\nb\rc" gives a, b, c. A
// trailing newline leaves an empty last piece, which still starts a new line in Place.
QStringList Lines(const QString& text)
{
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return {text};
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines.split(QLatin1Char('\n'));
}

struct TRunKey
{
    QString Text;
    bool Bold;

    friend bool operator==(const TRunKey&, const TRunKey&) = default;
};

size_t qHash(const TRunKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.Text, key.Bold);
}

} // namespace

// The laid-out runs of one font. A log repeats the same few texts (register names, command names, the
// frames of a poll), so a thousand entries hold everything a screen shows and more.
class TRichTextDelegate::TRunCache
{
public:
    struct TRun
    {
        QStaticText Text;
        qreal Width;
    };

    // The bold metrics are built from BoldOf(font) because Bold only becomes bold in the body.
    // QCache inserts here use the default cost of 1, so up to 1000 runs are kept and the least
    // recently used are dropped.
    explicit TRunCache(const QFont& font)
        : Plain(font), Bold(font), FPlainMetrics(font), FBoldMetrics(BoldOf(font))
    {
        Bold.setBold(true);
        FRuns.setMaxCost(1000);
    }

    const QFont Plain;
    QFont Bold;

    qreal LineSpacing() const { return FPlainMetrics.lineSpacing(); }

    // The returned reference must be used before the next Run call, since an insert may evict and
    // delete a cached run.
    const TRun& Run(const QString& text, bool bold)
    {
        const TRunKey key{text, bold};
        if (TRun* known = FRuns.object(key))
            return *known;
        auto* run =
            new TRun{QStaticText(text), (bold ? FBoldMetrics : FPlainMetrics).horizontalAdvance(text)};
        run->Text.setTextFormat(Qt::PlainText);
        run->Text.prepare(QTransform(), bold ? Bold : Plain);
        FRuns.insert(key, run);
        return *run;
    }

    // x grows by each piece's width and y by the plain line spacing at each break, even on bold
    // lines. lines starts at 1, so an empty text still has one line's height. For example, "AB", a
    // LineBreak and "C" place AB at (0,0) and C at (0,LS), with size (max of both widths, 2*LS).
    QList<TPlacedRun> Place(const TComLogText& text, QSizeF* size)
    {
        QList<TPlacedRun> placed;
        qreal x = 0;
        qreal y = 0;
        qreal widest = 0;
        int lines = 1;
        auto newLine = [&] {
            x = 0;
            y += LineSpacing();
            ++lines;
        };
        for (const TComLogRun& run : text) {
            if (run.Style == TComLogStyle::LineBreak) {
                newLine();
                continue;
            }
            const QStringList parts = Lines(run.Text);
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (i > 0)
                    newLine();
                // An empty piece places nothing, but the breaks around it have already moved y.
                if (parts[i].isEmpty())
                    continue;
                placed.append({QPointF(x, y), parts[i], run.Style});
                // Measuring through Run also fills the cache, so after sizeHint a paint finds the
                // runs already prepared.
                x += Run(parts[i], run.Style == TComLogStyle::Bold).Width;
                widest = qMax(widest, x);
            }
        }
        if (size)
            *size = QSizeF(widest, lines * LineSpacing());
        return placed;
    }

private:
    static QFont BoldOf(QFont font)
    {
        font.setBold(true);
        return font;
    }

    QFontMetricsF FPlainMetrics;
    QFontMetricsF FBoldMetrics;
    QCache<TRunKey, TRun> FRuns;
};

TRichTextDelegate::TRichTextDelegate(int textRole, QObject* parent)
    : QStyledItemDelegate(parent), FTextRole(textRole)
{
}

TRichTextDelegate::~TRichTextDelegate() = default;

// Only Blue and Red have fixed colours. The invalid colour returned for other styles makes paint
// fall back to the palette's text colour.
QColor TRichTextDelegate::RunColor(TComLogStyle style)
{
    switch (style) {
    case TComLogStyle::Blue:
        return QColor(0, 0, 255);
    case TComLogStyle::Red:
        return QColor(255, 0, 0);
    case TComLogStyle::Plain:
    case TComLogStyle::Bold:
    case TComLogStyle::LineBreak:
        break;
    }
    return {};
}

QList<TRichTextDelegate::TPlacedRun> TRichTextDelegate::PlaceRuns(const TComLogText& text, const QFont& font,
                                                                  QSizeF* size)
{
    TRunCache cache(font);
    return cache.Place(text, size);
}

TRichTextDelegate::TRunCache& TRichTextDelegate::CacheFor(const QFont& font) const
{
    // Any font change, compared with QFont equality, drops every cached run.
    if (!FCache || FCache->Plain != font)
        FCache = std::make_unique<TRunCache>(font);
    return *FCache;
}

void TRichTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    // The background and the focus frame as the style draws them for any item; the text is ours. The
    // option is not filled from the model: the log's cells have no colours, icons or check boxes.
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Only the base QStyleOption part is copied into the focus option.
        focus.QStyleOption::operator=(option);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }

    const TComLogText text = index.data(FTextRole).value<TComLogText>();
    if (text.isEmpty())
        return;
    const QRect textRect = option.rect.adjusted(CellMargin, CellMargin, -CellMargin, -CellMargin);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor textColor = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    TRunCache& cache = CacheFor(option.font);
    painter->save();
    painter->setClipRect(textRect);
    painter->setFont(cache.Plain);
    bool boldFont = false;
    for (const TPlacedRun& run : cache.Place(text, nullptr)) {
        // Runs that start right of or below the text area are skipped. Runs only partly inside are
        // cut by the clip rectangle.
        if (run.Origin.x() > textRect.width() || run.Origin.y() > textRect.height())
            continue;
        const bool bold = run.Style == TComLogStyle::Bold;
        // The painter's font is switched only when boldness differs from the previous run.
        if (bold != boldFont) {
            painter->setFont(bold ? cache.Bold : cache.Plain);
            boldFont = bold;
        }
        const QColor color = RunColor(run.Style);
        painter->setPen(color.isValid() ? color : textColor);
        painter->drawStaticText(textRect.topLeft() + run.Origin, cache.Run(run.Text, bold).Text);
    }
    painter->restore();
}

QSize TRichTextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSizeF size;
    CacheFor(option.font).Place(index.data(FTextRole).value<TComLogText>(), &size);
    // The size is rounded up before the margins are added: 37.2 by 15 becomes 38 by 15, then 42 by
    // 19.
    return QSize(qCeil(size.width()), qCeil(size.height())) + QSize(2 * CellMargin, 2 * CellMargin);
}
