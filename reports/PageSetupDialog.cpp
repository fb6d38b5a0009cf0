/*
 * Builds a dialog for choosing paper size and margins in millimetres, and turns the choice back
 * into a QPageLayout. The constructor fills the fields from the incoming layout and calls
 * PaperChanged once to lock or unlock the size fields. Only after that does it connect the
 * signals, so filling the fields does not run the handlers early. PaperChanged overwrites width
 * and height from a standard paper. Every spin box change re-checks through UpdateOkButton that
 * the margins leave some paper. PageLayout reads the fields back and keeps the orientation the
 * dialog was opened with.
 */
#include "reports/PageSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Item data of the Custom entry, kept apart from the standard papers, which the combo box stores
// as their QPageSize id cast to int.
constexpr int CustomPaper = -1;

// The standard papers offered, in combo box order; Custom is appended after them, so it is always
// the last entry.
const QPageSize::PageSizeId Papers[] = {QPageSize::A4,       QPageSize::A3,     QPageSize::A5,
                                        QPageSize::B5,       QPageSize::Letter, QPageSize::Legal,
                                        QPageSize::Executive};

// The label is made the field's buddy, so the ampersand in the caption gives a keyboard shortcut
// that focuses the field.
void AddRow(QFormLayout* form, const QString& caption, QWidget* field)
{
    auto* label = new QLabel(caption);
    label->setBuddy(field);
    form->addRow(label, field);
}

} // namespace

// FOrientation is taken from the incoming layout and nothing in the dialog changes it, so a
// landscape layout comes back landscape.
TPageSetupDialog::TPageSetupDialog(const QPageLayout& pageSetup, QWidget* parent)
    : QDialog(parent), FOrientation(pageSetup.orientation())
{
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("Page Setup"));

    cbPaper = new QComboBox;
    cbPaper->setObjectName(QStringLiteral("cbPaper"));
    for (const QPageSize::PageSizeId id : Papers)
        cbPaper->addItem(QPageSize::name(id), static_cast<int>(id));
    cbPaper->addItem(QStringLiteral("Custom"), CustomPaper);
    // Paper may go up to 2000 mm and margins up to 1000 mm; the paper minimum is raised to 10 mm
    // below, so a zero-sized paper cannot be entered.
    edPaperWidth = MillimetreEdit(2000);
    edPaperWidth->setObjectName(QStringLiteral("edPaperWidth"));
    edPaperHeight = MillimetreEdit(2000);
    edPaperHeight->setObjectName(QStringLiteral("edPaperHeight"));
    edPaperWidth->setMinimum(10);
    edPaperHeight->setMinimum(10);
    edMarginLeft = MillimetreEdit(1000);
    edMarginLeft->setObjectName(QStringLiteral("edMarginLeft"));
    edMarginTop = MillimetreEdit(1000);
    edMarginTop->setObjectName(QStringLiteral("edMarginTop"));
    edMarginRight = MillimetreEdit(1000);
    edMarginRight->setObjectName(QStringLiteral("edMarginRight"));
    edMarginBottom = MillimetreEdit(1000);
    edMarginBottom->setObjectName(QStringLiteral("edMarginBottom"));

    auto* paperBox = new QGroupBox(QStringLiteral("Paper"));
    auto* paperForm = new QFormLayout(paperBox);
    AddRow(paperForm, QStringLiteral("&Size:"), cbPaper);
    AddRow(paperForm, QStringLiteral("&Width:"), edPaperWidth);
    AddRow(paperForm, QStringLiteral("&Height:"), edPaperHeight);
    auto* marginBox = new QGroupBox(QStringLiteral("Margins"));
    auto* marginForm = new QFormLayout(marginBox);
    AddRow(marginForm, QStringLiteral("&Left:"), edMarginLeft);
    AddRow(marginForm, QStringLiteral("&Top:"), edMarginTop);
    AddRow(marginForm, QStringLiteral("&Right:"), edMarginRight);
    AddRow(marginForm, QStringLiteral("&Bottom:"), edMarginBottom);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(paperBox);
    layout->addWidget(marginBox);
    layout->addWidget(Buttons);

    // A paper missing from the list, or a layout whose id is QPageSize::Custom, selects the last
    // entry, Custom; e.g. an A2 layout gives index -1 and so opens as Custom with its measured
    // size.
    const int index = cbPaper->findData(static_cast<int>(pageSetup.pageSize().id()));
    cbPaper->setCurrentIndex(
        index >= 0 && pageSetup.pageSize().id() != QPageSize::Custom ? index : cbPaper->count() - 1);
    // The full paper size as oriented, margins included; e.g. A4 landscape fills the fields with
    // 297 x 210.
    const QRectF paper = pageSetup.fullRect(QPageLayout::Millimeter);
    edPaperWidth->setValue(paper.width());
    edPaperHeight->setValue(paper.height());
    const QMarginsF margins = pageSetup.margins(QPageLayout::Millimeter);
    edMarginLeft->setValue(margins.left());
    edMarginTop->setValue(margins.top());
    edMarginRight->setValue(margins.right());
    edMarginBottom->setValue(margins.bottom());
    // Called once by hand before the connections exist: it sets the enabled state of the size
    // fields and, for a standard paper, overwrites width and height with that paper's exact size.
    PaperChanged();

    // Connected only now, so the setValue calls above do not run the handlers while the fields are
    // half filled.
    connect(cbPaper, &QComboBox::currentIndexChanged, this, &TPageSetupDialog::PaperChanged);
    for (QDoubleSpinBox* edit :
         {edPaperWidth, edPaperHeight, edMarginLeft, edMarginTop, edMarginRight, edMarginBottom})
        connect(edit, &QDoubleSpinBox::valueChanged, this, &TPageSetupDialog::UpdateOkButton);
}

