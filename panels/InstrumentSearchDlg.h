// "Searching Instrument": finds the serial port of a pump or an autosampler. The window of the search in
// comm/InstrumentSearch.h: its list shows one line per port tried; "Close" during a search takes effect
// once the port being tried has finished. Its designed size is its minimum: it can be resized, and it
// widens by itself so that a long port name (/dev/serial/by-id/usb-...) shows with its whole line.
#pragma once

#include "comm/InstrumentSearch.h"

#include <QDialog>
#include <QPointer>

class QGroupBox;
class QListWidget;
class QPushButton;

class TInstrumentSearchDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TInstrumentSearchDlg(QWidget* parent = nullptr);
    ~TInstrumentSearchDlg() override;

    QGroupBox* SearchGroup;
    QListWidget* lbPorts;
    QPushButton* btnSearch;
    QPushButton* btnAbort;
    QPushButton* btnClose;

    // What to look for; set by the caller before the dialog is shown.
    TDeviceClass DeviceClass = dcK2040;
    // The search itself (its port list can be replaced, for tests).
    TInstrumentSearch* Search;

    void btnSearchClick();
    void btnAbortClick();

    // A close asked for while searching (Close, Escape, the window's close) waits for the port being tried.
    void done(int result) override;

private:
    void SearchStarted();
    void SearchLineChanged(int index, const QString& text);
    void SearchFinished();
    void FitToLines();

    bool FBusyCursor = false;
    int FPendingResult = -1;
};

extern QPointer<TInstrumentSearchDlg> InstrumentSearchDlg;
