/*
 * Lists the instruments in the order of the main window's selection box. Each row holds the entry
 * text, a function that builds the panel with the main window as owner, whether the panel opens as
 * a child inside the main window or as a window of its own, and the simulated instrument whose
 * port demo mode presets.
 */
#include "app/PanelTable.h"

#include "autosampler/K7290Frm.h"
#include "panels/K2040Frm.h"
#include "panels/K3370Frm.h"
#include "panels/K5530Frm.h"
#include "panels/K6040Frm.h"

QList<TPanelRow> ProductPanelTable()
{
    // The valve drive row has no creator, so selecting it opens nothing. Only the column oven
    // opens as an owned window.
    return {
        {QStringLiteral("K 2040 HPLC Pump"), [](QWidget* owner) { return new TK2040Frm(owner); },
         TPanelWindowKind::MdiChild, QStringLiteral("K2040")},
        {QStringLiteral("K 6040 UV/Vis Detector"), [](QWidget* owner) { return new TK6040Frm(owner); },
         TPanelWindowKind::MdiChild, QStringLiteral("K6040")},
        {QStringLiteral("K 3370 Column Oven"), [](QWidget* owner) { return new TK3370Frm(owner); },
         TPanelWindowKind::OwnedWindow, QStringLiteral("K3370")},
        {QStringLiteral("K 7290/7260 Autosampler"), [](QWidget* owner) { return new TK7290Frm(owner); },
         TPanelWindowKind::MdiChild, QStringLiteral("K7290")},
        {QStringLiteral("K 8150 Valve Drive"), {}, TPanelWindowKind::MdiChild, QString()},
        {QStringLiteral("K 5530 Vacuum Degasser"), [](QWidget* owner) { return new TK5530Frm(owner); },
         TPanelWindowKind::MdiChild, QStringLiteral("K5530")},
    };
}
