// The skeleton every instrument window is built on: binding to the data module, queueing reads and writes
// of named registers, the communication log, the status bar, and the identity page.
#pragma once

#include "comm/ComLog.h"
#include "comm/ComQueueItem.h"
#include "modbus/Modbus.h"
#include "panels/core/ParameterTable.h"

#include <QDateTime>
#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TComLogGrid;
class TFieldStates;
class THtmlStatusBar;
class TLabeledEdit;
class TTitleStrip;
class TTriStateCheckBox;
struct TJournalWriter;

class TDevicePanel : public QMainWindow
{
    Q_OBJECT
public:
    // Status bar panels: the live ones are 1 (port), 5 (queue) and 7 (line state).
    enum
    {
        sbPortLabel,
        sbPort,
        sbModel,
        sbModelState,
        sbQueueLabel,
        sbQueue,
        sbLineLabel,
        sbLine,
        sbSpare
    };

    explicit TDevicePanel(std::unique_ptr<TModbus> map, QWidget* parent = nullptr);
    ~TDevicePanel() override;

    // The register map every lookup, build and parse goes through.
    TModbus* ModBus;
    // Where every value shown came from (read, failed, never read), by register.
    TFieldStates* const FieldStates;
    // The last item this panel queued.
    TComQueueItemPtr TxItem;
    // Rows in the communication log.
    int FEventIndex = 0;

    TTitleStrip* StatusPanel;
    QToolBar* MainToolbar;
    QTabWidget* Pager;
    TComLog* ComLog;
    TComLogGrid* ComLogGrid = nullptr;
    QPushButton* btnClearCOMLog = nullptr;
    QPushButton* btnSaveCOMLog = nullptr;
    THtmlStatusBar* StatusBar;
    QTimer* StatusTimer;

    QAction* acExit;
    QAction* acSearchDevice;
    QAction* acSetupComPort;
    QAction* acConnect;
    QAction* acDisconnect;
    QAction* acPrint;
    QAction* acSaveLog;
    QAction* acReadInfo;
    QAction* acWriteInfo;

    // Identity page, when the panel has one.
    TLabeledEdit* EDeviceID = nullptr;
    TLabeledEdit* EManufacturerID = nullptr;
    TLabeledEdit* EOEMID = nullptr;
    TLabeledEdit* EOEMManufacturerID = nullptr;
    TLabeledEdit* ESerial = nullptr;
    std::array<TTriStateCheckBox*, 9> cbDC{};
    std::array<TTriStateCheckBox*, 4> cbOption{};
    QLabel* lblVersion = nullptr;

    // Queues a read of the register; returns at once.
    void SendRxCOMItem(const QString& AField);
    // Queues a write of a register text. A text that does not fit the register is refused with a message
    // and nothing is queued; the caller stops its sequence on false.
    bool SendTxCOMItem(const QString& AField, const QString& Data);
    // A number for a 16-bit (4 digits) or 32-bit (8 digits) register; out of range: a message naming the
    // field by `caption` and saying what was and was not sent, and false.
    bool SendTxValue(const QString& AField, qint64 value, const QString& caption = {});
    // Queues a request built by address (a gradient step, a block of the scan buffer).
    void SendAddressedItem(const QString& field, const QString& frame, TModBusAccess access);
    // Queues an item made elsewhere (by a headless sequence through the request factory), logged and
    // counted like the panel's own. An item that already has an owner keeps it.
    void SendItem(const TComQueueItemPtr& item);
    // The owner the panel's items carry: their reports come to ReceivePacket while the window is open.
    TComItemOwner ReplyOwner();
    // What the window knows of a write of `field` for the service journal: the user level, the instrument
    // and the register as read since the port was connected, and the field as its controls show it.
    TJournalWriter JournalWriter(const QString& field) const;

    // Reads of every row, in table order.
    void ReadParameters(TParameterTable table);
    // Writes of every row, in table order. Nothing is sent when a row's last read failed and it was not
    // typed over; otherwise stops at the first value that is not a number or does not fit.
    bool WriteParameters(TParameterTable table);
    // Queues the write of one row from its control; false (after a message) when it cannot. A control
    // nobody changed since it was read writes back the register's digits as read.
    bool WriteParameter(const TParameterRow& row);
    // Shows an answer in the control of its row; false when `field` has no row in the table.
    bool DecodeParameter(TParameterTable table, const QString& field, const TModBusTokens& tokens);
    // An edit for a row: its caption, suffix, hint and number mode.
    TLabeledEdit* CreateParameterEdit(const TParameterRow& row, QWidget* parent);
    // Binds the rows' controls to their registers, so that failed reads mark them (FieldStates).
    void BindParameters(TParameterTable table);
    // Nothing is sent and the user is told when one of `fields` is stale; true when all may be written.
    bool MayWrite(const QStringList& fields);

    void UpdateStatusBar();
    void StatusTimerTimer();
    void btnClearCOMLogClick();
    virtual void acConnectExecute();
    virtual void acDisconnectExecute();
    void acSetupComPortExecute();
    virtual void acReadInfoExecute();
    virtual void acWriteInfoExecute();
    void acSaveLogExecute();

    // The bodies of the panel unit's OnSendPacket / OnReceivePacket: the log of the line.
    void LogSentPacket(const TComQueueItemPtr& item);
    void LogReceivedPacket(const TComQueueItemPtr& item);
    // The report of an item this panel queued: a read's value is decoded into the controls and records,
    // a read that brought none leaves them as they are and marks them, a write the instrument refused or
    // left unanswered is told.
    virtual void ReceivePacket(const TComQueueItemPtr& item);

