/*
 * Shows the service journal in a filterable table for a logged-in user. Refresh reads the whole
 * journal into the model and reports damaged lines that were skipped and files that could not be
 * read. The filter controls only narrow what the model shows, and entries reported by the
 * journal's Appended signal are added without rereading. The status line joins the shown-of-total
 * counts with the last damage report, and CSV export writes only the entries currently shown. At
 * most one dialog exists, reached through the global pointer, which empties when the dialog
 * deletes itself on close.
 */
#include "app/ServiceJournalDlg.h"

#include "app/ServiceJournalModel.h"
#include "comm/APPDataModule.h"
#include "journal/JournalTable.h"
#include "journal/ServiceJournal.h"
#include "widgets/MessageBoxes.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

QPointer<TServiceJournalDlg> ServiceJournalDlg;

namespace {

// A date edit at its minimum shows "any": that end of the range is open.
const QDate AnyDate(2000, 1, 1);

constexpr int RowHeight = 22;
// One width per journal column, in column order. The array is sized by JournalColumnCount, so a
// new column needs a width here.
constexpr int ColumnWidths[JournalColumnCount] = {190, 110, 170, 110, 110, 80, 80, 200, 150, 170, 200, 220};

bool LoggedIn()
{
    // usNone means nobody is logged in. Without a data module, nobody counts as logged in.
    return APPDataModule && APPDataModule->UserState() != usNone;
}

QDateEdit* NewDateEdit(const char* name, QWidget* parent)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The minimum doubles as the "any" value, because setSpecialValueText shows its text in place
    // of the minimum date.
    edit->setMinimumDate(AnyDate);
    edit->setSpecialValueText(QStringLiteral("any"));
    edit->setDate(AnyDate);
    return edit;
}

