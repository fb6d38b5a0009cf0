/*
 * Builds a fixed-height strip, filled in the palette's highlight colours, that holds a rich-text
 * label and an auto-raised close button. A click on the button is re-emitted as CloseClicked.
 * SetCaption keeps the markup, shows it converted to HTML and sets the strip's accessible name
 * from its plain text.
 */
#include "widgets/TitleStrip.h"

#include "widgets/Markup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

TTitleStrip::TTitleStrip(const QString& caption, QWidget* parent)
    : QFrame(parent), FLabel(new QLabel(this)), FClose(new QToolButton(this))
{
    setFixedHeight(Height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    // Without autoFill the Window colour set below would not be painted behind the strip.
    setAutoFillBackground(true);
    QPalette strip = palette();
    strip.setColor(QPalette::Window, strip.color(QPalette::Highlight));
    strip.setColor(QPalette::WindowText, strip.color(QPalette::HighlightedText));
    setPalette(strip);

    FLabel->setTextFormat(Qt::RichText);
    FClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    FClose->setAutoRaise(true);
    FClose->setAccessibleName(QStringLiteral("Close"));
    FClose->setToolTip(QStringLiteral("Close"));
    connect(FClose, &QToolButton::clicked, this, &TTitleStrip::CloseClicked);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 2, 0);
    layout->addWidget(FLabel, 1);
    layout->addWidget(FClose);
    SetCaption(caption);
}

void TTitleStrip::SetCaption(const QString& markup)
{
    FCaption = markup;
    FLabel->setText(MarkupToHtml(markup));
    // simplified trims the plain text and collapses runs of whitespace, so the accessible name
    // carries no doubled spaces.
    setAccessibleName(MarkupToPlainText(markup).simplified());
}
