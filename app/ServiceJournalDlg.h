// "Service Journal": the changes written to instruments, newest first, filtered by instrument serial, date
// range and kind, and exported as CSV as shown. A window of its own beside the main window, opened while a
// user is logged in; entries made while it is open come in at the top.
#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class TServiceJournalModel;
struct TJournalEntry;
struct TJournalReading;

class TServiceJournalDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TServiceJournalDlg(QWidget* parent = nullptr);

    // Opens the window over `parent`, or brings the open one to the front.
    static TServiceJournalDlg* Open(QWidget* parent);

    QComboBox* cbSerial;
    QComboBox* cbKind;
    QDateEdit* deSince;
    QDateEdit* deUntil;
    QPushButton* btnRefresh;
    QTableView* JournalGrid;
    QLabel* lblStatus;
    QPushButton* btnExportCsv;
    QPushButton* btnClose;

    TServiceJournalModel* Model() const { return FModel; }

    // Reads the journal again.
    void btnRefreshClick();
    void btnExportCsvClick();
    // Writes what is shown to `path`; a message says why when it cannot.
    bool ExportTo(const QString& path);

private:
    void FilterChanged();
    void EntryAdded(const TJournalEntry& entry);
    void ShowSerials();
    void ShowStatus();

    TServiceJournalModel* FModel;
    QString FDamage; // what reading found damaged, for the status line
};

extern QPointer<TServiceJournalDlg> ServiceJournalDlg;
