// "Service Journal..." of the main window and its window: offered only to a logged-in user, newest first,
// filtered by serial, dates and kind, entries made while it is open on top, damaged lines named, and
// "Export CSV..." writing what is shown. The model is checked with QAbstractItemModelTester.
#include "app/LoginDlg.h"
#include "app/MainForm.h"
#include "app/ServiceJournalDlg.h"
#include "app/ServiceJournalModel.h"
#include "comm/APPDataModule.h"
#include "journal/JournalTable.h"
#include "journal/ServiceJournal.h"
#include "util/AppPaths.h"
#include "widgets/MessageBoxes.h"

#include "../support/FakeTransport.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a journal entry stamped 10:00 on the given day, with the same user, program, port and
// device id every time. Only the register name, serial and kind vary, so the tests tell rows apart
// by the register column.
TJournalEntry Entry(const QString& field, QDate day, const QString& serial,
                    TJournalKind kind = TJournalKind::Write)
{
    const QDateTime time(day, QTime(10, 0));
    TJournalEntry entry;
    // Gives the local time an explicit UTC offset equal to the local offset at that moment, so the
    // stamp keeps its wall-clock time and also carries its offset.
    entry.Time = time.toOffsetFromUtc(time.offsetFromUtc());
    entry.User = QStringLiteral("Restricted Access");
    entry.Program = QStringLiteral("Orvan Instrument Toolbox");
    entry.Version = QStringLiteral("0.1.0");
    entry.Port = QStringLiteral("/dev/ttyUSB0");
    entry.DeviceId = QStringLiteral("K2040");
    entry.Serial = serial;
    entry.Kind = kind;
    entry.Register = field;
    // Every entry carries the same two written values, so no check here tells entries apart by
    // them.
    entry.Written = {QStringLiteral("0001"), QStringLiteral("1")};
    return entry;
}

// Collects the display text of one column, top row first, so a whole column can be compared with a
// list in a single QCOMPARE.
QStringList Column(const QAbstractItemModel* model, int column)
{
    QStringList cells;
    for (int row = 0; row < model->rowCount(); ++row)
        cells << model->index(row, column).data().toString();
    return cells;
}

// Returns the captions of the menu bar's top-level actions in order. This is how the tests see
// what the main window offers before and after login.
QStringList MenuTexts(QMainWindow* window)
{
    QStringList texts;
    for (QAction* action : window->menuBar()->actions())
        texts << action->text();
    return texts;
}

} // namespace

class TestServiceJournalDlg : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void offeredOnlyToALoggedInUser();
    void newestFirstWithCaptionedColumns();
    void filters_data();
    void filters();
    void entryMadeWhileOpenComesOnTop();
    void damagedLineIsNamed();
    void exportWritesWhatIsShown();
    void modelStaysSound();

private:
    void LogIn();
    TServiceJournalDlg* OpenJournal();

    // Each test function gets a fresh set of these objects from init, and cleanup releases them in
    // a fixed order.
    std::unique_ptr<QTemporaryDir> FConfig;
    std::unique_ptr<TMessageBoxRecorder> FBoxes;
    std::unique_ptr<TMainForm> FForm;
    std::unique_ptr<TAPPDataModule> FModule;
    std::unique_ptr<TServiceJournal> FJournal;
};

void TestServiceJournalDlg::init()
{
    // A new temporary directory is made the config directory for each test, before the form,
    // module and journal are created.
    FConfig = std::make_unique<QTemporaryDir>();
    AppPaths::SetConfigDir(FConfig->path());
    FBoxes = std::make_unique<TMessageBoxRecorder>();
    FForm = std::make_unique<TMainForm>();
    FModule = std::make_unique<TAPPDataModule>([] { return std::make_unique<TFakeTransport>(); });
    // The four entries cover two months and two serials. A (2 Nov), B (20 Nov) and D (13 Dec) are
    // writes for 00012, and C (1 Dec) is a command for 00077.
    FJournal = std::make_unique<TServiceJournal>();
    // Written out of order: the window sorts.
    for (const TJournalEntry& entry :
         {Entry("B", QDate(2026, 11, 20), "00012"), Entry("A", QDate(2026, 11, 2), "00012"),
          Entry("C", QDate(2026, 12, 1), "00077", TJournalKind::Command),
          Entry("D", QDate(2026, 12, 13), "00012")})
        QVERIFY(FJournal->Append(entry));
    FForm->show();
}

