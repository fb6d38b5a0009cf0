// Stand-in for the TMS check box with a grey third state: it starts grey ("not read yet"); a decoder
// resets it from grey to unchecked and then sets its checked state. A click never makes it grey again
// (grey -> checked -> unchecked -> checked ...), as a VCL check box without AllowGrayed.
// Read it with Checked(): QCheckBox::isChecked() is true for a grey box, the VCL's Checked is not.
#pragma once

#include <QCheckBox>

class TTriStateCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit TTriStateCheckBox(const QString& text, QWidget* parent = nullptr);

    bool IsGrey() const { return checkState() == Qt::PartiallyChecked; }
    // True only when checked, false when unchecked or grey.
    bool Checked() const { return checkState() == Qt::Checked; }
    // Checked or unchecked; leaves grey in either case.
    void SetChecked(bool checked);
    // Grey becomes unchecked; a checked or unchecked box stays as it is.
    void ResetGrey();
    void SetGrey();

protected:
    void nextCheckState() override;
};
