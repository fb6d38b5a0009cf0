#include "panels/K2040Frm.h"

QPointer<TK2040Frm> K2040Frm;

TK2040Frm::TK2040Frm(QWidget* parent) : TDevicePanel(std::make_unique<TMBK2040>(), parent)
{
    K2040Frm = this;
}
