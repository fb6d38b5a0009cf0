#include "widgets/TabPageSlots.h"

#include <QTabWidget>

TTabPageSlots::TTabPageSlots(QTabWidget* tabs) : QObject(tabs), FTabs(tabs)
{
    for (int index = 0; index < tabs->count(); ++index)
        FSlots.push_back(
            {tabs->widget(index), tabs->tabText(index), tabs->tabToolTip(index), tabs->tabIcon(index), true});
}

bool TTabPageSlots::IsPresent(QWidget* page) const
{
    return page && FTabs->indexOf(page) >= 0;
}

void TTabPageSlots::SetPresent(QWidget* page, bool present)
{
    if (!page || IsPresent(page) == present)
        return;
    int place = 0; // pages before it that are in
    TSlot* slot = nullptr;
    for (TSlot& each : FSlots) {
        if (each.Page == page) {
            slot = &each;
            break;
        }
        if (IsPresent(each.Page))
            ++place;
    }
    if (!slot)
        return;
    if (!present) {
        const int index = FTabs->indexOf(page);
        slot->Caption = FTabs->tabText(index);
        slot->ToolTip = FTabs->tabToolTip(index);
        slot->Icon = FTabs->tabIcon(index);
        slot->WasEnabled = !page->testAttribute(Qt::WA_Disabled);
        // The page stays a hidden child of the tab widget, so that the window's lookups by name still
        // find its controls.
        FTabs->removeTab(index);
        page->hide();
        page->setEnabled(false);
        return;
    }
    page->setEnabled(slot->WasEnabled);
    FTabs->insertTab(place, page, slot->Icon, slot->Caption);
    FTabs->setTabToolTip(place, slot->ToolTip);
}
