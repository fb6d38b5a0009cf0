// Pages of a tab widget that come and go with the user level. A hidden tab is still selected by the arrow
// keys, the mouse wheel over the tab bar and an accessibility "Press"; a page that may not be seen is
// therefore taken out of its tab widget, and disabled while it is out, so that nothing on it can act. It
// comes back in its own place among the pages that are in, with its caption and tool tip.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QTabWidget;
class QWidget;

class TTabPageSlots : public QObject
{
    Q_OBJECT
public:
    // Remembers the pages of `tabs` as they are now, in their order; lives as long as `tabs`.
    explicit TTabPageSlots(QTabWidget* tabs);

    // Takes `page` out (`present` false) or puts it back in its place. A page the widget did not hold
    // when this was made is left alone.
    void SetPresent(QWidget* page, bool present);
    bool IsPresent(QWidget* page) const;

private:
    struct TSlot
    {
        QPointer<QWidget> Page;
        QString Caption;
        QString ToolTip;
        QIcon Icon;
        bool WasEnabled = true;
    };

    QTabWidget* FTabs;
    std::vector<TSlot> FSlots;
};
