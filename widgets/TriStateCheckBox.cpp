/*
 * A check box that starts partially checked. nextCheckState is overridden so clicks only toggle
 * between checked and unchecked.
 */
#include "widgets/TriStateCheckBox.h"

TTriStateCheckBox::TTriStateCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    SetGrey();
}

void TTriStateCheckBox::SetChecked(bool checked)
{
    setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TTriStateCheckBox::ResetGrey()
{
    if (IsGrey())
        setCheckState(Qt::Unchecked);
}

void TTriStateCheckBox::SetGrey()
{
    setCheckState(Qt::PartiallyChecked);
}

void TTriStateCheckBox::nextCheckState()
{
    // Grey is not Checked, so a click on a grey box makes it checked.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
