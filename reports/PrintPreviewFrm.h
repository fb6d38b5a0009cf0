// The report window: the test protocol as a page on screen, with page setup, printer setup, printing,
// saving as PDF, zoom and page navigation.
#pragma once

#include "reports/PreviewDialogs.h"
#include "reports/PreviewIcons.h"
#include "reports/ReportPage.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPrintPreviewWidget;
class QPrinter;
class QStatusBar;
class QToolBar;
class QToolButton;

enum TPreviewState
{
    psReady,
    psCreating,
    psPrinting,
    psEditing,
    psReplacing,
    psInserting,
    psLoading,
    psSaving,
    psSavingPDF,
    psSavingTIF,
};

enum TZoomState
{
    zsZoomOther,
    zsZoomToWidth,
    zsZoomToHeight,
    zsZoomToFit
};

class TPrintPreviewFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TPrintPreviewFrm(QWidget* owner = nullptr);
    ~TPrintPreviewFrm() override;

    // How a panel opens the report: a new window over `owner` for `instrument`, shown modally and gone
    // when it closes. It prints what the panel has left in the global records; `simulated` marks data
    // from a simulated instrument. Returns the dialog's result.
    static int Execute(TActiveInstrument instrument, QWidget* owner, bool simulated = false);
    // The same without waiting for it: the window blocks the program until it is closed and is freed then.
    // For a handler that must not run an event loop of its own. `failedRegisters`: registers whose last
    // read brought no value, so that the records hold an older value (or none) for them.
    static TPrintPreviewFrm* Open(TActiveInstrument instrument, QWidget* owner, bool simulated = false,
                                  const QStringList& failedRegisters = {});

    // Set by the opener before the window is shown.
    TActiveInstrument ActiveInstrument = aiK2040;
    bool Simulated = false;
    // Printing and saving ask first when the page holds values of these registers (or never read ones).
    QStringList FailedRegisters;

    // Draws the page anew from the current records and the page setup.
    void GeneratePages();

    void SetDialogs(std::unique_ptr<TPreviewDialogs> dialogs);

    const TReportPage& Page() const { return FPage; }
    QPageLayout PageSetup() const { return FPageSetup; }
    TPreviewState State() const { return FState; }
    int Zoom() const { return FZoom; }
    TZoomState ZoomState() const { return FZoomState; }
    // A zoom percentage, limited to ZoomMin..ZoomMax.
    void SetZoom(int percent);

    // ManufacturerDeviceID + "_" + Serial + ".pdf"; characters that cannot be in a file name become "_".
    static QString ProposedPdfName(const TCommon_Data_DeviceData& device);

    static constexpr int ZoomMin = 10;
    static constexpr int ZoomMax = 1000;
    static constexpr int ZoomStep = 10;

    // The page is generated when the window first shows.
    void setVisible(bool visible) override;

Q_SIGNALS:
    // After the window has shown the new state.
    void StateChanged(TPreviewState state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Each activation draws the page anew, so that a record changed meanwhile reaches page and PDF.
    bool event(QEvent* event) override;

private:
    void btnPageSetupClick();
    void btnPrinterSetupClick();
    void btnPrintClick();
    void btnSaveToPDFClick();
    void btnShowPrintAreaClick();
    void btnZoomInClick();
    void btnZoomOutClick();
    void btnZoomClick();
    void ZoomActualSizeClick();
    void ZoomPageWidthClick();
    void ZoomPageHeightClick();
    void ZoomWholePageClick();
    void btnFirstPageClick();
    void btnPreviousPageClick();
    void btnNextPageClick();
    void btnLastPageClick();

    void PrintPreviewChange();
    void PrintPreviewStateChange();
    void PrintPreviewZoomChange();
    void PrintPreviewProgress(int Done, int Total);

    QToolButton* AddButton(const char* name, const QString& hint, TPreviewIcon icon,
                           void (TPrintPreviewFrm::*handler)(), QToolButton* button = nullptr);
    QAction* AddZoomItem(const char* name, const QString& caption, TPreviewIcon icon,
                         void (TPrintPreviewFrm::*handler)());
    // Before the page leaves the program: asks once, naming the values that were not read from the
    // instrument, whether to go on. True when every value was read or the answer is Yes.
    bool MayGoOutWithUnreadValues(const QString& question, const QString& title);
    void PaintPage(QPrinter* printer);
    void ApplyPaperTo(QPrinter& printer) const;
    void SetState(TPreviewState state);
    void SetZoomState(TZoomState state);
    void FitToHeight();
    void TakeZoomFromPreview();
    void PreviewChanged();
    void GoToPage(int page);
    bool PrinterInstalled() const;

    QToolBar* ToolBar = nullptr;
    QToolButton* btnPageSetup = nullptr;
    QToolButton* btnPrinterSetup = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnSaveToPDF = nullptr;
    QToolButton* btnShowPrintArea = nullptr;
    QToolButton* btnZoomIn = nullptr;
    QToolButton* btnZoom = nullptr;
    QToolButton* btnZoomOut = nullptr;
    QToolButton* btnFirstPage = nullptr;
    QToolButton* btnPreviousPage = nullptr;
    QToolButton* btnNextPage = nullptr;
    QToolButton* btnLastPage = nullptr;
    QMenu* ZoomPopupMenu = nullptr;
    QAction* ZoomActualSize = nullptr;
    QAction* ZoomPageWidth = nullptr;
    QAction* ZoomPageHeight = nullptr;
    QAction* ZoomWholePage = nullptr;
    QPrintPreviewWidget* PrintPreview = nullptr;
    QStatusBar* StatusBar = nullptr;
    std::array<QLabel*, 7> FPanels{};

    std::unique_ptr<QPrinter> FPrinter;
    std::unique_ptr<TPreviewDialogs> FDialogs;
    TReportPage FPage;
    QPageLayout FPageSetup = DefaultPageSetup();
    TPreviewState FState = psReady;
    TZoomState FZoomState = zsZoomOther;
    int FZoom = 100;
    bool FShowPrintArea = true;
    bool FShown = false;
    bool FCursorOverridden = false;
};

// The report window while it exists.
extern QPointer<TPrintPreviewFrm> PrintPreviewFrm;
