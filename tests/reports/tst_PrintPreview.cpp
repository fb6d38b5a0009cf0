// The report window, offscreen: tool bar, zoom, status bar, page setup, saving as PDF.
#include "reports/PageSetupDialog.h"
#include "reports/PrintPreviewFrm.h"
#include "widgets/MessageBoxes.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// These metatype declarations let TActiveInstrument and TPageRect be used as QTest data columns
// and fetched with QFETCH.
Q_DECLARE_METATYPE(TActiveInstrument)
Q_DECLARE_METATYPE(TPageRect)

namespace {

// Answers the window's dialogs as a test tells it to and notes what was asked.
class TFakeDialogs : public TPreviewDialogs
{
public:
    std::optional<QPageLayout> PageSetupAnswer; // nothing: cancelled
    std::optional<QPageSize> PrinterPaper;      // nothing: cancelled
    QString SaveAnswer;                         // empty: cancelled
    QString PrintTo;                            // the printer's file; empty: printing cancelled
    // PrintDialogs counts every call to Print, including cancelled ones. This lets a test tell
    // whether the print dialog was reached at all.
    int PrintDialogs = 0;
    bool OverwriteAnswer = false;
    // ProposedName stays empty until the save dialog is asked for a file name. askBeforeGoingOut
    // uses that as its sign that the save dialog opened.
    QString ProposedName;
    QStringList OverwriteQuestions;
    QStringList Errors;

    // Returning false leaves the layout untouched and tells the window the dialog was cancelled,
    // so it should keep its page as it is.
    bool PageSetup(QWidget*, QPageLayout& pageSetup) override
    {
        if (!PageSetupAnswer)
            return false;
        pageSetup = *PageSetupAnswer;
        return true;
    }
    // Only the paper size is put on the printer. printerSetupTakesPaper expects the window to copy
    // it into its page setup and recreate the page.
    bool PrinterSetup(QWidget*, QPrinter& printer) override
    {
        if (!PrinterPaper)
            return false;
        printer.setPageSize(*PrinterPaper);
        return true;
    }
    // The count goes up before the cancel check. When accepted, the output goes to a file so the
    // test can read the PDF back.
    bool Print(QWidget*, QPrinter& printer) override
    {
        ++PrintDialogs;
        if (PrintTo.isEmpty())
            return false;
        printer.setOutputFileName(PrintTo);
        return true;
    }
    QString SavePdfFileName(QWidget*, const QString& proposedName) override
    {
        ProposedName = proposedName;
        return SaveAnswer;
    }
    bool ConfirmOverwrite(QWidget*, const QString& fileName) override
    {
        OverwriteQuestions << fileName;
        return OverwriteAnswer;
    }
    // Only the message is kept and the title is dropped. Tests check how many errors there were
    // and which file name they contain.
    void ShowError(QWidget*, const QString&, const QString& message) override { Errors << message; }
};

// The status bar labels are found as StatusPanel0, StatusPanel1 and so on. If one is missing, the
// "<no panel>" text makes a comparison fail with a readable value instead of dereferencing null.
QString PanelText(const TPrintPreviewFrm& window, int panel)
{
    auto* label = window.findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel));
    return label ? label->text() : QStringLiteral("<no panel>");
}

QToolButton* Button(const TPrintPreviewFrm& window, const char* name)
{
    return window.findChild<QToolButton*>(QLatin1String(name));
}

QAction* MenuItem(const TPrintPreviewFrm& window, const char* name)
{
    return window.findChild<QAction*>(QLatin1String(name));
}

// The texts of all checked zoom items are joined with '+'. An empty result means none is checked,
// and "A+B" would expose two items checked at once.
QString CheckedZoomItem(const TPrintPreviewFrm& window)
{
    QStringList checked;
    for (const char* name : {"ZoomActualSize", "ZoomPageWidth", "ZoomPageHeight", "ZoomWholePage"}) {
        if (MenuItem(window, name)->isChecked())
            checked << MenuItem(window, name)->text();
    }
    return checked.join(QLatin1Char('+'));
}

// A missing or unreadable file gives an empty array, so a later startsWith("%PDF-") check reads as
// "not saved".
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPrintPreview : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void windowAndToolBar();
    void statusAfterCreation();
    void zoomCycle();
    void zoomLimits_data();
    void zoomLimits();
    void zoomWithoutMenuItem();
    void proposedPdfName_data();
    void proposedPdfName();
    void saveToPdf_data();
    void saveToPdf();
    void saveToPdfFailure();
    void pageSetup_data();
    void pageSetup();
    void printerSetupTakesPaper();
    void printableAreaToggle();
    void pageSetupDialog();
    void pageSetupDialogPaper_data();
    void pageSetupDialogPaper();
    void executeOpensModally_data();
    void executeOpensModally();
    void openShowsWithoutWaiting();
    void pageRedrawnOnActivation();
    void savedPdfTakesTheRecordsOfNow();
    void zoomButtonCanBePressed();
    void pdfDialogFilters();
    void askBeforeGoingOut_data();
    void askBeforeGoingOut();

