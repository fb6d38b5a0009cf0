/*
 * Builds the search dialog and passes the TInstrumentSearch signals on to its controls. Search
 * hands the chosen DeviceClass to the search and starts it. Started clears the list, enables Abort
 * and sets a wait cursor. LineChanged adds or rewrites one list line and widens the window to fit
 * it. Finished turns the buttons and the cursor back. A close asked for during a search is kept in
 * FPendingResult while the search is aborted, and SearchFinished completes it. The FBusyCursor
 * flag pairs each override cursor with exactly one restore.
 */
#include "panels/InstrumentSearchDlg.h"

#include "comm/APPDataModule.h"

#include <QApplication>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

// Set by the constructor; being a QPointer, it reads null once the dialog has been destroyed.
QPointer<TInstrumentSearchDlg> InstrumentSearchDlg;

namespace {

void SetTextColour(QPushButton* button, const QColor& colour)
{
    // Active and inactive only: a disabled button keeps the style's grey text.
    QPalette palette = button->palette();
    // The Disabled group is left untouched, so the colour shows only while the button can be
    // clicked.
    palette.setColor(QPalette::Active, QPalette::ButtonText, colour);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, colour);
    button->setPalette(palette);
}

} // namespace

TInstrumentSearchDlg::TInstrumentSearchDlg(QWidget* parent)
    : QDialog(parent), SearchGroup(new QGroupBox(QStringLiteral("Search"), this)),
      lbPorts(new QListWidget(SearchGroup)),
      btnSearch(new QPushButton(QStringLiteral("Search"), SearchGroup)),
      btnAbort(new QPushButton(QStringLiteral("Abort"), SearchGroup)),
      btnClose(new QPushButton(QStringLiteral("Close"), this)),
      Search(new TInstrumentSearch(APPDataModule, this))
{
    InstrumentSearchDlg = this;
    setObjectName(QStringLiteral("InstrumentSearchDlg"));
    setWindowTitle(QStringLiteral("Searching Instrument"));
    setMinimumSize(259, 295);
    resize(259, 295);
    setSizeGripEnabled(true);

    SearchGroup->setObjectName(QStringLiteral("SearchGroup"));
    lbPorts->setObjectName(QStringLiteral("lbPorts"));
    lbPorts->setAccessibleName(QStringLiteral("Ports"));
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    btnClose->setObjectName(QStringLiteral("btnClose"));

    // The group's title and its two buttons are bold; the list keeps the normal font.
    QFont bold = SearchGroup->font();
    bold.setBold(true);
    SearchGroup->setFont(bold);
    QFont normal = font();
    normal.setBold(false);
    lbPorts->setFont(normal);
    SetTextColour(btnSearch, QColor(0x00, 0x80, 0x00));
    SetTextColour(btnAbort, QColor(0x80, 0x00, 0x00));
    // Abort stays disabled until SearchStarted enables it.
    btnAbort->setEnabled(false);
    btnSearch->setAutoDefault(false);
    btnAbort->setAutoDefault(false);
    // Only Close is a default button, so Enter closes the dialog rather than starting a search.
    btnClose->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnAbort);
    auto* groupLayout = new QVBoxLayout(SearchGroup);
    groupLayout->addWidget(lbPorts, 1);
    groupLayout->addLayout(buttons);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(btnClose);
    closeRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SearchGroup, 1);
    layout->addLayout(closeRow);

    connect(btnSearch, &QPushButton::clicked, this, &TInstrumentSearchDlg::btnSearchClick);
    connect(btnAbort, &QPushButton::clicked, this, &TInstrumentSearchDlg::btnAbortClick);
    // Close goes through accept and so through the done override, which defers it while a search
    // runs.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(Search, &TInstrumentSearch::Started, this, &TInstrumentSearchDlg::SearchStarted);
    connect(Search, &TInstrumentSearch::LineChanged, this, &TInstrumentSearchDlg::SearchLineChanged);
    connect(Search, &TInstrumentSearch::Finished, this, &TInstrumentSearchDlg::SearchFinished);
}

