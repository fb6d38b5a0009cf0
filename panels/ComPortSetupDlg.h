// The port settings dialog: the system's serial ports (and the simulated ones in demo mode) with what
// the system knows about them, and the line settings. OK applies them to the port and stores them in
// ComPort.ini; they take effect at the next Connect.
#pragma once

#include "comm/ComPortSettings.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QFileSystemWatcher;
class TComPort;

class TComPortSetupDlg : public QDialog
{
    Q_OBJECT
public:
    TComPortSetupDlg(const TComPortSettings& settings, QWidget* parent = nullptr);

    // The settings as chosen; a port typed by hand counts as chosen.
    TComPortSettings Settings() const;
    void RefreshPorts();

    QComboBox* cbPort;
    QComboBox* cbBaudRate;
    QComboBox* cbDataBits;
    QComboBox* cbParity;
    QComboBox* cbStopBits;
    QComboBox* cbFlowControl;

private:
    TComPortSettings FSettings;
    QFileSystemWatcher* FWatcher;
};

// Opens the dialog (window-modal, without blocking the caller); on OK the settings go to `port` and are
// stored. A failure to store is shown to the user.
void ShowSetupDialog(TComPort* port, QWidget* parent);