private:
    TPrintPreviewFrm* NewWindow();

    // The recorder is created before the window in init and destroyed after it in cleanup, so it
    // is in place for every message box the window shows.
    std::unique_ptr<TMessageBoxRecorder> FMessages;
    std::unique_ptr<TPrintPreviewFrm> FWindow;
    // This pointer does not own anything: the window owns the fakes after SetDialogs. It stays
    // valid only until FWindow is reset, which is why cleanup nulls it.
    TFakeDialogs* FDialogs = nullptr;
    int FCreations = 0;
    // One entry is added per StateChanged signal. Clearing the list just before an action keeps
    // only that action's transitions.
    QStringList FActivity; // panel 6 whenever the state changed
};

// The signal is connected before show(). As a result, the first page creation is counted:
// statusAfterCreation expects exactly one creation and the activity "Creating pages..." followed
// by an empty panel. FWindow is assigned first, so the slot can read panel 6 from it.
TPrintPreviewFrm* TestPrintPreview::NewWindow()
{
    FWindow = std::make_unique<TPrintPreviewFrm>();
    auto dialogs = std::make_unique<TFakeDialogs>();
    FDialogs = dialogs.get();
    FWindow->SetDialogs(std::move(dialogs));
    connect(FWindow.get(), &TPrintPreviewFrm::StateChanged, this, [this](TPreviewState state) {
        if (state == psCreating)
            ++FCreations;
        FActivity << PanelText(*FWindow, 6);
    });
    FWindow->resize(1000, 800);
    FWindow->show();
    return FWindow.get();
}

// Every text of the identity is filled in, so askBeforeGoingOut's question about unread values
// only comes up when a row clears one. The counters are reset before NewWindow so they count only
// this window.
void TestPrintPreview::init()
{
    // Every value of the identity read: printing and saving go ahead without a question.
    Common_Data_DeviceData = TCommon_Data_DeviceData();
    Common_Data_DeviceData.ManufacturerDeviceID = QStringLiteral("DET-01");
    Common_Data_DeviceData.ManufacturerID = QStringLiteral("ORVAN");
    Common_Data_DeviceData.OEMDeviceID = QStringLiteral("OEM-D1");
    Common_Data_DeviceData.OEMID = QStringLiteral("ACME");
    Common_Data_DeviceData.Serial = QStringLiteral("00012");
    Common_Data_DeviceData.Version = QStringLiteral("1.23");
    FMessages = std::make_unique<TMessageBoxRecorder>();
    FCreations = 0;
    FActivity.clear();
    NewWindow();
}

// The window is destroyed before the recorder is checked. A queued answer that no question
// consumed then fails the test. The K6040 records are reset because askBeforeGoingOut fills them.
void TestPrintPreview::cleanup()
{
    FWindow.reset();
    FDialogs = nullptr;
    QCOMPARE(FMessages->UnansweredQuestions(), 0);
    FMessages.reset();
    Common_Data_DeviceData = TCommon_Data_DeviceData();
    K6040_Params_Data = TK6040_Params();
    K6040_Scan_Data = TK6040_Scan();
}

void TestPrintPreview::windowAndToolBar()
{
    QCOMPARE(FWindow->windowTitle(), QStringLiteral("Report Print Preview"));
    QCOMPARE(FWindow->objectName(), QStringLiteral("PrintPreviewFrm"));
    QCOMPARE(PrintPreviewFrm, FWindow.get());

    // Each entry is a separator "|" or a button's tooltip. The zoom button is listed by objectName
    // because its tooltip changes with the zoom state. Actions whose widget is not a QToolButton
    // are skipped.
    auto* bar = FWindow->findChild<QToolBar*>();
    QVERIFY(bar);
    QStringList order;
    for (QAction* action : bar->actions()) {
        if (action->isSeparator()) {
            order << QStringLiteral("|");
        } else if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
            order << (button->objectName() == QLatin1String("btnZoom") ? button->objectName()
                                                                       : button->toolTip());
        }
    }
    QCOMPARE(order, (QStringList{"Page Setup", "Printer Setup", "Print", "|", "Save to PDF", "|",
                                 "Show Printable Area", "Zoom In", "btnZoom", "Zoom Out", "|", "First Page",
                                 "Previous Page", "Next Page", "Last Page"}));
    QVERIFY(Button(*FWindow, "btnShowPrintArea")->isCheckable());
    QVERIFY(Button(*FWindow, "btnShowPrintArea")->isChecked());
    QCOMPARE(Button(*FWindow, "btnZoom")->menu(),
             FWindow->findChild<QMenu*>(QStringLiteral("ZoomPopupMenu")));
}

