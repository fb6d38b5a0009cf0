#include "app/PanelTable.h"

#include "panels/K3370Frm.h"

QList<TPanelRow> ProductPanelTable()
{
    return {
        {QStringLiteral("K 2040 HPLC Pump"), {}, TPanelWindowKind::MdiChild, QStringLiteral("K2040")},
        {QStringLiteral("K 6040 UV/Vis Detector"), {}, TPanelWindowKind::MdiChild, QStringLiteral("K6040")},
        {QStringLiteral("K 3370 Column Oven"), [](QWidget* owner) { return new TK3370Frm(owner); },
         TPanelWindowKind::OwnedWindow, QStringLiteral("K3370")},
        {QStringLiteral("K 7290/7260 Autosampler"), {}, TPanelWindowKind::MdiChild, QStringLiteral("K7290")},
        {QStringLiteral("K 8150 Valve Drive"), {}, TPanelWindowKind::MdiChild, QString()},
        {QStringLiteral("K 5530 Vacuum Degasser"), {}, TPanelWindowKind::MdiChild, QStringLiteral("K5530")},
    };
}