TInstrumentSearchDlg::~TInstrumentSearchDlg()
{
    // Restores the override cursor that SearchStarted set, so it is not left on the application
    // when the dialog goes mid-search.
    if (FBusyCursor)
        QApplication::restoreOverrideCursor();
    // The search gives the answer slot back before the dialog's widgets go.
    delete Search;
    Search = nullptr;
}

void TInstrumentSearchDlg::btnSearchClick()
{
    // A second click during a search is ignored, not restarted.
    if (Search->IsSearching())
        return;
    // DeviceClass is copied at every start, so a value the caller set after construction reaches
    // the search.
    Search->DeviceClass = DeviceClass;
    Search->Start();
}

void TInstrumentSearchDlg::btnAbortClick()
{
    Search->Abort();
}

void TInstrumentSearchDlg::SearchStarted()
{
    btnSearch->setEnabled(false);
    btnAbort->setEnabled(true);
    lbPorts->clear();
    // QApplication stacks override cursors, so the flag keeps a repeated Started from pushing a
    // second one that SearchFinished would never pop.
    if (!FBusyCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FBusyCursor = true;
    }
}

void TInstrumentSearchDlg::SearchLineChanged(int index, const QString& text)
{
    // An index equal to the count appends; a lower one rewrites its line; a higher one finds no
    // item and changes nothing. With 2 lines, index 2 appends and index 1 rewrites.
    if (index == lbPorts->count())
        lbPorts->addItem(text);
    else if (QListWidgetItem* item = lbPorts->item(index))
        item->setText(text);
    FitToLines();
}

void TInstrumentSearchDlg::FitToLines()
{
    // Room for the widest line beside a vertical scroll bar, so that the width never changes with it.
    const int reserve =
        lbPorts->frameWidth() * 2 + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lbPorts);
    const int missing = lbPorts->sizeHintForColumn(0) + reserve - lbPorts->width();
    if (missing <= 0)
        return;
    // Without a screen the area is invalid and the width is not clamped.
    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    int wanted = width() + missing;
    if (area.isValid())
        wanted = std::min(wanted, area.width()); // beyond that, the list scrolls
    // The window is already as wide as the screen allows.
    if (wanted <= width())
        return;
    // Taken before the resize, which keeps the top-left corner, so the window can be re-centred on
    // its old middle.
    const QPoint centre = frameGeometry().center();
    resize(wanted, height());
    // A hidden window is only resized; it is placed when it is shown.
    if (!isVisible())
        return;
    // Centred where it was, but whole on the screen.
    QRect frame = frameGeometry();
    frame.moveCenter(centre);
    if (area.isValid()) {
        // Right edge first, then left: a frame wider than the area ends up flush with the area's
        // left edge.
        frame.moveRight(std::min(frame.right(), area.right()));
        frame.moveLeft(std::max(frame.left(), area.left()));
    }
    move(frame.topLeft());
}

void TInstrumentSearchDlg::SearchFinished()
{
    btnSearch->setEnabled(true);
    btnAbort->setEnabled(false);
    if (FBusyCursor) {
        QApplication::restoreOverrideCursor();
        FBusyCursor = false;
    }
    // A non-negative value means done was asked for during the search. It is cleared before
    // QDialog::done runs so that it cannot be applied twice.
    if (FPendingResult >= 0) {
        const int result = FPendingResult;
        FPendingResult = -1;
        QDialog::done(result);
    }
}

void TInstrumentSearchDlg::done(int result)
{
    // The dialog stays open until SearchFinished. A later close during the same wait replaces the
    // pending result.
    if (Search && Search->IsSearching()) {
        FPendingResult = result;
        Search->Abort();
        return;
    }
    QDialog::done(result);
}
