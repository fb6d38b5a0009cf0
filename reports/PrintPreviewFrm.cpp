/*
 * A report preview window: a tool bar, a QPrintPreviewWidget and a status bar, built around one
 * QPrinter and the page state held in FPage. Pages are rebuilt on the first show, on each later
 * activation and after page or printer setup. GeneratePages copies the instrument, fresh report
 * data and the page setup into FPage, then has the preview regenerate; the preview calls PaintPage
 * with its printer. Printing and saving to PDF reload the data and ask about unread values through
 * FDialogs. Both go through SetState, which drives the busy cursor, the button states and the
 * status panels. Zoom is kept as a percent in FZoom plus a mode in FZoomState, and both decide the
 * zoom button's icon and hint.
 */
#include "reports/PrintPreviewFrm.h"

#include "reports/ReportPdf.h"
#include "reports/UnreadValues.h"
#include "reports/ZoomButton.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// Points at the most recently constructed window; as a QPointer it also becomes null when that
// window is destroyed.
QPointer<TPrintPreviewFrm> PrintPreviewFrm;

namespace {

// Fixed widths of the seven status panels, indexed by the enum below. The last one, pnActivity,
// uses its width only as a minimum and stretches.
constexpr int PanelWidths[7] = {150, 80, 200, 120, 120, 50, 50};
enum
{
    pnPage,
    pnZoom,
    pnPaper,
    pnOrientation,
    pnUnits,
    pnProgress,
    pnActivity
};

// Maximised, and as large as the screen where no window manager maximises it.
void Maximize(QWidget& window, const QWidget* owner)
{
    // The geometry comes from the owner's screen, or from the primary screen when there is no
    // owner. Then the maximised state is requested; the geometry remains where that state is
    // ignored.
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

} // namespace

// The preview paints through this HighResolution printer too. FDialogs starts with the real
// dialogs, and SetDialogs can replace them.
TPrintPreviewFrm::TPrintPreviewFrm(QWidget* owner)
    : QDialog(owner), FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      FDialogs(std::make_unique<TPreviewDialogs>())
{
    // Registers this window in the global pointer as soon as it exists.
    PrintPreviewFrm = this;
    setObjectName(QStringLiteral("PrintPreviewFrm"));
    setWindowTitle(QStringLiteral("Report Print Preview"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    btnPageSetup = AddButton("btnPageSetup", QStringLiteral("Page Setup"), piPageSetup,
                             &TPrintPreviewFrm::btnPageSetupClick);
    btnPrinterSetup = AddButton("btnPrinterSetup", QStringLiteral("Printer Setup"), piPrinterSetup,
                                &TPrintPreviewFrm::btnPrinterSetupClick);
    btnPrint = AddButton("btnPrint", QStringLiteral("Print"), piPrint, &TPrintPreviewFrm::btnPrintClick);
    ToolBar->addSeparator();
    btnSaveToPDF = AddButton("btnSaveToPDF", QStringLiteral("Save to PDF"), piSavePdf,
                             &TPrintPreviewFrm::btnSaveToPDFClick);
    // Disabled until pages exist; the ready state enables it once the preview has at least one
    // page.
    btnSaveToPDF->setEnabled(false);
    ToolBar->addSeparator();
    btnShowPrintArea = AddButton("btnShowPrintArea", QStringLiteral("Show Printable Area"), piPrintableArea,
                                 &TPrintPreviewFrm::btnShowPrintAreaClick);
    btnShowPrintArea->setCheckable(true);
    btnZoomIn =
        AddButton("btnZoomIn", QStringLiteral("Zoom In"), piZoomIn, &TPrintPreviewFrm::btnZoomInClick);
    // The zoom button is a TZoomButton passed in, so AddButton sets it up like the others instead
    // of creating a plain QToolButton.
    btnZoom = AddButton("btnZoom", QStringLiteral("Zoom to page width"), piPageWidth,
                        &TPrintPreviewFrm::btnZoomClick, new TZoomButton(ToolBar));
    btnZoomOut =
        AddButton("btnZoomOut", QStringLiteral("Zoom Out"), piZoomOut, &TPrintPreviewFrm::btnZoomOutClick);
    ToolBar->addSeparator();
    btnFirstPage = AddButton("btnFirstPage", QStringLiteral("First Page"), piFirstPage,
                             &TPrintPreviewFrm::btnFirstPageClick);
    btnPreviousPage = AddButton("btnPreviousPage", QStringLiteral("Previous Page"), piPreviousPage,
                                &TPrintPreviewFrm::btnPreviousPageClick);
    btnNextPage = AddButton("btnNextPage", QStringLiteral("Next Page"), piNextPage,
                            &TPrintPreviewFrm::btnNextPageClick);
    btnLastPage = AddButton("btnLastPage", QStringLiteral("Last Page"), piLastPage,
                            &TPrintPreviewFrm::btnLastPageClick);

    ZoomPopupMenu = new QMenu(this);
    ZoomPopupMenu->setObjectName(QStringLiteral("ZoomPopupMenu"));
    // ExclusiveOptional allows no item to be checked, which is the state for a zoom that matches
    // no named mode.
    auto* zoomItems = new QActionGroup(ZoomPopupMenu);
    zoomItems->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    ZoomActualSize = AddZoomItem("ZoomActualSize", QStringLiteral("Actual Size"), piActualSize,
                                 &TPrintPreviewFrm::ZoomActualSizeClick);
    ZoomPageWidth = AddZoomItem("ZoomPageWidth", QStringLiteral("Page Width"), piPageWidth,
                                &TPrintPreviewFrm::ZoomPageWidthClick);
    ZoomPageHeight = AddZoomItem("ZoomPageHeight", QStringLiteral("Page Height"), piPageHeight,
                                 &TPrintPreviewFrm::ZoomPageHeightClick);
    ZoomWholePage = AddZoomItem("ZoomWholePage", QStringLiteral("Whole Page"), piWholePage,
                                &TPrintPreviewFrm::ZoomWholePageClick);
    for (QAction* item : {ZoomActualSize, ZoomPageWidth, ZoomPageHeight, ZoomWholePage})
        zoomItems->addAction(item);
    btnZoom->setMenu(ZoomPopupMenu);
    btnZoom->setPopupMode(QToolButton::MenuButtonPopup);

    PrintPreview = new QPrintPreviewWidget(FPrinter.get(), this);
    PrintPreview->setObjectName(QStringLiteral("PrintPreview"));
    connect(PrintPreview, &QPrintPreviewWidget::paintRequested, this, &TPrintPreviewFrm::PaintPage);
    connect(PrintPreview, &QPrintPreviewWidget::previewChanged, this, &TPrintPreviewFrm::PreviewChanged);
    // Resizes of the preview's viewport come through eventFilter, where the fit to height is
    // redone. The filter is installed only if the preview has a QGraphicsView child.
    if (auto* view = PrintPreview->findChild<QGraphicsView*>())
        view->viewport()->installEventFilter(this);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // Every panel but the last gets a fixed, centred width and stretch 0; the last gets stretch 1
    // and takes the rest of the bar.
    for (std::size_t i = 0; i < FPanels.size(); ++i) {
        FPanels[i] = new QLabel(StatusBar);
        FPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        FPanels[i]->setMinimumWidth(PanelWidths[i]);
        if (i + 1 < FPanels.size()) {
            FPanels[i]->setFixedWidth(PanelWidths[i]);
            FPanels[i]->setAlignment(Qt::AlignCenter);
        }
        StatusBar->addWidget(FPanels[i], i + 1 < FPanels.size() ? 0 : 1);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(PrintPreview, 1);
    layout->addWidget(StatusBar);

    // Starts at 100 percent in zsZoomOther. Pages are not generated here but on the first show,
    // through setVisible.
    SetZoom(100);
    btnShowPrintArea->setChecked(FShowPrintArea);
    PrintPreviewChange();
}

TPrintPreviewFrm::~TPrintPreviewFrm()
{
    // A window destroyed while busy would otherwise leave its override cursor on the application.
    if (FCursorOverridden)
        QApplication::restoreOverrideCursor();
    // The preview paints from the printer's pages, so it goes first.
    delete PrintPreview;
    // Another window may have taken the global pointer since; it is cleared only while it still
    // points at this one.
    if (PrintPreviewFrm == this)
        PrintPreviewFrm = nullptr;
}

// The instrument and the simulated flag are set before exec, so the first show generates pages
// with them. FailedRegisters stays empty on this path.
int TPrintPreviewFrm::Execute(TActiveInstrument instrument, QWidget* owner, bool simulated)
{
    QPointer<TPrintPreviewFrm> window = new TPrintPreviewFrm(owner);
    window->ActiveInstrument = instrument;
    window->Simulated = simulated;
    Maximize(*window, owner);
    // If the window went with its owner during exec, the QPointer is null and the delete
    // afterwards does nothing.
    const int result = window->exec();
    // The owner may have gone while the window was open, and the window with it.
    delete window.data();
    return result;
}

// Returns at once: the window is application-modal and deletes itself on close, so the returned
// pointer is not valid after the window closes.
TPrintPreviewFrm* TPrintPreviewFrm::Open(TActiveInstrument instrument, QWidget* owner, bool simulated,
                                         const QStringList& failedRegisters)
{
    auto* window = new TPrintPreviewFrm(owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->ActiveInstrument = instrument;
    window->Simulated = simulated;
    window->FailedRegisters = failedRegisters;
    window->setWindowModality(Qt::ApplicationModal);
    Maximize(*window, owner);
    window->show();
    return window;
}

// Takes ownership; the previous dialogs object is destroyed, and later dialogs go through the new
// one.
void TPrintPreviewFrm::SetDialogs(std::unique_ptr<TPreviewDialogs> dialogs)
{
    FDialogs = std::move(dialogs);
}

// Builds ManufacturerDeviceID_Serial.pdf and replaces slashes and control characters with
// underscores. For example, ID "AB/1" with serial "7" gives AB_1_7.pdf instead of a name with a
// folder in it.
QString TPrintPreviewFrm::ProposedPdfName(const TCommon_Data_DeviceData& device)
{
    QString name = device.ManufacturerDeviceID + QLatin1Char('_') + device.Serial + QStringLiteral(".pdf");
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return name;
}

// A button passed in, such as the zoom button, is used as it is; otherwise a plain tool button is
// made. The hint serves as both text and tool tip, though only the icon shows.
QToolButton* TPrintPreviewFrm::AddButton(const char* name, const QString& hint, TPreviewIcon icon,
                                         void (TPrintPreviewFrm::*handler)(), QToolButton* button)
{
    if (!button)
        button = new QToolButton(ToolBar);
    button->setObjectName(QLatin1String(name));
    button->setText(hint);
    button->setToolTip(hint);
    button->setIcon(PreviewIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    ToolBar->addWidget(button);
    connect(button, &QToolButton::clicked, this, handler);
    return button;
}

// PrintPreviewZoomChange resets all the check marks after each zoom change, so a click alone does
// not decide which item stays checked.
QAction* TPrintPreviewFrm::AddZoomItem(const char* name, const QString& caption, TPreviewIcon icon,
                                       void (TPrintPreviewFrm::*handler)())
{
    QAction* item = ZoomPopupMenu->addAction(PreviewIcon(icon), caption);
    item->setObjectName(QLatin1String(name));
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, handler);
    return item;
}

void TPrintPreviewFrm::setVisible(bool visible)
{
    // Before the preview shows, so that it does not first draw a page of its own.
    if (visible && !FShown) {
        // FShown limits this to the first show; later rebuilds come from window activation in
        // event.
        FShown = true;
        GeneratePages();
    }
    QDialog::setVisible(visible);
}

// Rebuilds only after QDialog has handled the activation, and only once the window has been shown.
// Activation follows the closing of any dialog opened from here, so data that changed meanwhile
// appears. repaint paints the window at once, before the pages are rebuilt.
bool TPrintPreviewFrm::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate && FShown) {
        repaint();
        GeneratePages();
    }
    return handled;
}

bool TPrintPreviewFrm::eventFilter(QObject* watched, QEvent* event)
{
    // Only in fit-to-height mode: QPrintPreviewWidget fits to width and to the whole view by
    // itself, but the height fit must be recomputed on every viewport resize, and FZoom follows
    // it. The event is passed on unchanged.
    if (event->type() == QEvent::Resize && FZoomState == zsZoomToHeight) {
        FitToHeight();
        TakeZoomFromPreview();
    }
    return QDialog::eventFilter(watched, event);
}

void TPrintPreviewFrm::ApplyPaperTo(QPrinter& printer) const
{
    // The page draws from the paper's corner, margins included.
    printer.setFullPage(true);
    // Only size and orientation go to the printer; the margins reach the page through
    // FPage.PageSetup.
    printer.setPageSize(FPageSetup.pageSize());
    printer.setPageOrientation(FPageSetup.orientation());
}

bool TPrintPreviewFrm::PrinterInstalled() const
{
    // Printing is enabled only when the system lists at least one printer.
    return !QPrinterInfo::availablePrinters().isEmpty();
}

// FPage and the printer's paper must be set before updatePreview, which emits paintRequested and
// so runs PaintPage with them. The progress panel then reports 100 percent, and the ready state
// enables the buttons that need pages.
void TPrintPreviewFrm::GeneratePages()
{
    FPage.ActiveInstrument = ActiveInstrument;
    FPage.ReportData = CurrentReportData(Simulated);
    FPage.PageSetup = FPageSetup;
    ApplyPaperTo(*FPrinter);
    SetState(psCreating);
    PrintPreview->updatePreview();
    PrintPreviewProgress(1, 1);
    SetState(psReady);
    PrintPreviewChange();
}

// Draws every page of FPage onto the preview's printer through a canvas in 0.1 mm. With
// FShowPrintArea set, a grey unfilled frame is drawn afterwards onto the last page drawn.
void TPrintPreviewFrm::PaintPage(QPrinter* printer)
{
    QPainter painter(printer);
    TPainterCanvas canvas(painter);
    FPage.GeneratePages(canvas);
    if (FShowPrintArea) {
        // What the printer can reach: the paper less the printer's own minimum margins.
        QPageLayout reach = printer->pageLayout();
        // In millimetres, so minimumMargins comes back in the same unit as fullRect.
        reach.setUnits(QPageLayout::Millimeter);
        const QRectF paper = reach.fullRect(QPageLayout::Millimeter);
        const QMarginsF minimum = reach.minimumMargins();
        canvas.Pen = TPagePen{Qt::gray, 1, true};
        canvas.Brush.Solid = false;
        // Millimetres times 10 give canvas units; e.g. 5 mm minimum margins on A4 portrait give
        // the rectangle 50,50 to 2050,2920.
        canvas.Rectangle(static_cast<int>(std::lround(minimum.left() * 10)),
                         static_cast<int>(std::lround(minimum.top() * 10)),
                         static_cast<int>(std::lround((paper.width() - minimum.right()) * 10)),
                         static_cast<int>(std::lround((paper.height() - minimum.bottom()) * 10)));
    }
}

// Stores the state, updates the cursor, buttons and panels, then tells listeners through
// StateChanged.
void TPrintPreviewFrm::SetState(TPreviewState state)
{
    FState = state;
    PrintPreviewStateChange();
    emit StateChanged(state);
}

// Works on a copy, so a cancelled dialog leaves FPageSetup untouched; on Ok the pages are rebuilt
// for the new paper.
void TPrintPreviewFrm::btnPageSetupClick()
{
    QPageLayout setup = FPageSetup;
    if (!FDialogs->PageSetup(this, setup))
        return;
    FPageSetup = setup;
    GeneratePages();
}

// Only the printer's paper size and orientation are taken over; the margins in FPageSetup stay as
// they were.
void TPrintPreviewFrm::btnPrinterSetupClick()
{
    if (!FDialogs->PrinterSetup(this, *FPrinter))
        return;
    const QPageLayout printerPaper = FPrinter->pageLayout();
    FPageSetup.setPageSize(printerPaper.pageSize());
    FPageSetup.setOrientation(printerPaper.orientation());
    GeneratePages();
}

// Lists the values that were not read, from the instrument, the current report data and
// FailedRegisters. With none the answer is yes and no dialog opens; otherwise the list and the
// question are shown together, separated by two spaces.
bool TPrintPreviewFrm::MayGoOutWithUnreadValues(const QString& question, const QString& title)
{
    const QString unread =
        UnreadValuesText(UnreadValues(ActiveInstrument, FPage.ReportData, FailedRegisters));
    return unread.isEmpty() ||
           FDialogs->ConfirmUnreadValues(this, unread + QStringLiteral("  ") + question, title);
}

// The data is loaded before the unread check, so the check sees what would be printed. The printer
// gets the report's paper before the print dialog opens, so the dialog starts from it.
void TPrintPreviewFrm::btnPrintClick()
{
    FPage.ReportData = CurrentReportData(Simulated);
    if (!MayGoOutWithUnreadValues(QStringLiteral("Print anyway?"), QStringLiteral("Print")))
        return;
    ApplyPaperTo(*FPrinter);
    if (!FDialogs->Print(this, *FPrinter))
        return;
    // What the records hold now; the window shows it too when it is activated again after the dialog.
    FPage.ReportData = CurrentReportData(Simulated);
    // Full-page mode is set again after the dialog, which worked on the same printer object.
    FPrinter->setFullPage(true);
    SetState(psPrinting);
    bool printed = false;
    {
        QPainter painter;
        if (painter.begin(FPrinter.get())) {
            {
                TPainterCanvas canvas(painter);
                FPage.GeneratePages(canvas);
            }
            printed = painter.end();
        }
    }
    PrintPreviewProgress(1, 1);
    SetState(psReady);
    if (!printed)
        FDialogs->ShowError(this, QStringLiteral("Print"),
                            QStringLiteral("The report could not be printed."));
}

void TPrintPreviewFrm::btnSaveToPDFClick()
{
    // The proposed name and the PDF come from what the records hold now; the window shows it too when it
    // is activated again after the dialogs.
    FPage.ReportData = CurrentReportData(Simulated);
    if (!MayGoOutWithUnreadValues(QStringLiteral("Save anyway?"), QStringLiteral("Save As PDF")))
        return;
    // An empty name means the user cancelled.
    const QString fileName = FDialogs->SavePdfFileName(this, ProposedPdfName(FPage.ReportData.DeviceData));
    if (fileName.isEmpty())
        return;
    // The file dialog is told not to confirm overwriting, so an existing file is asked about here.
    if (QFileInfo::exists(fileName) && !FDialogs->ConfirmOverwrite(this, fileName))
        return;
    FPage.ReportData = CurrentReportData(Simulated); // an answer may have come in meanwhile
    SetState(psSavingPDF);
    // An empty result means the PDF was written; otherwise it holds the error text shown below.
    const QString error = SaveReportPdf(FPage, fileName);
    PrintPreviewProgress(1, 1);
    SetState(psReady);
    if (!error.isEmpty())
        FDialogs->ShowError(this, QStringLiteral("Save As PDF"),
                            QStringLiteral("%1 could not be saved:\n%2").arg(fileName, error));
}

// Toggles the frame and has the preview regenerate, which runs PaintPage again with the new flag.
void TPrintPreviewFrm::btnShowPrintAreaClick()
{
    FShowPrintArea = !FShowPrintArea;
    btnShowPrintArea->setChecked(FShowPrintArea);
    PrintPreview->updatePreview();
}

// Clamps to ZoomMin..ZoomMax and leaves any fit mode, so zooming in at ZoomMax stays there. The
// preview takes a fraction, so 150 becomes 1.5.
void TPrintPreviewFrm::SetZoom(int percent)
{
    FZoom = std::clamp(percent, ZoomMin, ZoomMax);
    FZoomState = zsZoomOther;
    PrintPreview->setZoomFactor(FZoom / 100.0);
    PrintPreviewZoomChange();
}

// Sets the mode, lets the preview fit, then reads the resulting factor back into FZoom.
// zsZoomOther instead reapplies the stored percent, and SetZoom reports the change itself, hence
// the early return.
void TPrintPreviewFrm::SetZoomState(TZoomState state)
{
    FZoomState = state;
    switch (state) {
    case zsZoomToWidth:
        PrintPreview->fitToWidth();
        break;
    case zsZoomToHeight:
        FitToHeight();
        break;
    case zsZoomToFit:
        PrintPreview->fitInView();
        break;
    case zsZoomOther:
        SetZoom(FZoom);
        return;
    }
    TakeZoomFromPreview();
}

// Scales so that the bounds of everything in the scene fill the viewport height. Nothing changes
// when the scene is missing or empty, or its height is not positive. The scene is measured in
// printer units, so the printer-to-screen DPI ratio turns the view scale into the zoom factor. For
// example, an 800 pixel viewport with bounds 8000 units high, a 600 dpi printer and a 96 dpi
// screen give 800/8000 × 600/96 = 0.625.
void TPrintPreviewFrm::FitToHeight()
{
    auto* view = PrintPreview->findChild<QGraphicsView*>();
    if (!view || !view->scene() || view->scene()->items().isEmpty())
        return;
    const QRectF page = view->scene()->itemsBoundingRect();
    if (page.height() <= 0)
        return;
    const double scale = view->viewport()->height() / page.height();
    PrintPreview->setZoomFactor(scale * FPrinter->logicalDpiY() / PrintPreview->logicalDpiY());
}

// Rounds the preview's factor to a percent and clamps it, so 0.713 shows as 71; the mode is left
// as it is.
void TPrintPreviewFrm::TakeZoomFromPreview()
{
    FZoom = std::clamp(static_cast<int>(std::lround(PrintPreview->zoomFactor() * 100)), ZoomMin, ZoomMax);
    PrintPreviewZoomChange();
}

// The preview keeps the width and whole-page fits itself when it regenerates, so only FZoom needs
// updating. The height fit is redone in eventFilter instead.
void TPrintPreviewFrm::PreviewChanged()
{
    PrintPreviewChange();
    if (FZoomState == zsZoomToWidth || FZoomState == zsZoomToFit)
        TakeZoomFromPreview();
}

// SetZoom clamps, so a step past a limit stops at ZoomMax, or at ZoomMin when zooming out.
void TPrintPreviewFrm::btnZoomInClick()
{
    SetZoom(FZoom + ZoomStep);
}

void TPrintPreviewFrm::btnZoomOutClick()
{
    SetZoom(FZoom - ZoomStep);
}

// Cycles actual size → page width → page height → whole page → actual size, and any other zoom
// goes to actual size first. This matches the next mode and hint that PrintPreviewZoomChange puts
// on the button.
void TPrintPreviewFrm::btnZoomClick()
{
    switch (FZoomState) {
    case zsZoomOther:
        if (FZoom != 100)
            SetZoom(100);
        else
            SetZoomState(zsZoomToWidth);
        break;
    case zsZoomToWidth:
        SetZoomState(zsZoomToHeight);
        break;
    case zsZoomToHeight:
        SetZoomState(zsZoomToFit);
        break;
    case zsZoomToFit:
        SetZoom(100);
        break;
    }
}

void TPrintPreviewFrm::ZoomActualSizeClick()
{
    SetZoom(100);
}

void TPrintPreviewFrm::ZoomPageWidthClick()
{
    SetZoomState(zsZoomToWidth);
}

void TPrintPreviewFrm::ZoomPageHeightClick()
{
    SetZoomState(zsZoomToHeight);
}

void TPrintPreviewFrm::ZoomWholePageClick()
{
    SetZoomState(zsZoomToFit);
}

// The panel and page buttons are refreshed from the page the preview reports afterwards.
void TPrintPreviewFrm::GoToPage(int page)
{
    PrintPreview->setCurrentPage(page);
    PrintPreviewChange();
}

void TPrintPreviewFrm::btnFirstPageClick()
{
    GoToPage(1);
}

void TPrintPreviewFrm::btnPreviousPageClick()
{
    GoToPage(PrintPreview->currentPage() - 1);
}

void TPrintPreviewFrm::btnNextPageClick()
{
    GoToPage(PrintPreview->currentPage() + 1);
}

void TPrintPreviewFrm::btnLastPageClick()
{
    GoToPage(PrintPreview->pageCount());
}

// With no pages the panel shows Page 0 of 0 and all four page buttons are off; page 1 of 3 enables
// only Next and Last.
void TPrintPreviewFrm::PrintPreviewChange()
{
    const int current = PrintPreview->pageCount() > 0 ? PrintPreview->currentPage() : 0;
    const int total = PrintPreview->pageCount();
    FPanels[pnPage]->setText(QStringLiteral("Page %1 of %2").arg(current).arg(total));
    btnFirstPage->setEnabled(current > 1);
    btnPreviousPage->setEnabled(current > 1);
    btnNextPage->setEnabled(current < total);
    btnLastPage->setEnabled(current < total);
}

// Ready restores the cursor and enables saving only when pages exist; printing also needs an
// installed printer. The editing states change nothing and skip the repaint. Every other state
// counts as busy.
void TPrintPreviewFrm::PrintPreviewStateChange()
{
    switch (FState) {
    case psReady:
        if (FCursorOverridden) {
            QApplication::restoreOverrideCursor();
            FCursorOverridden = false;
        }
        btnSaveToPDF->setEnabled(PrintPreview->pageCount() > 0);
        btnPrint->setEnabled(PrinterInstalled() && PrintPreview->pageCount() > 0);
        btnPageSetup->setEnabled(true);
        PrintPreviewChange();
        FPanels[pnProgress]->clear();
        FPanels[pnActivity]->clear();
        break;
    case psEditing:
    case psReplacing:
    case psInserting:
        return;
    default: {
        const QCursor cursor(FState == psCreating ? Qt::BusyCursor : Qt::WaitCursor);
        // Changing the cursor instead of pushing a new one keeps at most one override per window
        // on Qt's cursor stack, so the single restore in the ready state or the destructor removes
        // it.
        if (FCursorOverridden)
            QApplication::changeOverrideCursor(cursor);
        else
            QApplication::setOverrideCursor(cursor);
        FCursorOverridden = true;
        btnSaveToPDF->setEnabled(false);
        btnPrint->setEnabled(false);
        btnPageSetup->setEnabled(false);
        switch (FState) {
        case psCreating:
            // Paper, orientation and units are shown only in the creating state, which every page
            // or printer setup change passes through via GeneratePages.
            FPanels[pnPaper]->setText(FPageSetup.pageSize().name());
            FPanels[pnOrientation]->setText(FPageSetup.orientation() == QPageLayout::Landscape
                                                ? QStringLiteral("Landscape")
                                                : QStringLiteral("Portrait"));
            FPanels[pnUnits]->setText(QStringLiteral("1/10 mm"));
            FPanels[pnActivity]->setText(QStringLiteral("Creating pages..."));
            break;
        case psPrinting:
            FPanels[pnActivity]->setText(QStringLiteral("Printing pages..."));
            break;
        case psLoading:
            FPanels[pnActivity]->setText(QStringLiteral("Loading pages from file..."));
            break;
        case psSaving:
            FPanels[pnActivity]->setText(QStringLiteral("Saving pages to file..."));
            break;
        case psSavingPDF:
            FPanels[pnActivity]->setText(QStringLiteral("Saving pages as PDF..."));
            break;
        case psSavingTIF:
            FPanels[pnActivity]->setText(QStringLiteral("Saving pages as multi-frame TIFF..."));
            break;
        default:
            break;
        }
        break;
    }
    }
    // repaint paints at once, so the cursor and panels are shown before synchronous work such as
    // printing starts.
    if (isVisible())
        repaint();
}

void TPrintPreviewFrm::PrintPreviewZoomChange()
{
    // The percent sign comes first, e.g. %100; zoom in and zoom out are disabled at the limits.
    FPanels[pnZoom]->setText(QLatin1Char('%') + QString::number(FZoom));
    btnZoomOut->setEnabled(ZoomMin < FZoom);
    btnZoomIn->setEnabled(FZoom < ZoomMax);

    // `checked` marks the current mode in the menu, and `next` is the mode btnZoomClick goes to,
    // whose icon and hint the button shows. A zoom that is neither 100 percent nor a fit checks
    // nothing and offers actual size.
    QAction* checked = nullptr;
    QAction* next = ZoomActualSize;
    QString hint = QStringLiteral("Zoom to actual size");
    switch (FZoomState) {
    case zsZoomToWidth:
        checked = ZoomPageWidth;
        next = ZoomPageHeight;
        hint = QStringLiteral("Zoom to page height");
        break;
    case zsZoomToHeight:
        checked = ZoomPageHeight;
        next = ZoomWholePage;
        hint = QStringLiteral("Zoom to whole page");
        break;
    case zsZoomToFit:
        checked = ZoomWholePage;
        break;
    case zsZoomOther:
        if (FZoom == 100) {
            checked = ZoomActualSize;
            next = ZoomPageWidth;
            hint = QStringLiteral("Zoom to page width");
        }
        break;
    }
    for (QAction* item : {ZoomActualSize, ZoomPageWidth, ZoomPageHeight, ZoomWholePage})
        item->setChecked(item == checked);
    btnZoom->setIcon(next->icon());
    btnZoom->setText(hint);
    btnZoom->setToolTip(hint);
}

void TPrintPreviewFrm::PrintPreviewProgress(int Done, int Total)
{
    // One decimal in the user's locale, and 0 when Total is not positive; e.g. 1 of 1 gives
    // 100.0%, with a decimal comma in locales that use one.
    const double percent = Total > 0 ? 100.0 * Done / Total : 0.0;
    FPanels[pnProgress]->setText(QLocale().toString(percent, 'f', 1) + QLatin1Char('%'));
    // The status bar is repainted at once, but only while it is visible.
    if (StatusBar->isVisible())
        StatusBar->repaint();
}