void TestPrintPreview::statusAfterCreation()
{
    QCOMPARE(FCreations, 1);
    QCOMPARE(FWindow->State(), psReady);
    // One creation produces two state changes: panel 6 shows the creating text and is then
    // cleared.
    QCOMPARE(FActivity, (QStringList{"Creating pages...", ""}));
    QCOMPARE(PanelText(*FWindow, 0), QStringLiteral("Page 1 of 1"));
    // The percent sign comes before the number in panel 1, as in "%100".
    QCOMPARE(PanelText(*FWindow, 1), QStringLiteral("%100"));
    QCOMPARE(PanelText(*FWindow, 2), QStringLiteral("A4"));
    QCOMPARE(PanelText(*FWindow, 3), QStringLiteral("Portrait"));
    QCOMPARE(PanelText(*FWindow, 4), QStringLiteral("1/10 mm"));
    QCOMPARE(PanelText(*FWindow, 5), QString());
    QVERIFY(Button(*FWindow, "btnSaveToPDF")->isEnabled());
    QVERIFY(Button(*FWindow, "btnPageSetup")->isEnabled());
    // Print is enabled only when the machine has at least one printer, so the expected value
    // follows the test machine.
    QCOMPARE(Button(*FWindow, "btnPrint")->isEnabled(), !QPrinterInfo::availablePrinters().isEmpty());
    // With a single page, all four paging buttons stay disabled.
    for (const char* name : {"btnFirstPage", "btnPreviousPage", "btnNextPage", "btnLastPage"})
        QVERIFY2(!Button(*FWindow, name)->isEnabled(), name);
    // A4 measures 2100 × 2970 in 0.1 mm. With margins of 20 mm on the left, 10 at the top, 10 on
    // the right and 15 at the bottom, the bounds are left 200, top 100, right 2100 − 100 = 2000
    // and bottom 2970 − 150 = 2820.
    QCOMPARE(FWindow->Page().PageBoundsAfterMargin(), (TPageRect{200, 100, 2000, 2820}));
}

void TestPrintPreview::zoomCycle()
{
    QToolButton* zoom = Button(*FWindow, "btnZoom");
    QCOMPARE(FWindow->Zoom(), 100);
    QCOMPARE(CheckedZoomItem(*FWindow), QStringLiteral("Actual Size"));
    QCOMPARE(zoom->toolTip(), QStringLiteral("Zoom to page width"));
    // Each click moves on to the next zoom state. The tooltip and the icon then describe the step
    // after it: page width, page height, whole page, actual size (zsZoomOther at 100), and back to
    // page width. The fifth step shows the cycle repeating.
    const std::tuple<TZoomState, const char*, const char*, const char*> steps[] = {
        {zsZoomToWidth, "Page Width", "Zoom to page height", "ZoomPageHeight"},
        {zsZoomToHeight, "Page Height", "Zoom to whole page", "ZoomWholePage"},
        {zsZoomToFit, "Whole Page", "Zoom to actual size", "ZoomActualSize"},
        {zsZoomOther, "Actual Size", "Zoom to page width", "ZoomPageWidth"},
        {zsZoomToWidth, "Page Width", "Zoom to page height", "ZoomPageHeight"},
    };
    for (const auto& [state, checked, hint, nextItem] : steps) {
        zoom->click();
        QCOMPARE(FWindow->ZoomState(), state);
        QCOMPARE(CheckedZoomItem(*FWindow), QLatin1String(checked));
        QCOMPARE(zoom->toolTip(), QLatin1String(hint));
        // The icons are compared by cacheKey, so the button must show the same icon object as the
        // menu item the next click will select.
        QCOMPARE(zoom->icon().cacheKey(), MenuItem(*FWindow, nextItem)->icon().cacheKey());
        QCOMPARE(PanelText(*FWindow, 1), QLatin1Char('%') + QString::number(FWindow->Zoom()));
    }
}

void TestPrintPreview::zoomLimits_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("reached");
    QTest::addColumn<QString>("disabled");
    QTest::addColumn<QString>("enabled");
    // The rows show a step of 10. From 990, one click in reaches the 1000 maximum and disables
    // Zoom In. From 20, one click out reaches the 10 minimum. From 10, one click in reaches 20
    // without disabling either button.
    QTest::newRow("in to the top") << 990 << "btnZoomIn" << 1000 << "btnZoomIn"
                                   << "btnZoomOut";
    QTest::newRow("out to the bottom") << 20 << "btnZoomOut" << 10 << "btnZoomOut"
                                       << "btnZoomIn";
    QTest::newRow("in from the bottom") << 10 << "btnZoomIn" << 20 << ""
                                        << "btnZoomOut";
}