// The spin box has no parent here; it gets one through the form layout it is added to.
QDoubleSpinBox* TPageSetupDialog::MillimetreEdit(double maximum)
{
    auto* edit = new QDoubleSpinBox;
    edit->setDecimals(1);
    edit->setRange(0, maximum);
    edit->setSuffix(QStringLiteral(" mm"));
    return edit;
}

// Width and height are editable only for Custom, and switching to Custom keeps the values last
// shown. A standard paper's portrait size is transposed in landscape, so A4 landscape shows 297 x
// 210 mm, just as the constructor loaded it.
void TPageSetupDialog::PaperChanged()
{
    const int id = cbPaper->currentData().toInt();
    const bool custom = id == CustomPaper;
    edPaperWidth->setEnabled(custom);
    edPaperHeight->setEnabled(custom);
    if (!custom) {
        QSizeF size = QPageSize::size(static_cast<QPageSize::PageSizeId>(id), QPageSize::Millimeter);
        if (FOrientation == QPageLayout::Landscape)
            size.transpose();
        edPaperWidth->setValue(size.width());
        edPaperHeight->setValue(size.height());
    }
    UpdateOkButton();
}

void TPageSetupDialog::UpdateOkButton()
{
    // Margins that leave nothing of the paper would put the whole page outside it.
    const bool fits = edMarginLeft->value() + edMarginRight->value() < edPaperWidth->value() &&
                      edMarginTop->value() + edMarginBottom->value() < edPaperHeight->value();
    // The comparison is strict: margins of 105 + 105 mm on a 210 mm width disable Ok.
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(fits);
}

// For Custom, the fields hold the oriented size, so in landscape they are swapped back to portrait
// before the QPageSize is built, and QPageLayout swaps them again for the landscape orientation.
// For example, fields of 297 x 210 in landscape give a 210 x 297 page size. ExactMatch keeps the
// size as typed instead of snapping it to a nearby standard paper. The minimum margins are zero,
// so the entered margins are not raised.
QPageLayout TPageSetupDialog::PageLayout() const
{
    const int id = cbPaper->currentData().toInt();
    QPageSize size;
    if (id == CustomPaper) {
        QSizeF portrait(edPaperWidth->value(), edPaperHeight->value());
        if (FOrientation == QPageLayout::Landscape)
            portrait.transpose();
        size = QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    } else {
        size = QPageSize(static_cast<QPageSize::PageSizeId>(id));
    }
    return QPageLayout(size, FOrientation,
                       QMarginsF(edMarginLeft->value(), edMarginTop->value(), edMarginRight->value(),
                                 edMarginBottom->value()),
                       QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
}
