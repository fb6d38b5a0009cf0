// Stand-in for THTMLStatusBar: a status bar of panels with fixed pixel widths whose texts carry inline
// markup ("<b>OPEN</b>"); a panel's text is set by its index.
#pragma once

#include <QList>
#include <QStatusBar>

class QLabel;

class THtmlStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    struct TPanel
    {
        QString Text;
        int Width = 50;
        Qt::Alignment Alignment = Qt::AlignLeft;
    };

    explicit THtmlStatusBar(QWidget* parent = nullptr);
    explicit THtmlStatusBar(const QList<TPanel>& panels, QWidget* parent = nullptr);

    // Index of the new panel, after those already there.
    int AddPanel(const TPanel& panel);
    int PanelCount() const { return static_cast<int>(FPanels.size()); }

    // The markup as last set, not the rendered text.
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& markup);
    QLabel* PanelLabel(int index) const;

private:
    QList<QLabel*> FPanels;
    QStringList FTexts;
};