void TestPrintPreview::zoomLimits()
{
    QFETCH(int, start);
    QFETCH(QString, button);
    QFETCH(int, reached);
    QFETCH(QString, disabled);
    QFETCH(QString, enabled);
    FWindow->SetZoom(start);
    Button(*FWindow, qPrintable(button))->click();
    QCOMPARE(FWindow->Zoom(), reached);
    QCOMPARE(PanelText(*FWindow, 1), QStringLiteral("%%1").arg(reached));
    if (!disabled.isEmpty())
        QVERIFY(!Button(*FWindow, qPrintable(disabled))->isEnabled());
    QVERIFY(Button(*FWindow, qPrintable(enabled))->isEnabled());
    // A disabled button does nothing; the limit holds.
    Button(*FWindow, qPrintable(button))->click();
    QVERIFY(FWindow->Zoom() >= FWindow->ZoomMin && FWindow->Zoom() <= FWindow->ZoomMax);
}

void TestPrintPreview::zoomWithoutMenuItem()
{
    // 110 + 10 = 120 matches no menu item, so no item is checked and the state is zsZoomOther. At
    // any zoom other than 100, the zoom button then offers to return to actual size.
    FWindow->SetZoom(110);
    Button(*FWindow, "btnZoomIn")->click();
    QCOMPARE(FWindow->Zoom(), 120);
    QCOMPARE(FWindow->ZoomState(), zsZoomOther);
    QCOMPARE(CheckedZoomItem(*FWindow), QString());
    QCOMPARE(Button(*FWindow, "btnZoom")->toolTip(), QStringLiteral("Zoom to actual size"));
    QCOMPARE(Button(*FWindow, "btnZoom")->icon().cacheKey(),
             MenuItem(*FWindow, "ZoomActualSize")->icon().cacheKey());
    // The zoom button then goes back to 100 %.
    Button(*FWindow, "btnZoom")->click();
    QCOMPARE(FWindow->Zoom(), 100);
    QCOMPARE(CheckedZoomItem(*FWindow), QStringLiteral("Actual Size"));
}

void TestPrintPreview::proposedPdfName_data()
{
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("name");
    QTest::newRow("detector") << "DET-01"
                              << "00012"
                              << "DET-01_00012.pdf";
    QTest::newRow("never answered") << ""
                                    << ""
                                    << "_.pdf";
    QTest::newRow("blank kept") << "K 6040"
                                << "12"
                                << "K 6040_12.pdf";
    // The name is the device ID, '_', the serial and ".pdf". The slash and the NUL character each
    // become '_'. For example, "DET/01" gives "DET_01", and joined with '_' and a NUL serial the
    // result is "DET_01__.pdf".
    QTest::newRow("no folders from an id") << "DET/01" << QString(QChar(0)) << "DET_01__.pdf";
}

void TestPrintPreview::proposedPdfName()
{
    QFETCH(QString, deviceId);
    QFETCH(QString, serial);
    QFETCH(QString, name);
    TCommon_Data_DeviceData device;
    device.ManufacturerDeviceID = deviceId;
    device.Serial = serial;
    QCOMPARE(TPrintPreviewFrm::ProposedPdfName(device), name);
}

void TestPrintPreview::saveToPdf_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("saved");
    QTest::newRow("new file") << false << false << true;
    QTest::newRow("existing, replaced") << true << true << true;
    QTest::newRow("existing, kept") << true << false << false;
}

void TestPrintPreview::saveToPdf()
{
    QFETCH(bool, exists);
    QFETCH(bool, replace);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DET-01_00012.pdf"));
    // The existing file holds the 7 bytes "earlier". A kept file must still contain exactly those
    // bytes, which proves nothing was written over it.
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("earlier") == 7);
    }
    FDialogs->SaveAnswer = path;
    FDialogs->OverwriteAnswer = replace;
    FActivity.clear();

    Button(*FWindow, "btnSaveToPDF")->click();

    QCOMPARE(FDialogs->ProposedName, QStringLiteral("DET-01_00012.pdf"));
    // The overwrite question is asked only when the chosen file already exists, and with the full
    // path. Refusing it also leaves the activity empty, so saving never starts.
    const QStringList questions = exists ? QStringList{path} : QStringList();
    QCOMPARE(FDialogs->OverwriteQuestions, questions);
    const QByteArray contents = ReadFile(path);
    QCOMPARE(contents.startsWith("%PDF-"), saved);
    if (!saved)
        QCOMPARE(contents, QByteArray("earlier"));
    const QStringList activity = saved ? QStringList{"Saving pages as PDF...", ""} : QStringList();
    QCOMPARE(FActivity, activity);
    QVERIFY(FDialogs->Errors.isEmpty());
    QCOMPARE(FWindow->State(), psReady);
    QVERIFY(Button(*FWindow, "btnSaveToPDF")->isEnabled());
}