QDate DateOf(const QDateEdit* edit)
{
    // A null QDate leaves that end of the range open. For example, From left at its minimum
    // filters by the To date alone.
    return edit->date() == AnyDate ? QDate() : edit->date();
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TServiceJournalDlg::TServiceJournalDlg(QWidget* parent)
    : QDialog(parent), cbSerial(new QComboBox(this)), cbKind(new QComboBox(this)),
      deSince(NewDateEdit("deSince", this)), deUntil(NewDateEdit("deUntil", this)),
      btnRefresh(new QPushButton(QStringLiteral("Refresh"), this)), JournalGrid(new QTableView(this)),
      lblStatus(new QLabel(this)), btnExportCsv(new QPushButton(QStringLiteral("Export CSV..."), this)),
      btnClose(new QPushButton(QStringLiteral("Close"), this)), FModel(new TServiceJournalModel(this))
{
    setObjectName(QStringLiteral("ServiceJournalDlg"));
    setWindowTitle(QStringLiteral("Service Journal"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1100, 600);

    cbSerial->setObjectName(QStringLiteral("cbSerial"));
    // The field is editable so any serial can be typed, and NoInsert keeps typed text out of the
    // list, which only ShowSerials fills.
    cbSerial->setEditable(true);
    cbSerial->setInsertPolicy(QComboBox::NoInsert);
    cbSerial->setMinimumWidth(120);
    cbSerial->lineEdit()->setPlaceholderText(QStringLiteral("every instrument"));
    cbKind->setObjectName(QStringLiteral("cbKind"));
    // -1 marks All, and FilterChanged treats any negative value as no kind filter.
    cbKind->addItem(QStringLiteral("All"), -1);
    for (TJournalKind kind : {TJournalKind::Write, TJournalKind::Command, TJournalKind::ScriptRun})
        cbKind->addItem(JournalKindText(kind), int(kind));
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnExportCsv->setObjectName(QStringLiteral("btnExportCsv"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // With no auto-default buttons, Enter in a filter field presses none of them.
    btnClose->setAutoDefault(false);
    btnExportCsv->setAutoDefault(false);
    btnRefresh->setAutoDefault(false);

    JournalGrid->setObjectName(QStringLiteral("JournalGrid"));
    JournalGrid->setAccessibleName(QStringLiteral("Service Journal"));
    JournalGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    JournalGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    JournalGrid->setWordWrap(false);
    JournalGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    JournalGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    JournalGrid->verticalHeader()->hide();
    // Fixed rows and widths: a journal of many entries opens without measuring its cells.
    JournalGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    JournalGrid->verticalHeader()->setDefaultSectionSize(RowHeight);
    JournalGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    JournalGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    JournalGrid->setModel(FModel);
    for (int column = 0; column < JournalColumnCount; ++column)
        JournalGrid->setColumnWidth(column, ColumnWidths[column]);

    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto* filters = new QHBoxLayout;
    filters->addWidget(Caption(QStringLiteral("&Serial:"), cbSerial, this));
    filters->addWidget(cbSerial);
    filters->addSpacing(12);
    filters->addWidget(Caption(QStringLiteral("&Kind:"), cbKind, this));
    filters->addWidget(cbKind);
    filters->addSpacing(12);
    filters->addWidget(Caption(QStringLiteral("&From:"), deSince, this));
    filters->addWidget(deSince);
    filters->addWidget(Caption(QStringLiteral("&To:"), deUntil, this));
    filters->addWidget(deUntil);
    filters->addStretch();
    filters->addWidget(btnRefresh);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(btnExportCsv);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(JournalGrid, 1);
    layout->addLayout(bottom);

    connect(cbSerial, &QComboBox::editTextChanged, this, &TServiceJournalDlg::FilterChanged);
    connect(cbKind, &QComboBox::currentIndexChanged, this, &TServiceJournalDlg::FilterChanged);
    connect(deSince, &QDateEdit::dateChanged, this, &TServiceJournalDlg::FilterChanged);
    connect(deUntil, &QDateEdit::dateChanged, this, &TServiceJournalDlg::FilterChanged);
    connect(btnRefresh, &QPushButton::clicked, this, &TServiceJournalDlg::btnRefreshClick);
    connect(btnExportCsv, &QPushButton::clicked, this, &TServiceJournalDlg::btnExportCsvClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Without a journal object the dialog never hears of new entries and shows only what Refresh
    // read.
    if (ServiceJournal)
        connect(ServiceJournal, &TServiceJournal::Appended, this, &TServiceJournalDlg::EntryAdded);

    // Fills the table at once. With nobody logged in it stays empty until a later refresh.
    btnRefreshClick();
}

TServiceJournalDlg* TServiceJournalDlg::Open(QWidget* parent)
{
    // Returns null and opens nothing while nobody is logged in.
    if (!LoggedIn())
        return nullptr;
    // WA_DeleteOnClose frees a closed dialog and empties the pointer, so the next call builds a
    // fresh one, while an open one is only raised and activated.
    if (!ServiceJournalDlg) {
        ServiceJournalDlg = new TServiceJournalDlg(parent);
        // A window of its own beside the main window, not one that blocks it.
        ServiceJournalDlg->setWindowFlag(Qt::Window, true);
    }
    ServiceJournalDlg->show();
    ServiceJournalDlg->raise();
    ServiceJournalDlg->activateWindow();
    return ServiceJournalDlg;
}

void TServiceJournalDlg::btnRefreshClick()
{
    if (!LoggedIn())
        return;
    // Each refresh rereads everything and replaces the model's entries. Without a journal object
    // the reading is empty.
    TJournalReading reading = ServiceJournal ? ServiceJournal->Read() : TJournalReading{};
    QStringList problems;
    if (!reading.Damaged.empty()) {
        // The first few by place; the rest by number, so the line stays readable.
        constexpr std::size_t Named = 3;
        QStringList lines;
        // For example, with five damaged lines the first three are named and " and 2 more"
        // follows, giving "5 damaged lines were skipped: a; b; c and 2 more."
        for (std::size_t i = 0; i < reading.Damaged.size() && i < Named; ++i)
            lines << reading.Damaged[i].Text();
        QString list = lines.join(QStringLiteral("; "));
        if (reading.Damaged.size() > Named)
            list += QStringLiteral(" and %1 more").arg(reading.Damaged.size() - Named);
        problems << (reading.Damaged.size() == 1 ? QStringLiteral("1 damaged line was skipped: %1.").arg(list)
                                                 : QStringLiteral("%1 damaged lines were skipped: %2.")
                                                       .arg(reading.Damaged.size())
                                                       .arg(list));
    }
    for (const QString& file : reading.Unreadable)
        problems << QStringLiteral("Not readable: %1.").arg(file);
    // Kept so that each later status update, after a filter change or a new entry, still shows the
    // problems of the last reading.
    FDamage = problems.join(QLatin1Char(' '));
    FModel->SetEntries(std::move(reading.Entries));
    ShowSerials();
    ShowStatus();
}

void TServiceJournalDlg::FilterChanged()
{
    TJournalFilter filter;
    filter.Serial = cbSerial->currentText().trimmed();
    filter.Since = DateOf(deSince);
    filter.Until = DateOf(deUntil);
    // The All entry carries -1, which leaves the kind open.
    const int kind = cbKind->currentData().toInt();
    if (kind >= 0)
        filter.Kind = TJournalKind(kind);
    FModel->SetFilter(filter);
    ShowStatus();
}

void TServiceJournalDlg::EntryAdded(const TJournalEntry& entry)
{
    // The entry joins the loaded ones without a reread of the journal.
    FModel->AddNewest(entry);
    // The serial list is rebuilt only for a non-empty serial it does not hold yet.
    if (entry.Serial && !entry.Serial->isEmpty() && cbSerial->findText(*entry.Serial) < 0)
        ShowSerials();
    ShowStatus();
}

void TServiceJournalDlg::ShowSerials()
{
    const QString typed = cbSerial->currentText();
    // The blocker keeps clear and setEditText from firing editTextChanged, so rebuilding the list
    // does not refilter on the way. The text the user typed is put back afterwards, and the empty
    // first item lets the user pick every instrument again.
    const QSignalBlocker blocker(cbSerial);
    cbSerial->clear();
    cbSerial->addItem(QString());
    cbSerial->addItems(FModel->Serials());
    cbSerial->setEditText(typed);
}

void TServiceJournalDlg::ShowStatus()
{
    const QString shown =
        QStringLiteral("%1 of %2 entries shown.").arg(FModel->rowCount()).arg(FModel->EntryCount());
    lblStatus->setText(FDamage.isEmpty() ? shown : shown + QLatin1Char(' ') + FDamage);
}

void TServiceJournalDlg::btnExportCsvClick()
{
    if (!LoggedIn())
        return;
    // The file dialog is non-modal: open() returns at once, the path arrives through fileSelected,
    // and the file dialog frees itself when closed.
    auto* dialog = new QFileDialog(this, QStringLiteral("Export Service Journal"), QString(),
                                   QStringLiteral("CSV files (*.csv);;All files (*)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->selectFile(QStringLiteral("ServiceJournal.csv"));
    const QPointer<TServiceJournalDlg> self(this);
    // The guard skips the export if this dialog is gone by the time a file is chosen.
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        if (self)
            self->ExportTo(path);
    });
    dialog->open();
}

bool TServiceJournalDlg::ExportTo(const QString& path)
{
    QString error;
    // Only the entries the current filter shows are exported.
    const std::vector<const TJournalEntry*> shown = FModel->ShownEntries();
    if (ExportJournalCsv(path, shown, &error))
        return true;
    // The error text comes from ExportJournalCsv, and the dialog stays open unchanged.
    MessageBoxes::Error(this, error);
    return false;
}
