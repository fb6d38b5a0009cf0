// The skeleton every instrument window is built on.
#pragma once

#include <QMainWindow>

class TDevicePanel : public QMainWindow
{
    Q_OBJECT
public:
    explicit TDevicePanel(QWidget* parent = nullptr);

Q_SIGNALS:
    // The window has closed and is about to be freed; the main window returns to instrument selection.
    void PanelClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
};