    // Whether an item brought a value: answered, not refused, with data. Time-outs, exception answers and
    // items that never went out bring none.
    static bool HasValue(const TComQueueItem& item, const TModBusTokens& tokens);

    bool PortOpen() const;
    TUserState UserState() const;
    // Requests of this panel that got no answer since the last Connect; shown in the status bar.
    int NoAnswerCount() const { return FNoAnswer; }

    // A button that shows and triggers an action, enabled with it.
    static QToolButton* ActionButton(QAction* action, QWidget* parent);

Q_SIGNALS:
    // The window has closed and is about to be freed; the main window returns to instrument selection.
    void PanelClosed();

protected:
    struct TIdentityLayout
    {
        QStringList OptionCaptions; // bits 0 to 3
        int VisibleOptions = 4;
    };

    // Binds the data module's two slots (the line's log) to the panel unit's procedures; they stay bound
    // until the next panel binds them or this one closes.
    void FormCreate(TComItemEvent onSendPacket, TComItemEvent onReceivePacket);
    // The same, with the procedures that reach the panel through its global reference `Global` (a
    // QPointer, so a closed window is never called).
    template <auto& Global> void FormCreate()
    {
        FormCreate(
            [](const TComQueueItemPtr& item) {
                if (Global)
                    Global->LogSentPacket(item);
            },
            [](const TComQueueItemPtr& item) {
                if (Global)
                    Global->LogReceivedPacket(item);
            });
    }
    QWidget* CreateIdentityPage(const TIdentityLayout& layout);
    QWidget* CreateLogPage();
    void SetStatusModel(const QString& caption);
    // Menu "Communication" and "Print" and the tool bar, in the order every panel has them.
    void CreateMenusAndToolbar();
    void EnableWhenOpen(std::initializer_list<QAction*> actions);
    void EnableWhenClosed(std::initializer_list<QAction*> actions);
    void Register(QAction* action, std::function<bool()> enabled);
    // A plain button (or another control that acts on a click) under the same rule as the actions.
    void Register(QWidget* control, std::function<bool()> enabled);

    // The panel's own decoders, chosen by the register name; identity registers are decoded before.
    // They run for answers that carry a value only: a time-out, a refusal or an item that never went out
    // goes to ReadFailed instead.
    virtual void DecodeAnswer(const TComQueueItem& /*item*/, const TModBusTokens& /*tokens*/) {}
    // A read of this panel that brought no value. The skeleton marks the register's controls; a panel
    // with more to do (a poll, a plot) adds it and calls this one.
    virtual void ReadFailed(const TComQueueItem& item);
    // A write of this panel that the instrument refused or did not answer; the skeleton tells the user
    // once per command.
    virtual void WriteFailed(const TComQueueItem& item);
    // Whether a request is logged when sent; status polling is not.
    virtual bool IsLoggedWhenSent(const TComQueueItemPtr& item) const;
    // Answers are logged too, unless the panel's log holds sent frames only. A frame that answered no
    // request is asked about with a null item.
    virtual bool IsLoggedWhenReceived(const TComQueueItemPtr& /*item*/) const { return true; }
    // Called when the port opened or closed, after the status bar was refreshed.
    virtual void PortStateChanged() {}
    // The data module's notice of an event on the line (requests not sent, the line closed under a
    // request), for the panel that shows the line. Shown as it is; a panel whose own work ended on the
    // same event may tell both in one message.
    virtual void LineNoticed(const QString& message);
    // Tells the user without blocking. What one event makes the panel say (its own work ended because
    // the line closed, and the data module's notice of the same close) goes into one message.
    void Tell(const QString& text);
    // Whether the identity fields a panel writes may be written: each read from this instrument since
    // Connect, or all of them typed. Otherwise the user is told why and false is returned.
    bool IdentityWritable(const QStringList& fields);

    void closeEvent(QCloseEvent* event) override;

private:
    QStringList FTold;
    void RowLogged();
    void LogUnmatched(const QString& packet);
    void BindIdentity();
    // The items queued by the handler now running share one batch: a failed write stops the rest.
    const TComBatchPtr& CurrentBatch();
    void DecodeIdentity(const QString& field, const TModBusTokens& tokens);
    void ReleaseDataModule();
    void Queue(const TComQueueItemPtr& item);
    void CountQueuedWrite();
    // For a refusal: whether the writes of the same button before it went out.
    QString WhatWasSent() const;

    std::unique_ptr<TModbus> FOwnedMap;
    bool FBound = false;
    // Writes queued by the handler now running (reset once the event loop runs again): a refusal says
    // whether earlier values of the same button went out.
    int FWritesQueued = 0;
    TComBatchPtr FBatch;
    // Reports of the panel's items go through this object: it goes first when the window closes, so no
    // report reaches a closing window.
    QObject* FReplyGate;
    QDateTime FConnectedAt;
    int FNoAnswer = 0;

protected:
    // The status timer refreshes the status bar while transactions wait; a panel may do without it.
    bool FUsesStatusTimer = true;
    // The identity read goes into Common_Data_DeviceData for the printed protocols; an instrument
    // without a protocol keeps its identity in its window.
    bool FStoresIdentity = true;
};

// What the user hears about a write the instrument refused or left unanswered: the field by `caption`,
// the reason, and, for a write of a command (its batch), how many of its writes were stored before it and
// how many after it were not sent. A window that queues its own writes tells them the same way.
QString WriteFailureText(const TComQueueItem& item, const QString& caption);