void TestPrintPreview::saveToPdfFailure()
{
    QTemporaryDir dir;
    // The folder "missing" does not exist in the temporary directory, so writing fails. The one
    // error must name the file, no file may be left behind, and the window must return to psReady.
    FDialogs->SaveAnswer = dir.filePath(QStringLiteral("missing/report.pdf"));
    Button(*FWindow, "btnSaveToPDF")->click();
    QCOMPARE(FDialogs->Errors.size(), 1);
    QVERIFY(FDialogs->Errors.first().contains(QLatin1String("report.pdf")));
    QVERIFY(!QFile::exists(FDialogs->SaveAnswer));
    QCOMPARE(FWindow->State(), psReady);
}

void TestPrintPreview::pageSetup_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("creations");
    // A 25 mm top margin is 250 in 0.1 mm. A cancelled dialog keeps the 100 and causes no second
    // page creation.
    QTest::newRow("top margin 25 mm") << true << 250 << 2;
    QTest::newRow("cancelled") << false << 100 << 1;
}

void TestPrintPreview::pageSetup()
{
    QFETCH(bool, confirmed);
    QFETCH(int, top);
    QFETCH(int, creations);
    if (confirmed) {
        // Starting from the window's own layout means only the top margin differs from the
        // default.
        QPageLayout setup = FWindow->PageSetup();
        QVERIFY(setup.setTopMargin(25));
        FDialogs->PageSetupAnswer = setup;
    }
    Button(*FWindow, "btnPageSetup")->click();
    QCOMPARE(FCreations, creations);
    QCOMPARE(FWindow->Page().PageBoundsAfterMargin(), (TPageRect{200, top, 2000, 2820}));
    // The page bounds are in tenths of a millimetre while the layout is in millimetres, so 250 /
    // 10 = 25.
    QCOMPARE(FWindow->PageSetup().margins(QPageLayout::Millimeter).top(), top / 10.0);
}

void TestPrintPreview::printerSetupTakesPaper()
{
    FDialogs->PrinterPaper = QPageSize(QPageSize::Letter);
    Button(*FWindow, "btnPrinterSetup")->click();
    // Letter paper, 2159 × 2794 in 0.1 mm, with the same margins gives a right edge of 2159 − 100
    // = 2059 and a bottom edge of 2794 − 150 = 2644.
    QCOMPARE(FCreations, 2);
    QCOMPARE(FWindow->PageSetup().pageSize().id(), QPageSize::Letter);
    QCOMPARE(PanelText(*FWindow, 2), QPageSize::name(QPageSize::Letter));
    // Letter is 215.9 x 279.4 mm; the margins stay.
    QCOMPARE(FWindow->Page().PageBoundsAfterMargin(), (TPageRect{200, 100, 2059, 2644}));

    // Cancelling printer setup must not recreate the page, so the count stays at 2.
    FDialogs->PrinterPaper.reset();
    Button(*FWindow, "btnPrinterSetup")->click();
    QCOMPARE(FCreations, 2);
}

void TestPrintPreview::printableAreaToggle()
{
    QToolButton* toggle = Button(*FWindow, "btnShowPrintArea");
    toggle->click();
    QVERIFY(!toggle->isChecked());
    toggle->click();
    QVERIFY(toggle->isChecked());
    // Hiding and showing the printable area again does not change the page count.
    QCOMPARE(PanelText(*FWindow, 0), QStringLiteral("Page 1 of 1"));
}

void TestPrintPreview::pageSetupDialog()
{
    TPageSetupDialog dialog(DefaultPageSetup());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Page Setup"));
    // Spin boxes are looked up by objectName on each call, so edit() returns null for a misspelt
    // name.
    auto edit = [&](const char* name) { return dialog.findChild<QDoubleSpinBox*>(QLatin1String(name)); };
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("cbPaper"))->currentText(),
             QPageSize::name(QPageSize::A4));
    const std::pair<const char*, double> shown[] = {{"edPaperWidth", 210}, {"edPaperHeight", 297},
                                                    {"edMarginLeft", 20},  {"edMarginTop", 10},
                                                    {"edMarginRight", 10}, {"edMarginBottom", 15}};
    for (const auto& [name, value] : shown) {
        QCOMPARE(edit(name)->value(), value);
        QCOMPARE(edit(name)->suffix(), QStringLiteral(" mm"));
        // Every input is reached through its caption.
        const auto labels = dialog.findChildren<QLabel*>();
        // Every spin box must be the buddy of some label, so the label's shortcut moves focus to
        // it.
        QVERIFY2(
            std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == edit(name); }),
            name);
    }
    QCOMPARE(edit("edMarginLeft")->minimum(), 0.0);
    // With a named paper size, the paper width cannot be edited. pageSetupDialogPaper shows that
    // it becomes editable only for "Custom".
    QVERIFY(!edit("edPaperWidth")->isEnabled());

    edit("edMarginTop")->setValue(25);
    QPageLayout chosen = dialog.PageLayout();
    QCOMPARE(chosen.margins(QPageLayout::Millimeter), QMarginsF(20, 25, 10, 15));
    QCOMPARE(chosen.pageSize().id(), QPageSize::A4);
    QCOMPARE(chosen.orientation(), QPageLayout::Portrait);
    QCOMPARE(BoundsAfterMargin(chosen), (TPageRect{200, 250, 2000, 2820}));

    // Margins that leave no paper cannot be confirmed.
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isEnabled());
    // With a 10 mm top margin on A4, OK turns off at a 272 mm bottom margin and back on at 271.9.
    edit("edMarginBottom")->setValue(272);
    QVERIFY(!ok->isEnabled());
    edit("edMarginBottom")->setValue(271.9);
    QVERIFY(ok->isEnabled());
}