void TestServiceJournalDlg::cleanup()
{
    // The dialog is deleted through its guarded pointer while the form still exists. data() is
    // null when the dialog is already gone, and deleting null does nothing.
    delete ServiceJournalDlg.data();
    FForm.reset();
    FJournal.reset();
    FModule.reset();
    FBoxes.reset();
}

void TestServiceJournalDlg::LogIn()
{
    // Waits for the login action to be enabled, picks the first user and clicks the button. The
    // login dialog must have closed before the helper returns.
    QTRY_VERIFY(FForm->acLogin->isEnabled());
    FForm->acLogin->trigger();
    QVERIFY(LoginDlg);
    LoginDlg->cbUser->setCurrentIndex(0);
    LoginDlg->btnLogin->click();
    QTRY_VERIFY(!LoginDlg);
}

TServiceJournalDlg* TestServiceJournalDlg::OpenJournal()
{
    LogIn();
    // qWaitFor gives up after its default five seconds. The caller then gets null and fails on
    // QVERIFY(dialog) instead of triggering a disabled action.
    if (!QTest::qWaitFor([this] { return FForm->acServiceJournal->isEnabled(); }))
        return nullptr;
    FForm->acServiceJournal->trigger();
    // The result is read from the guarded pointer that the action fills, so it is null if
    // triggering opened no dialog.
    return ServiceJournalDlg.data();
}

void TestServiceJournalDlg::offeredOnlyToALoggedInUser()
{
    // Before login the menu bar holds only "Login...", so the journal entry is not even visible.
    QCOMPARE(MenuTexts(FForm.get()), QStringList{"Login..."});
    QTRY_VERIFY(!FForm->acServiceJournal->isEnabled());
    // Calls the slot directly, bypassing the disabled action, so the slot itself must refuse when
    // nobody is logged in.
    FForm->acServiceJournalExecute(); // triggered another way, it still refuses
    QVERIFY(!ServiceJournalDlg);

    TServiceJournalDlg* dialog = OpenJournal();
    QVERIFY(dialog);
    QCOMPARE(MenuTexts(FForm.get()), (QStringList{"Logoff", "Service Journal..."}));
    QVERIFY(dialog->isVisible() && dialog->isWindow());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Service Journal"));
    QVERIFY(!dialog->isModal()); // the main window and the panels go on working beside it
    // A second trigger while the window is open must reuse it, so the guarded pointer still holds
    // the same object.
    FForm->acServiceJournal->trigger();
    QCOMPARE(ServiceJournalDlg.data(), dialog); // one window, brought to the front

    FForm->acLogoff->trigger();
    // Logging off must destroy the window and null the guarded pointer. QTRY allows this to happen
    // only after events are processed.
    QTRY_VERIFY(!ServiceJournalDlg);
    QTRY_VERIFY(!FForm->acServiceJournal->isEnabled());
}

void TestServiceJournalDlg::newestFirstWithCaptionedColumns()
{
    TServiceJournalDlg* dialog = OpenJournal();
    QVERIFY(dialog);
    const QAbstractItemModel* model = dialog->JournalGrid->model();
    QCOMPARE(model->columnCount(), int(JournalColumnCount));
    for (int column = 0; column < JournalColumnCount; ++column) {
        QVERIFY(!model->headerData(column, Qt::Horizontal).toString().isEmpty());
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), JournalColumnCaption(column));
    }
    // Rows are sorted newest first: D (13 Dec), C (1 Dec), B (20 Nov), A (2 Nov). init appended
    // them as B, A, C, D.
    QCOMPARE(Column(model, jcRegister), (QStringList{"D", "C", "B", "A"}));
    QCOMPARE(model->index(1, jcKind).data().toString(), QStringLiteral("Command"));
    // Entry() sets no value read before the write, so the before column shows the text "not read".
    QCOMPARE(model->index(0, jcBefore).data().toString(), QStringLiteral("not read"));
    QCOMPARE(dialog->lblStatus->text(), QStringLiteral("4 of 4 entries shown."));
    // A screen reader names the table and every filter by its caption.
    QCOMPARE(dialog->JournalGrid->accessibleName(), QStringLiteral("Service Journal"));
    QStringList captions;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        // Pairs each label that has a buddy with the buddy's object name, proving which control
        // each caption names. The list is sorted so the check does not depend on the order
        // findChildren returns.
        if (label->buddy())
            captions << label->text() + QLatin1Char('=') + label->buddy()->objectName();
    }
    captions.sort();
    QCOMPARE(captions, (QStringList{"&From:=deSince", "&Kind:=cbKind", "&Serial:=cbSerial", "&To:=deUntil"}));
    QCOMPARE(dialog->btnExportCsv->text(), QStringLiteral("Export CSV..."));
}

