// The degasser window.
#pragma once

#include "panels/DevicePanel.h"

#include <QPointer>

class TK5530Frm : public TDevicePanel
{
    Q_OBJECT
public:
    explicit TK5530Frm(QWidget* parent = nullptr);
};

extern QPointer<TK5530Frm> K5530Frm;