void TestPrintPreview::pageSetupDialogPaper_data()
{
    QTest::addColumn<QPageLayout>("start");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<TPageRect>("bounds");
    // A landscape A4 start keeps its orientation, and its size shows as 297 × 210. That gives
    // right 2970 − 100 = 2870 and bottom 2100 − 150 = 1950. A5 portrait (148 × 210) gives 1380 and
    // 1950. Custom 200 × 250 gives 1900 and 2350.
    QTest::newRow("A4 landscape keeps its orientation")
        << QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(20, 10, 10, 15),
                       QPageLayout::Millimeter, QMarginsF())
        << "" << 297.0 << 210.0 << TPageRect{200, 100, 2870, 1950};
    QTest::newRow("to A5") << DefaultPageSetup() << QPageSize::name(QPageSize::A5) << 148.0 << 210.0
                           << TPageRect{200, 100, 1380, 1950};
    QTest::newRow("custom") << DefaultPageSetup() << "Custom" << 200.0 << 250.0
                            << TPageRect{200, 100, 1900, 2350};
}

void TestPrintPreview::pageSetupDialogPaper()
{
    QFETCH(QPageLayout, start);
    QFETCH(QString, paper);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(TPageRect, bounds);
    TPageSetupDialog dialog(start);
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("cbPaper"));
    // An empty paper name leaves the combo box at the start layout's paper.
    if (!paper.isEmpty())
        combo->setCurrentIndex(combo->findText(paper));
    auto* w = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("edPaperWidth"));
    auto* h = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("edPaperHeight"));
    QCOMPARE(w->isEnabled(), paper == QLatin1String("Custom"));
    if (paper == QLatin1String("Custom")) {
        w->setValue(width);
        h->setValue(height);
    }
    QCOMPARE(w->value(), width);
    QCOMPARE(h->value(), height);
    const QPageLayout chosen = dialog.PageLayout();
    QCOMPARE(chosen.orientation(), start.orientation());
    QCOMPARE(BoundsAfterMargin(chosen), bounds);
}

void TestPrintPreview::executeOpensModally_data()
{
    QTest::addColumn<TActiveInstrument>("instrument");
    QTest::newRow("detector") << aiK6040;
    QTest::newRow("autosampler") << aiK7290;
}

void TestPrintPreview::executeOpensModally()
{
    QFETCH(TActiveInstrument, instrument);
    FWindow.reset();
    QCOMPARE(PrintPreviewFrm, nullptr);
    QWidget owner;
    std::optional<TActiveInstrument> seen;
    bool modal = false;
    bool simulated = false;
    QString pageText;
    // Execute blocks until the modal window closes. A zero-delay timer set up before the call
    // therefore fires inside the window's event loop. It records what it sees and rejects the
    // window, which lets Execute return.
    QTimer::singleShot(0, &owner, [&] {
        if (!PrintPreviewFrm)
            return;
        seen = PrintPreviewFrm->ActiveInstrument;
        modal = PrintPreviewFrm->isModal() && PrintPreviewFrm->parentWidget() == &owner;
        simulated = PrintPreviewFrm->Page().ReportData.Simulated;
        pageText = PanelText(*PrintPreviewFrm, 0);
        PrintPreviewFrm->reject();
    });
    TPrintPreviewFrm::Execute(instrument, &owner, true);
    QCOMPARE(seen, instrument);
    QVERIFY(modal);
    QVERIFY(simulated);
    QCOMPARE(pageText, QStringLiteral("Page 1 of 1"));
    // Closed and gone: nothing of it stays with the owner.
    QCOMPARE(PrintPreviewFrm, nullptr);
    QVERIFY(owner.findChildren<TPrintPreviewFrm*>().isEmpty());
}

