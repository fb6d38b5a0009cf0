/*
 * Shows a row of fixed-size rich-text labels as status panels. FPanels and FTexts are parallel
 * lists, indexed alike, holding each label and the markup last set on it. Markup is rendered
 * through MarkupToHtml, and a panel only ever grows, up to the width its rendered text needs.
 */
#include "widgets/HtmlStatusBar.h"

#include "widgets/Markup.h"

#include <QLabel>

THtmlStatusBar::THtmlStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

THtmlStatusBar::THtmlStatusBar(const QList<TPanel>& panels, QWidget* parent) : THtmlStatusBar(parent)
{
    for (const TPanel& panel : panels)
        AddPanel(panel);
}

int THtmlStatusBar::AddPanel(const TPanel& panel)
{
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::RichText);
    label->setAlignment(panel.Alignment | Qt::AlignVCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setIndent(2);
    // Tall enough for a bold line with descenders; a fixed size in both directions keeps a new text from
    // asking the status bar for a new layout.
    label->setText(MarkupToHtml(QStringLiteral("<b>Ag</b>")));
    // The height is taken once from a bold sample line and never changes afterwards.
    label->setFixedSize(panel.Width, label->sizeHint().height());
    addWidget(label);
    FPanels.append(label);
    FTexts.append(QString());
    const int index = PanelCount() - 1;
    ShowText(index, panel.Text);
    return index;
}

QString THtmlStatusBar::PanelText(int index) const
{
    return FTexts.at(index);
}

void THtmlStatusBar::SetPanelText(int index, const QString& markup)
{
    // Identical markup returns early, so repeated updates neither re-render nor resize the panel.
    if (FTexts.at(index) == markup)
        return;
    ShowText(index, markup);
}

void THtmlStatusBar::ShowText(int index, const QString& markup)
{
    FTexts[index] = markup;
    QLabel* label = FPanels.at(index);
    label->setText(MarkupToHtml(markup));
    const int needed = label->sizeHint().width();
    // A fixed width sets the minimum, so this only grows the panel; a shorter text later keeps the
    // wider size.
    if (needed > label->minimumWidth())
        label->setFixedWidth(needed);
}

QLabel* THtmlStatusBar::PanelLabel(int index) const
{
    return FPanels.at(index);
}
