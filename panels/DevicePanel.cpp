#include "panels/DevicePanel.h"

#include <QCloseEvent>

TDevicePanel::TDevicePanel(QWidget* parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void TDevicePanel::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT PanelClosed();
}