void TestPrintPreview::openShowsWithoutWaiting()
{
    FWindow.reset();
    QWidget owner;
    owner.show();
    // Open returns at once with the window already showing and application-modal. The QPointer
    // turns null when the window deletes itself after reject.
    QPointer<TPrintPreviewFrm> window = TPrintPreviewFrm::Open(aiK2040, &owner, true);
    QCOMPARE(PrintPreviewFrm, window.data());
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    QCOMPARE(window->parentWidget(), &owner);
    QCOMPARE(window->Page().ActiveInstrument, aiK2040);
    QVERIFY(window->Page().ReportData.Simulated);
    window->reject();
    QTRY_VERIFY(!window); // freed on closing
    QCOMPARE(PrintPreviewFrm, nullptr);
}

void TestPrintPreview::pageRedrawnOnActivation()
{
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    const int creations = FCreations;
    // An answer arrives while the window is open: the record changes, the page does not yet.
    Common_Data_DeviceData.Serial = QStringLiteral("00099");
    QCOMPARE(FWindow->Page().ReportData.DeviceData.Serial, QStringLiteral("00012"));

    // Activating another window and then the preview again triggers a new page creation, which
    // picks up the changed serial.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    FWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    QTRY_COMPARE(FWindow->Page().ReportData.DeviceData.Serial, QStringLiteral("00099"));
    QVERIFY(FCreations > creations);
    QCOMPARE(FWindow->State(), psReady);
    QCOMPARE(PanelText(*FWindow, 0), QStringLiteral("Page 1 of 1"));
}

void TestPrintPreview::savedPdfTakesTheRecordsOfNow()
{
    QTemporaryDir dir;
    FDialogs->SaveAnswer = dir.filePath(QStringLiteral("protocol.pdf"));
    // There is no reactivation here: clicking save by itself takes the current record. Both the
    // proposed name and the page's serial follow the new values.
    Common_Data_DeviceData.ManufacturerDeviceID = QStringLiteral("PUMP-2040");
    Common_Data_DeviceData.Serial = QStringLiteral("00077");
    Button(*FWindow, "btnSaveToPDF")->click();
    QCOMPARE(FDialogs->ProposedName, QStringLiteral("PUMP-2040_00077.pdf"));
    QCOMPARE(FWindow->Page().ReportData.DeviceData.Serial, QStringLiteral("00077"));
    QVERIFY(ReadFile(FDialogs->SaveAnswer).startsWith("%PDF-"));
}

void TestPrintPreview::zoomButtonCanBePressed()
{
    QToolButton* zoom = Button(*FWindow, "btnZoom");
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(zoom);
    QVERIFY(button && button->actionInterface());
    // The accessible name follows the tooltip. The press action behaves like a click, moving to
    // page width, and the name then offers page height.
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Zoom to page width"));
    QVERIFY(button->state().hasPopup);
    const QStringList actions = button->actionInterface()->actionNames();
    QVERIFY2(actions.contains(QAccessibleActionInterface::pressAction()), qPrintable(actions.join(',')));
    QVERIFY(actions.contains(QAccessibleActionInterface::showMenuAction()));
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(FWindow->ZoomState(), zsZoomToWidth);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Zoom to page height"));
}

void TestPrintPreview::pdfDialogFilters()
{
    QStringList filters;
    QString title;
    // The real dialogs class is used here. Its file dialog is modal, so the zero-delay timer runs
    // inside the dialog's event loop, reads the title and filters, and rejects the dialog.
    // SavePdfFileName then returns an empty name.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        filters = dialog->nameFilters();
        title = dialog->windowTitle();
        dialog->reject();
    });
    TPreviewDialogs dialogs;
    QCOMPARE(dialogs.SavePdfFileName(FWindow.get(), QStringLiteral("DET-01_00012.pdf")), QString());
    QCOMPARE(title, QStringLiteral("Save As PDF"));
    // "All Files" matches names without a dot too.
    QCOMPARE(filters, (QStringList{"PDF Files (*.pdf)", "All Files (*)"}));
}

