// Stand-in for the panels' StatusPanel (a TAdvPanel caption bar): a strip 30 pixels high across the top of
// a window with a rich-text caption ("<B>  ORVAN K 3360/3355</B> Column Oven") and a close button.
#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

class TTitleStrip : public QFrame
{
    Q_OBJECT
public:
    static constexpr int Height = 30;

    explicit TTitleStrip(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return FCaption; } // the markup as set
    void SetCaption(const QString& markup);
    QToolButton* CloseButton() const { return FClose; } // accessible name "Close"

Q_SIGNALS:
    void CloseClicked();

private:
    QString FCaption;
    QLabel* FLabel;
    QToolButton* FClose;
};
