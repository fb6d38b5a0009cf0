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
    label->setFixedWidth(panel.Width);
    label->setAlignment(panel.Alignment | Qt::AlignVCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setIndent(2);
    addWidget(label);
    FPanels.append(label);
    FTexts.append(QString());
    const int index = PanelCount() - 1;
    SetPanelText(index, panel.Text);
    return index;
}

QString THtmlStatusBar::PanelText(int index) const
{
    return FTexts.at(index);
}

void THtmlStatusBar::SetPanelText(int index, const QString& markup)
{
    FTexts[index] = markup;
    FPanels.at(index)->setText(MarkupToHtml(markup));
}

QLabel* THtmlStatusBar::PanelLabel(int index) const
{
    return FPanels.at(index);
}
