// Paper and margins of the report page, in millimetres. The orientation is kept as it comes in.
#pragma once

#include <QDialog>
#include <QPageLayout>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;

class TPageSetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TPageSetupDialog(const QPageLayout& pageSetup, QWidget* parent = nullptr);

    QPageLayout PageLayout() const;

private:
    void PaperChanged();
    void UpdateOkButton();
    QDoubleSpinBox* MillimetreEdit(double maximum);

    QComboBox* cbPaper = nullptr;
    QDoubleSpinBox* edPaperWidth = nullptr;
    QDoubleSpinBox* edPaperHeight = nullptr;
    QDoubleSpinBox* edMarginLeft = nullptr;
    QDoubleSpinBox* edMarginTop = nullptr;
    QDoubleSpinBox* edMarginRight = nullptr;
    QDoubleSpinBox* edMarginBottom = nullptr;
    QDialogButtonBox* Buttons = nullptr;
    QPageLayout::Orientation FOrientation = QPageLayout::Portrait;
};