void TestServiceJournalDlg::filters_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("kind"); // index in "Kind:"
    QTest::addColumn<QDate>("since");
    QTest::addColumn<QDate>("until");
    QTest::addColumn<QStringList>("shown");
    const QDate any(2000, 1, 1);
    // With both From and To set to 2000-01-01, every entry is still shown, so the dialog treats
    // that date as no bound.
    QTest::newRow("everything") << "" << 0 << any << any << QStringList{"D", "C", "B", "A"};
    QTest::newRow("a serial") << "00012" << 0 << any << any << QStringList{"D", "B", "A"};
    QTest::newRow("commands") << "" << 2 << any << any << QStringList{"C"};
    QTest::newRow("writes") << "" << 1 << any << any << QStringList{"D", "B", "A"};
    QTest::newRow("script runs") << "" << 3 << any << any << QStringList{};
    // From is inclusive: 20 Nov keeps B, which is dated that day, and drops A.
    QTest::newRow("from a day") << "" << 0 << QDate(2026, 11, 20) << any << QStringList{"D", "C", "B"};
    // To is inclusive too: 20 Nov keeps B and A and drops C and D.
    QTest::newRow("up to a day") << "" << 0 << any << QDate(2026, 11, 20) << QStringList{"B", "A"};
    // Serial 00012 leaves D, B and A, and all three are writes. 3 Nov to 1 Dec then drops A (2
    // Nov) and D (13 Dec), leaving B.
    QTest::newRow("all three") << "00012" << 1 << QDate(2026, 11, 3) << QDate(2026, 12, 1)
                               << QStringList{"B"};
}

void TestServiceJournalDlg::filters()
{
    QFETCH(QString, serial);
    QFETCH(int, kind);
    QFETCH(QDate, since);
    QFETCH(QDate, until);
    QFETCH(QStringList, shown);
    TServiceJournalDlg* dialog = OpenJournal();
    QVERIFY(dialog);
    // Both serials in the journal must be offered at an index above 0. findText returns -1 when
    // the text is missing, so > 0 also rules out the first item.
    QCOMPARE(dialog->cbSerial->findText("00077") > 0 && dialog->cbSerial->findText("00012") > 0, true);
    // The serial is typed into the editable combo, not picked from it, and the table follows the
    // edit text.
    dialog->cbSerial->setEditText(serial);
    dialog->cbKind->setCurrentIndex(kind);
    dialog->deSince->setDate(since);
    dialog->deUntil->setDate(until);
    QCOMPARE(Column(dialog->JournalGrid->model(), jcRegister), shown);
    // The second number is every entry held, not only the ones that match.
    QCOMPARE(dialog->lblStatus->text(), QStringLiteral("%1 of 4 entries shown.").arg(shown.size()));
}

void TestServiceJournalDlg::entryMadeWhileOpenComesOnTop()
{
    TServiceJournalDlg* dialog = OpenJournal();
    QVERIFY(dialog);
    dialog->cbSerial->setEditText("00012");
    // Entries appended to the journal reach the open window without reopening it. Both are dated
    // today, so they sort above all of init's entries.
    FJournal->Append(Entry("E", QDate::currentDate(), "00012"));
    FJournal->Append(Entry("F", QDate::currentDate(), "00099")); // not this instrument: not shown
    QCOMPARE(Column(dialog->JournalGrid->model(), jcRegister), (QStringList{"E", "D", "B", "A"}));
    QVERIFY(dialog->cbSerial->findText("00099") > 0);
    // Four rows match 00012 out of the six entries now held, F included.
    QCOMPARE(dialog->lblStatus->text(), QStringLiteral("4 of 6 entries shown."));
    dialog->cbSerial->setEditText(QString());
    // Clearing the serial brings F back, so it was stored and only filtered out.
    QCOMPARE(Column(dialog->JournalGrid->model(), jcRegister), (QStringList{"F", "E", "D", "C", "B", "A"}));
}