void TestPrintPreview::askBeforeGoingOut_data()
{
    QTest::addColumn<TActiveInstrument>("instrument");
    QTest::addColumn<bool>("oemRead");
    QTest::addColumn<QStringList>("failed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question"); // empty: none asked
    QTest::addColumn<bool>("goesOut");

    // With the OEM ID cleared and "Version" reported as failed, two values are listed: "OEM ID"
    // and "Firmware Version". The question is this text followed by "Print anyway?" or "Save
    // anyway?".
    const QString unread = QStringLiteral(
        "2 values on this protocol were not read from the instrument: OEM ID, Firmware Version  ");
    // Each button gets three rows: with everything read there is no question; with values unread,
    // answering no stops before the dialog; answering yes goes on to it.
    for (const auto& [button, anyway] :
         {std::pair{"btnPrint", "Print anyway?"}, std::pair{"btnSaveToPDF", "Save anyway?"}}) {
        QTest::addRow("%s, all read", button)
            << aiK2040 << true << QStringList() << button << false << QString() << true;
        QTest::addRow("%s, unread, no", button) << aiK2040 << false << QStringList{"Version"} << button
                                                << false << unread + QLatin1String(anyway) << false;
        QTest::addRow("%s, unread, yes", button) << aiK2040 << false << QStringList{"Version"} << button
                                                 << true << unread + QLatin1String(anyway) << true;
    }
    // The detector's record holds every value, one of them from before a failed read.
    QTest::newRow("detector, failed read")
        << aiK6040 << true << QStringList{"u16_Integration_Time", "u16_DarkCur_Ref"} << "btnSaveToPDF"
        << false
        << "1 value on this protocol was not read from the instrument: Integration Time  Save anyway?"
        << false;
    // Compared with the previous row, listing only u16_DarkCur_Ref raises no question, while
    // adding u16_Integration_Time names "Integration Time". Only some failed registers lead to a
    // question.
    QTest::newRow("detector, all read")
        << aiK6040 << true << QStringList{"u16_DarkCur_Ref"} << "btnSaveToPDF" << false << QString() << true;
}

void TestPrintPreview::askBeforeGoingOut()
{
    QFETCH(TActiveInstrument, instrument);
    QFETCH(bool, oemRead);
    QFETCH(QStringList, failed);
    QFETCH(QString, button);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(bool, goesOut);
    // The detector's record is filled with every parameter and 612 reference and signal entries.
    // Apart from the cleared OEM ID, only FailedRegisters then decides whether a question is
    // asked.
    if (instrument == aiK6040) {
        Common_Data_DeviceData.Options[0] = true;
        for (QString* shown :
             {&K6040_Params_Data.u16_DAC_Offset_Zero_1, &K6040_Params_Data.u16_DAC_Offset_Zero_2,
              &K6040_Params_Data.u16_DAC_Offset_Span_1, &K6040_Params_Data.u16_DAC_Offset_Span_2,
              &K6040_Params_Data.u16_Integration_Time, &K6040_Params_Data.u16_FilterWL,
              &K6040_Params_Data.u32_Runtime_D2, &K6040_Params_Data.u32_Ignitions_D2,
              &K6040_Params_Data.u32_Energy_D2})
            *shown = QStringLiteral("1");
        K6040_Scan_Data.RefData = QStringList(612, QStringLiteral("00001F40"));
        K6040_Scan_Data.SignalData = QStringList(612, QStringLiteral("00001F40"));
    }
    if (!oemRead)
        Common_Data_DeviceData.OEMID.clear();
    // ActiveInstrument and FailedRegisters are set directly on the window, with no panel or read
    // involved.
    FWindow->ActiveInstrument = instrument;
    FWindow->FailedRegisters = failed;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("protocol.pdf"));
    const bool printing = button == QLatin1String("btnPrint");
    (printing ? FDialogs->PrintTo : FDialogs->SaveAnswer) = path;
    // An answer is queued only when a question is expected. cleanup fails the test if a queued
    // answer is left unused.
    if (!question.isEmpty())
        FMessages->QueueAnswer(answer);
    // The test machine may have no printer: the button then stands for one.
    Button(*FWindow, qPrintable(button))->setEnabled(true);

    Button(*FWindow, qPrintable(button))->click();

    if (question.isEmpty()) {
        QVERIFY(FMessages->Shown().isEmpty());
    } else {
        QCOMPARE(FMessages->Shown().size(), 1);
        const TShownMessage& asked = FMessages->Shown().first();
        QCOMPARE(asked.Kind, TMessageKind::Question);
        QCOMPARE(asked.Title, printing ? QStringLiteral("Print") : QStringLiteral("Save As PDF"));
        QCOMPARE(asked.Text, question);
    }
    // No cancels before any dialog of printing or saving opens.
    QCOMPARE(printing ? FDialogs->PrintDialogs : int(!FDialogs->ProposedName.isEmpty()), int(goesOut));
    // A PDF appears at the path only when the action goes ahead, whether that is printing to a
    // file or saving.
    QCOMPARE(ReadFile(path).startsWith("%PDF-"), goesOut);
    QVERIFY(FDialogs->Errors.isEmpty());
    QCOMPARE(FWindow->State(), psReady);
    // Going out, or stopping, leaves the page's serial at init's "00012", so neither path reads a
    // changed record.
    QCOMPARE(FWindow->Page().ReportData.DeviceData.Serial, QStringLiteral("00012"));
}

QTEST_MAIN(TestPrintPreview)
#include "tst_PrintPreview.moc"
