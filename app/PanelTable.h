// The instrument list of the main window and the panel each entry opens. A panel joins the program by
// filling its row here.
#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;
class TDevicePanel;

enum class TPanelWindowKind {
    MdiChild,    // a maximised child of the main window
    OwnedWindow, // an ordinary window owned by the main window
};

struct TPanelRow {
    QString EntryText;
    // Creates the panel with the main window as owner and sets its global reference; empty: opens nothing.
    std::function<TDevicePanel*(QWidget* owner)> Create;
    TPanelWindowKind Kind = TPanelWindowKind::MdiChild;
    // In demo mode, the simulated instrument whose port is preset when this entry is selected.
    QString DemoInstrument;
};

// Index 0 "K 2040 HPLC Pump" to 5 "K 5530 Vacuum Degasser"; index 4 "K 8150 Valve Drive" has no panel.
QList<TPanelRow> ProductPanelTable();