void TestServiceJournalDlg::damagedLineIsNamed()
{
    // FileFor picks the journal file for a given time. A December 2026 time gives the file that
    // already holds C and D.
    const QString file = FJournal->Store().FileFor(Entry("X", QDate(2026, 12, 1), "1").Time);
    QFile damaged(file);
    QVERIFY(damaged.open(QIODevice::Append));
    damaged.write("{\"format\":1,\"time\":\"2026-12-13T1");
    damaged.close();
    TServiceJournalDlg* dialog = OpenJournal();
    QVERIFY(dialog);
    // The damaged line is skipped, and the four readable entries still load.
    QCOMPARE(dialog->JournalGrid->model()->rowCount(), 4);
    QVERIFY2(
        dialog->lblStatus->text().startsWith(
            "4 of 4 entries shown. 1 damaged line was skipped: journal-2026-12.jsonl line 3: not valid JSON"),
        qPrintable(dialog->lblStatus->text()));
    // The damage is reported only in the status line; no message box is shown.
    QVERIFY(FBoxes->Shown().isEmpty());
}

void TestServiceJournalDlg::exportWritesWhatIsShown()
{
    TServiceJournalDlg* dialog = OpenJournal();
    QVERIFY(dialog);
    dialog->cbSerial->setEditText("00012");
    dialog->btnExportCsv->click();
    auto* files = dialog->findChild<QFileDialog*>();
    QVERIFY(files);
    QVERIFY(files->isVisible());
    QCOMPARE(files->acceptMode(), QFileDialog::AcceptSave);
    const QString path = FConfig->filePath("shown.csv");
    // Emitting fileSelected acts as if the user picked this path. The file exists right after, so
    // the export runs from that signal.
    Q_EMIT files->fileSelected(path);
    files->close();
    QFile csv(path);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    // The file must equal JournalCsv of the model's shown entries, so only the filtered rows are
    // exported, in the order shown.
    QCOMPARE(text, JournalCsv(dialog->Model()->ShownEntries()));
    // Each line ends in CRLF: one header plus D, B and A for serial 00012.
    QCOMPARE(text.count(QStringLiteral("\r\n")), 4); // the header and the three entries shown
    QVERIFY(text.indexOf(",D,") < text.indexOf(",B,") && text.indexOf(",B,") < text.indexOf(",A,"));
    QVERIFY(!text.contains(",C,"));

    // A path under a missing folder makes ExportTo return false and show exactly one error box.
    QVERIFY(!dialog->ExportTo(FConfig->filePath("no/such/folder/x.csv")));
    QCOMPARE(FBoxes->Shown().size(), 1);
    QCOMPARE(FBoxes->Shown()[0].Kind, TMessageKind::Error);
}

void TestServiceJournalDlg::modelStaysSound()
{
    TServiceJournalModel model;
    // The tester watches the model's signals and data through every change below. It fails the
    // test on any breach of the QAbstractItemModel rules.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetEntries(FJournal->Read().Entries);
    QCOMPARE(model.rowCount(), 4);
    TJournalFilter filter;
    filter.Serial = QStringLiteral("00012");
    model.SetFilter(filter);
    QCOMPARE(model.rowCount(), 3);
    // With the filter on, E (00012) becomes a new top row, while F (00077) is stored but hidden.
    // Rows go from 3 to 4 and entries from 4 to 6.
    model.AddNewest(Entry("E", QDate(2026, 12, 14), "00012"));
    model.AddNewest(Entry("F", QDate(2026, 12, 14), "00077"));
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.index(0, jcRegister).data().toString(), QStringLiteral("E"));
    // A cell's tooltip gives the same text as its display.
    QCOMPARE(model.index(0, jcRegister).data(Qt::ToolTipRole).toString(), QStringLiteral("E"));
    QCOMPARE(model.EntryCount(), 6);
    model.SetFilter({});
    QCOMPARE(model.rowCount(), 6);
    // An empty list takes the rows down to zero.
    model.SetEntries({});
    QCOMPARE(model.rowCount(), 0);
}

QTEST_MAIN(TestServiceJournalDlg)
#include "tst_ServiceJournalDlg.moc"
