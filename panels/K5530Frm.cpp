#include "panels/K5530Frm.h"

QPointer<TK5530Frm> K5530Frm;

TK5530Frm::TK5530Frm(QWidget* parent) : TDevicePanel(std::make_unique<TMBK5530>(), parent)
{
    K5530Frm = this;
}
