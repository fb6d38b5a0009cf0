// The pump window.
#pragma once

#include "panels/DevicePanel.h"

#include <QPointer>

class TK2040Frm : public TDevicePanel
{
    Q_OBJECT
public:
    explicit TK2040Frm(QWidget* parent = nullptr);
};

extern QPointer<TK2040Frm> K2040Frm;
