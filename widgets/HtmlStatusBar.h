// Stand-in for THTMLStatusBar: a status bar of panels with fixed pixel sizes whose texts carry inline
// markup ("<b>OPEN</b>"); a panel's text is set by its index. A panel is never narrower than its text
// needs with the font in use: a text that does not fit its width widens the panel once. Setting the text a
// panel already shows does nothing, and a new text that fits changes nothing but the panel's own pixels
// (no layout of the status bar or the window runs).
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
    void ShowText(int index, const QString& markup);

    QList<QLabel*> FPanels;
    QStringList FTexts;
};
