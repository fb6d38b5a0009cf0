// The report window's zoom button: pressing it steps through the zoom modes, its arrow opens the zoom
// menu. Assistive technology can do both: the button offers a press action beside "show menu" (a plain
// tool button with a menu arrow would offer only the menu).
#pragma once

#include <QToolButton>

class TZoomButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TZoomButton(QWidget* parent = nullptr);
};
