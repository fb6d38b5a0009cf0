/*
 * A base main window for instrument panels: it builds the title strip, toolbar, left-side tab
 * pager, HTML status bar and shared actions, and carries register reads and writes between its
 * controls and the data module's serial queue. Every outgoing item passes through Queue, which
 * attaches a reply owner gated by FReplyGate and a batch shared by everything queued in the same
 * event-loop turn; answers come back through ReceivePacket, which decodes values or marks fields
 * stale. FieldStates records for each field what was read, when, and whether the user typed over
 * it, and that record gates writes, identity writes and journal entries. A panel must call
 * FormCreate to take over the data module's send and receive slots, and closeEvent or the
 * destructor gives them back. What each action and control may do is decided by ActionUpdater
 * rules that also require a logged-on user.
 */
#include "panels/DevicePanel.h"

#include "comm/APPDataModule.h"
#include "comm/ComLogCsv.h"
#include "comm/RegisterTransaction.h"
#include "journal/JournalRecording.h"
#include "modbus/DeviceData.h"
#include "panels/ComPortSetupDlg.h"
#include "util/StrUtils.h"
#include "widgets/ActionUpdater.h"
#include "widgets/ComLogGrid.h"
#include "widgets/ConversionError.h"
#include "widgets/FieldStates.h"
#include "widgets/HtmlStatusBar.h"
#include "widgets/LabeledEdit.h"
#include "widgets/MessageBoxes.h"
#include "widgets/TitleStrip.h"
#include "widgets/TriStateCheckBox.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The panel whose procedures sit in the data module's slots.
QPointer<TDevicePanel> SlotOwner;

// Nine captions, one per DeviceClass bit: the box built at index n shows bit n, and
// CreateIdentityPage reads all nine entries.
const QStringList DeviceClassCaptions = {
    QStringLiteral("Pump"),        QStringLiteral("Autosampler"),    QStringLiteral("Fraction Collector"),
    QStringLiteral("Column Oven"), QStringLiteral("Reactor"),        QStringLiteral("Detector"),
    QStringLiteral("Valve Drive"), QStringLiteral("Ion Suppressor"), QStringLiteral("Degasser")};

// A label's caption as a message names its field: "Serial-#", without the colon.
QString MessageCaption(QString caption)
{
    // Trimming first means a caption with trailing spaces still loses its colon; at most one
    // trailing colon is removed.
    caption = caption.trimmed();
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption;
}

// The action is parented to owner, so it is deleted with the panel; the object name is set from
// name.
QAction* NewAction(const QString& text, const char* name, QObject* owner)
{
    auto* action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

// Through setDefaultAction the button follows the action's text, enabled state and trigger, so an
// ActionUpdater rule on the action also greys the button out.
QToolButton* TDevicePanel::ActionButton(QAction* action, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumWidth(75);
    return button;
}

// FOwnedMap keeps the register map alive for the panel's lifetime, and ModBus is the plain pointer
// to it that every read, write and decode uses.
TDevicePanel::TDevicePanel(std::unique_ptr<TModbus> map, QWidget* parent)
    : QMainWindow(parent), ModBus(map.get()), FieldStates(new TFieldStates(this)),
      StatusPanel(new TTitleStrip(QString(), this)),
      MainToolbar(new QToolBar(QStringLiteral("MainToolbar"), this)), Pager(new QTabWidget(this)),
      ComLog(new TComLog(this)), StatusBar(new THtmlStatusBar(this)), StatusTimer(new QTimer(this)),
      acExit(NewAction(QStringLiteral("E&xit"), "acExit", this)),
      acSearchDevice(NewAction(QStringLiteral("Search..."), "acSearchDevice", this)),
      acSetupComPort(NewAction(QStringLiteral("Port Setup..."), "acSetupComPort", this)),
      acConnect(NewAction(QStringLiteral("Connect"), "acConnect", this)),
      acDisconnect(NewAction(QStringLiteral("Disconnect"), "acDisconnect", this)),
      acPrint(NewAction(QStringLiteral("Print Protocol..."), "acPrint", this)),
      acSaveLog(NewAction(QStringLiteral("Save Log..."), "acSaveLog", this)),
      acReadInfo(NewAction(QStringLiteral("Read"), "acReadInfo", this)),
      acWriteInfo(NewAction(QStringLiteral("Write"), "acWriteInfo", this)), FOwnedMap(std::move(map)),
      FReplyGate(new QObject(this))
{
    // Closing destroys the window, which is why the deferred lambdas and reply handlers below hold
    // a QPointer and check it before touching the panel.
    setAttribute(Qt::WA_DeleteOnClose);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    MainToolbar->setObjectName(QStringLiteral("MainToolbar"));
    MainToolbar->setMovable(false);
    MainToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Pager->setObjectName(QStringLiteral("Pager"));
    Pager->setTabPosition(QTabWidget::West);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(StatusPanel);
    layout->addWidget(Pager, 1);
    setCentralWidget(central);
    addToolBar(Qt::TopToolBarArea, MainToolbar);

    // UpdateStatusBar and SetStatusModel address these panels by index constants, so the order of
    // this list has to stay in step with them; each entry's text and number go to AddPanel as they
    // are.
    const QList<THtmlStatusBar::TPanel> panels = {{QStringLiteral("COM-Port:"), 60},
                                                  {QStringLiteral("<b>CLOSED</b>"), 75},
                                                  {QString(), 75},
                                                  {QStringLiteral("<b>IDLE</b>"), 75},
                                                  {QStringLiteral("Data Packets to Process:"), 135},
                                                  {QString(), 50},
                                                  {QStringLiteral("COM-State:"), 75},
                                                  {QStringLiteral("<b>IDLE</B>"), 125},
                                                  {QString(), 100}};
    for (const THtmlStatusBar::TPanel& panel : panels)
        StatusBar->AddPanel(panel);
    setStatusBar(StatusBar);
    // Hidden until a successful Connect shows it; Disconnect hides it again.
    StatusBar->hide();

    // Ticks once a second; Queue starts it only for panels that set FUsesStatusTimer, and
    // StatusTimerTimer stops it once the queue is empty.
    StatusTimer->setInterval(1000);
    connect(StatusTimer, &QTimer::timeout, this, &TDevicePanel::StatusTimerTimer);
    // The title strip's close button and Exit both go through close(), so closeEvent is the single
    // place that releases the data module.
    connect(StatusPanel, &TTitleStrip::CloseClicked, this, &QWidget::close);
    connect(acExit, &QAction::triggered, this, &QWidget::close);
    // Through lambdas, so that a panel's own handler (a virtual override) is the one that runs.
    connect(acConnect, &QAction::triggered, this, [this] { acConnectExecute(); });
    connect(acDisconnect, &QAction::triggered, this, [this] { acDisconnectExecute(); });
    connect(acSetupComPort, &QAction::triggered, this, &TDevicePanel::acSetupComPortExecute);
    connect(acReadInfo, &QAction::triggered, this, [this] { acReadInfoExecute(); });
    connect(acWriteInfo, &QAction::triggered, this, [this] { acWriteInfoExecute(); });
    connect(acSaveLog, &QAction::triggered, this, &TDevicePanel::acSaveLogExecute);
    // Commands a panel does not implement stay disabled.
    acSearchDevice->setEnabled(false);
    acPrint->setEnabled(false);

    // Without a data module the panel is still built, but no port signals are wired, and every
    // method below that needs the module checks it for null first.
    if (APPDataModule) {
        // Opening or closing the port changes what may be done at once, before the next event.
        const auto portOpenedOrClosed = [this] {
            UpdateStatusBar();
            PortStateChanged();
            ActionUpdater::UpdateNow();
        };
        connect(APPDataModule->ComPort1, &TComPort::AfterOpen, this, portOpenedOrClosed);
        connect(APPDataModule->ComPort1, &TComPort::AfterClose, this, portOpenedOrClosed);
        // Port, queue and user level decide what the panel's actions may do.
        connect(APPDataModule, &TAPPDataModule::StateChanged, this, [this] {
            ActionUpdater::RequestUpdate();
            if (StatusBar->isVisible())
                UpdateStatusBar();
        });
        connect(APPDataModule, &TAPPDataModule::UnmatchedPacket, this, [this](const QString& packet) {
            // Every open panel receives this signal; only the one bound to the slots logs the
            // packet, so it appears in exactly one log.
            if (SlotOwner == this)
                LogUnmatched(packet);
        });
        // One notice per event, over the panel that shows the line; it never blocks.
        connect(APPDataModule, &TAPPDataModule::LineNotice, this, [this](const QString& message) {
            // Only the bound panel that is on screen shows the notice.
            if (SlotOwner == this && isVisible())
                LineNoticed(message);
        });
    }
}

// Repeats what closeEvent does, for a panel destroyed without being closed; after a close
// FReplyGate is already null, and ReleaseDataModule changes nothing because FBound is false.
TDevicePanel::~TDevicePanel()
{
    delete FReplyGate;
    FReplyGate = nullptr;
    ReleaseDataModule();
}

// A panel calls this after construction to become SlotOwner and install its send and receive
// handlers. A later panel calling it takes the slots over, and the earlier panel's
// ReleaseDataModule then leaves them alone because SlotOwner no longer points at it.
void TDevicePanel::FormCreate(TComItemEvent onSendPacket, TComItemEvent onReceivePacket)
{
    // No item from an earlier binding remains as the last sent item.
    TxItem.reset();
    if (!APPDataModule)
        return;
    APPDataModule->OnTxItem = std::move(onSendPacket);
    APPDataModule->OnRxItem = std::move(onReceivePacket);
    SlotOwner = this;
    FBound = true;
    // No action may look enabled before its rule has run once.
    ActionUpdater::UpdateNow();
}

// Clears the data module's handlers only if this panel is still the one that installed them, so
// closing an older panel never unhooks a newer one.
void TDevicePanel::ReleaseDataModule()
{
    StatusTimer->stop();
    // Nothing that is still queued may call back into a closed window.
    if (FBound && SlotOwner == this && APPDataModule) {
        APPDataModule->OnTxItem = nullptr;
        APPDataModule->OnRxItem = nullptr;
        SlotOwner = nullptr;
    }
    FBound = false;
}

void TDevicePanel::closeEvent(QCloseEvent* event)
{
    // The base handler decides acceptance; a close that ends up ignored keeps the window bound and
    // everything queued alive.
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    // What this window still has queued is dropped when it is reported.
    delete FReplyGate;
    FReplyGate = nullptr;
    ReleaseDataModule();
    // Emitted after release, so whoever receives it finds the slots already free.
    Q_EMIT PanelClosed();
}

// Called by a panel after construction; the menu and toolbar share the same action objects, so one
// enabled state covers both, and Exit sits directly on the menu bar.
void TDevicePanel::CreateMenusAndToolbar()
{
    QMenuBar* bar = menuBar();
    bar->addAction(acExit);
    QMenu* communication = bar->addMenu(QStringLiteral("Communication"));
    communication->addAction(acSearchDevice);
    communication->addAction(acConnect);
    communication->addAction(acDisconnect);
    communication->addSeparator();
    communication->addAction(acSetupComPort);
    communication->addAction(acSaveLog);
    QMenu* print = bar->addMenu(QStringLiteral("Print"));
    print->addAction(acPrint);
    for (QAction* action : {acSearchDevice, acSetupComPort, acConnect, acDisconnect, acPrint})
        MainToolbar->addAction(action);
}

void TDevicePanel::Register(QAction* action, std::function<bool()> enabled)
{
    // Nothing of a panel may be done without a user (a panel left open after a logoff).
    ActionUpdater::Register(
        action, [this, enabled = std::move(enabled)] { return UserState() != usNone && enabled(); }, this);
}

void TDevicePanel::Register(QWidget* control, std::function<bool()> enabled)
{
    ActionUpdater::Register(
        control, [this, enabled = std::move(enabled)] { return UserState() != usNone && enabled(); }, this);
}

// The rule reads the port state each time it runs, so the AfterOpen and AfterClose handlers'
// UpdateNow switches these actions at once.
void TDevicePanel::EnableWhenOpen(std::initializer_list<QAction*> actions)
{
    for (QAction* action : actions)
        Register(action, [this] { return PortOpen(); });
}

void TDevicePanel::EnableWhenClosed(std::initializer_list<QAction*> actions)
{
    for (QAction* action : actions)
        Register(action, [this] { return !PortOpen(); });
}

bool TDevicePanel::PortOpen() const
{
    // Counts as closed when there is no data module.
    return APPDataModule && APPDataModule->ComPort1->Connected();
}

TUserState TDevicePanel::UserState() const
{
    // Without a data module this is usNone, so every registered rule is false and the Send methods
    // refuse.
    return APPDataModule ? APPDataModule->UserState() : usNone;
}

void TDevicePanel::SetStatusModel(const QString& caption)
{
    StatusBar->SetPanelText(sbModel, caption);
}

// Builds the identity tab; layout gives the option captions (value() yields an empty caption past
// the end of the list) and how many option boxes are shown. DecodeIdentity treats a null EDeviceID
// as the sign that this page was never built.
QWidget* TDevicePanel::CreateIdentityPage(const TIdentityLayout& layout)
{
    auto* page = new QWidget(Pager);
    page->setObjectName(QStringLiteral("InfoPage"));
    auto* group = new QGroupBox(QStringLiteral("Instrument Information"), page);
    auto* grid = new QGridLayout(group);

    auto addEdit = [&](const QString& caption, const char* name, int maxLength, int row) {
        auto* edit = new TLabeledEdit(caption, group);
        edit->setObjectName(QLatin1String(name));
        edit->SetMaxLength(maxLength);
        edit->SetEditWidth(180);
        grid->addWidget(edit, row, 0, 1, 2, Qt::AlignLeft);
        return edit;
    };
    EDeviceID = addEdit(QStringLiteral("Device ID:"), "EDeviceID", 20, 0);
    // The initial text stays until a read replaces it; IdentityWritable refuses to write such
    // initial texts unless every field was typed over.
    EDeviceID->SetText(QStringLiteral("????????"));
    EManufacturerID = addEdit(QStringLiteral("Manufacturer ID:"), "EManufacturerID", 20, 1);
    EOEMID = addEdit(QStringLiteral("OEM Device ID:"), "EOEMID", 20, 2);
    EOEMManufacturerID = addEdit(QStringLiteral("OEM Manufacturer ID:"), "EOEMManufacturerID", 20, 3);
    ESerial = addEdit(QStringLiteral("Serial-#:"), "ESerial", 8, 4);
    // The edits line up behind the widest caption, as wide as its text needs with the font in use.
    int captionWidth = 130;
    for (TLabeledEdit* edit : {EDeviceID, EManufacturerID, EOEMID, EOEMManufacturerID, ESerial})
        captionWidth = qMax(captionWidth, edit->CaptionLabel()->sizeHint().width());
    for (TLabeledEdit* edit : {EDeviceID, EManufacturerID, EOEMID, EOEMManufacturerID, ESerial})
        edit->SetCaptionWidth(captionWidth);

    auto* classLabel = new QLabel(QStringLiteral("Device Class:"), group);
    auto* classes = new QGridLayout;
    // Nine boxes in a 3×3 grid, row bit / 3 and column bit % 3: bit 4 sits in row 1, column 1.
    for (int bit = 0; bit < 9; ++bit) {
        cbDC[bit] = new TTriStateCheckBox(DeviceClassCaptions[bit], group);
        cbDC[bit]->setObjectName(QStringLiteral("cbDC%1").arg(bit + 1));
        classes->addWidget(cbDC[bit], bit / 3, bit % 3);
    }
    classLabel->setBuddy(cbDC[0]);
    grid->addWidget(classLabel, 5, 0, Qt::AlignTop);
    grid->addLayout(classes, 5, 1);

    auto* optionLabel = new QLabel(QStringLiteral("Option(s):"), group);
    auto* options = new QGridLayout;
    // All four option boxes always exist and are bound and written; VisibleOptions only decides
    // how many are shown.
    for (int bit = 0; bit < 4; ++bit) {
        cbOption[bit] = new TTriStateCheckBox(layout.OptionCaptions.value(bit), group);
        cbOption[bit]->setObjectName(QStringLiteral("cbOption%1").arg(bit + 1));
        cbOption[bit]->setVisible(bit < layout.VisibleOptions);
        options->addWidget(cbOption[bit], bit / 2, bit % 2);
    }
    optionLabel->setBuddy(cbOption[0]);
    grid->addWidget(optionLabel, 6, 0, Qt::AlignTop);
    grid->addLayout(options, 6, 1);

    auto* versionCaption = new QLabel(QStringLiteral("Firmware Version:"), group);
    lblVersion = new QLabel(QStringLiteral("1.0"), group);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    // The label's own text is its accessible name: a screen reader reads the version, not its caption.
    lblVersion->setAccessibleDescription(QStringLiteral("Firmware Version"));
    versionCaption->setBuddy(lblVersion);
    grid->addWidget(versionCaption, 7, 0);
    grid->addWidget(lblVersion, 7, 1);

    grid->setColumnStretch(2, 1); // the boxes stay beside their captions
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ActionButton(acReadInfo, group));
    buttons->addWidget(ActionButton(acWriteInfo, group));
    buttons->addStretch();
    grid->addLayout(buttons, 8, 0, 1, 2);

    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(group);
    pageLayout->addStretch();
    Pager->addTab(page, QStringLiteral("Instrument Information"));
    // Runs after every identity control exists, because it hands each one to FieldStates.
    BindIdentity();
    return page;
}

void TDevicePanel::BindIdentity()
{
    // All nine class boxes share the field DeviceClass and all four option boxes share Options, so
    // the state of a register applies to its whole group of boxes.
    const std::pair<const char*, TLabeledEdit*> texts[] = {
        {"ManufacturerDeviceID", EDeviceID},
        {"ManufacturerID", EManufacturerID},
        {"OEMDeviceID", EOEMID},
        {"OEMID", EOEMManufacturerID},
        {"Serial", ESerial},
    };
    for (const auto& [field, edit] : texts)
        FieldStates->Bind(QLatin1String(field), edit, MessageCaption(edit->Caption()));
    for (TTriStateCheckBox* box : cbDC)
        FieldStates->Bind(QStringLiteral("DeviceClass"), box, QStringLiteral("Device Class"));
    for (TTriStateCheckBox* box : cbOption)
        FieldStates->Bind(QStringLiteral("Options"), box, QStringLiteral("Option(s)"));
    FieldStates->Bind(QStringLiteral("Version"), lblVersion, QStringLiteral("Firmware Version"));
}

// The save button triggers acSaveLog, so the same user check and dialog run from either place; the
// always-true rules still require a logged-on user through Register.
QWidget* TDevicePanel::CreateLogPage()
{
    auto* page = new QWidget(Pager);
    page->setObjectName(QStringLiteral("LogPage"));
    ComLogGrid = new TComLogGrid(ComLog, page);
    ComLogGrid->setObjectName(QStringLiteral("ComLogGrid"));
    ComLogGrid->setAccessibleName(QStringLiteral("Communication Log"));
    btnClearCOMLog = new QPushButton(QStringLiteral("Clear Log"), page);
    btnClearCOMLog->setObjectName(QStringLiteral("btnClearCOMLog"));
    connect(btnClearCOMLog, &QPushButton::clicked, this, &TDevicePanel::btnClearCOMLogClick);
    btnSaveCOMLog = new QPushButton(QStringLiteral("Save Log..."), page);
    btnSaveCOMLog->setObjectName(QStringLiteral("btnSaveCOMLog"));
    connect(btnSaveCOMLog, &QPushButton::clicked, acSaveLog, &QAction::trigger);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnClearCOMLog);
    buttons->addWidget(btnSaveCOMLog);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(ComLogGrid, 1);
    layout->addLayout(buttons);
    Pager->addTab(page, QStringLiteral("Communication Log"));
    for (QPushButton* button : {btnClearCOMLog, btnSaveCOMLog})
        Register(button, [] { return true; });
    Register(acSaveLog, [] { return true; });
    return page;
}

// A value counts as read here only if it was read at or after the current connection began; before
// any Connect, FConnectedAt is invalid and nothing counts.
TJournalWriter TDevicePanel::JournalWriter(const QString& field) const
{
    const auto readHere = [this](const QString& name) {
        const QDateTime readAt = FieldStates->ReadAt(name);
        return FConnectedAt.isValid() && readAt.isValid() && readAt >= FConnectedAt;
    };
    const auto text = [&](const QString& name) -> std::optional<QString> {
        return readHere(name) ? std::optional(JournalRegisterText(FieldStates->Digits(name))) : std::nullopt;
    };
    TJournalWriter writer;
    // The device ID and serial are given as register text only when they were read on this
    // connection, otherwise as nullopt.
    writer.Origin = {
        {}, UserState(), text(QStringLiteral("ManufacturerDeviceID")), text(QStringLiteral("Serial"))};
    // A caption is set only when FieldStates knows one that differs from the bare field name.
    if (FieldStates->Caption(field) != field)
        writer.Caption = FieldStates->Caption(field);
    // Before keeps both the digits and the text shown when the field was read.
    if (readHere(field))
        writer.Before = TJournalValue{FieldStates->Digits(field), FieldStates->ShownWhenRead(field)};
    writer.Shown = FieldStates->ShownText(field);
    return writer;
}

// FReplyGate is the context object of the owner, and the handler holds a QPointer, so a reply
// arriving after the panel is gone does nothing.
TComItemOwner TDevicePanel::ReplyOwner()
{
    const QPointer<TDevicePanel> self(this);
    return {FReplyGate, [self](const TComQueueItemPtr& item) {
                if (self)
                    self->ReceivePacket(item);
            }};
}

// One batch per event-loop turn: the zero-length timer clears it once control returns to the event
// loop. The eight writes of acWriteInfo share one batch, so WriteFailureText counts within it and
// WriteFailed speaks only once for it.
const TComBatchPtr& TDevicePanel::CurrentBatch()
{
    if (!FBatch) {
        FBatch = std::make_shared<TComBatch>();
        const QPointer<TDevicePanel> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->FBatch.reset();
        });
    }
    return FBatch;
}

// Owner and batch are filled in only when the caller left them empty. The journal writer is built
// before the item is sent, so it captures the field state from before the write.
void TDevicePanel::Queue(const TComQueueItemPtr& item)
{
    TxItem = item;
    if (!item->Owner.Handler)
        item->Owner = ReplyOwner();
    if (!item->Batch)
        item->Batch = CurrentBatch();
    // Recorded when it is answered, even if this window has closed by then.
    if (item->Access == mbaWrite)
        JournalWatch(item, JournalWriter(item->Field), ModBus);
    APPDataModule->COM_SendStr(TxItem);
    if (FUsesStatusTimer)
        StatusTimer->start();
    UpdateStatusBar();
}

// Counts the writes queued in this turn and resets to zero with a zero-length timer, like the
// batch. After three writes went into the queue and a fourth is refused, WhatWasSent reports "The
// 3 values before it were sent".
void TDevicePanel::CountQueuedWrite()
{
    if (FWritesQueued++ == 0) {
        const QPointer<TDevicePanel> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->FWritesQueued = 0;
        });
    }
}

QString TDevicePanel::WhatWasSent() const
{
    if (FWritesQueued == 0)
        return QStringLiteral("Nothing was sent.");
    if (FWritesQueued == 1)
        return QStringLiteral("The value before it was sent; this value and the ones after it were not.");
    return QStringLiteral("The %1 values before it were sent; this value and the ones after it were not.")
        .arg(FWritesQueued);
}

// A field the map cannot turn into a request shows its refusal, and nothing is queued.
void TDevicePanel::SendRxCOMItem(const QString& AField)
{
    if (!APPDataModule || UserState() == usNone)
        return;
    const TRegisterTransaction read = MakeRegisterTransaction(*ModBus, mbaRead, AField);
    if (!read) {
        MessageBoxes::Error(this, read.Refusal);
        return;
    }
    Queue(read.Item);
}

// Returns false on any refusal, so a chain of calls joined by && stops at the first one and queues
// nothing after it.
bool TDevicePanel::SendTxCOMItem(const QString& AField, const QString& Data)
{
    if (!APPDataModule || UserState() == usNone)
        return false;
    const TRegisterTransaction write = MakeRegisterTransaction(*ModBus, mbaWrite, AField, Data);
    if (!write) {
        MessageBoxes::Error(this, write.Refusal);
        return false;
    }
    Queue(write.Item);
    CountQueuedWrite();
    return true;
}

// The request comes from a ready frame rather than from the register map; only writes are counted
// for WhatWasSent.
void TDevicePanel::SendAddressedItem(const QString& field, const QString& frame, TModBusAccess access)
{
    if (!APPDataModule || UserState() == usNone)
        return;
    Queue(MakeAddressedTransaction(field, QStringLiteral("0000"), frame, access));
    if (access == mbaWrite)
        CountQueuedWrite();
}

// For items built elsewhere; whether it counts as a write follows the item's own Access.
void TDevicePanel::SendItem(const TComQueueItemPtr& item)
{
    if (!APPDataModule || !item)
        return;
    Queue(item);
    if (item->Access == mbaWrite)
        CountQueuedWrite();
}

// The range follows the register width: 0 to 65535 for 16 bits, and INT32_MIN to UINT32_MAX for 32
// bits, so both signed and unsigned readings fit. A field the map does not know skips the range
// check and is sent with 4 digits.
bool TDevicePanel::SendTxValue(const QString& AField, qint64 value, const QString& caption)
{
    const TModBusRegister* row = ModBus->SelectField(AField);
    const bool wide = row && row->FData == mbdt32Bit;
    const qint64 low = wide ? qint64(INT32_MIN) : 0;
    const qint64 high = wide ? qint64(UINT32_MAX) : 0xFFFF;
    // A 16-bit register given 70000 fails here: the message names the caption (or the field) and
    // says what was already sent, and nothing is queued.
    if (row && (value < low || value > high)) {
        const QString name = caption.isEmpty() ? AField : caption;
        const QString sent = WhatWasSent();
        MessageBoxes::Error(this, QStringLiteral("\"%1\": %2 is out of range (%3 to %4). %5")
                                      .arg(name)
                                      .arg(value)
                                      .arg(low)
                                      .arg(high)
                                      .arg(sent));
        return false;
    }
    // Only the low 32 bits go on, and the width is 8 or 4: -1 on a 32-bit register becomes all
    // ones in 8 digits.
    return SendTxCOMItem(AField,
                         Dec2Hex(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)), wide ? 8 : 4));
}

// Binding comes first so that the answers find their controls and captions; one read is queued per
// row.
void TDevicePanel::ReadParameters(TParameterTable table)
{
    BindParameters(table);
    for (const TParameterRow& row : table)
        SendRxCOMItem(row.FieldName());
}

bool TDevicePanel::MayWrite(const QStringList& fields)
{
    // An empty refusal means every field may be written.
    const QString refusal = FieldStates->StaleRefusal(fields);
    if (refusal.isEmpty())
        return true;
    MessageBoxes::Error(this, refusal);
    return false;
}

// The stale check covers the whole table before any write, so a refusal sends nothing; after that
// the writes go row by row and stop at the first failure, with the earlier rows already queued.
bool TDevicePanel::WriteParameters(TParameterTable table)
{
    BindParameters(table);
    QStringList fields;
    for (const TParameterRow& row : table)
        fields << row.FieldName();
    if (!MayWrite(fields))
        return false;
    for (const TParameterRow& row : table) {
        if (!WriteParameter(row))
            return false;
    }
    return true;
}

// Each row's control is looked up by its object name among the panel's children.
void TDevicePanel::BindParameters(TParameterTable table)
{
    for (const TParameterRow& row : table)
        FieldStates->Bind(row.FieldName(), findChild<QWidget*>(row.ControlName()), row.FieldCaption());
}

bool TDevicePanel::WriteParameter(const TParameterRow& row)
{
    // FieldCaption and ControlName are read only after the user check.
    if (UserState() == usNone)
        return false; // refused before a value is looked at: no message about a value to nobody
    const QString field = row.FieldName();
    const QString caption = row.FieldCaption();
    // What nobody changed goes back exactly as it was read, not re-encoded from a rounded display.
    if (const std::optional<QString> digits = FieldStates->UntouchedDigits(field))
        return SendTxCOMItem(field, *digits);
    QWidget* control = findChild<QWidget*>(row.ControlName());
    switch (row.Kind) {
    // A flag goes out as 0001 or 0000; a control of the wrong type returns false with no message.
    case TValueKind::Flag: {
        const auto* box = qobject_cast<QCheckBox*>(control);
        return box &&
               SendTxCOMItem(field, box->isChecked() ? QStringLiteral("0001") : QStringLiteral("0000"));
    }
    case TValueKind::ListIndex:
    case TValueKind::ListIndexOrFirst: {
        const auto* combo = qobject_cast<QComboBox*>(control);
        if (!combo)
            return false;
        // An index of -1 means nothing is selected, even when placeholder text is showing.
        if (combo->currentIndex() < 0) {
            const QString placeholder = combo->placeholderText();
            const QString hint = placeholder.isEmpty()
                                     ? QString()
                                     : QStringLiteral(" (\"%1\" is shown only as a hint)").arg(placeholder);
            MessageBoxes::Error(this,
                                QStringLiteral("No item is selected in \"%1\"%2. Choose one from the list "
                                               "and write again. %3")
                                    .arg(caption, hint, WhatWasSent()));
            return false;
        }
        // The index itself is the value, so it is range-checked like any other number.
        return SendTxValue(field, combo->currentIndex(), caption);
    }
    case TValueKind::Integer:
    case TValueKind::Scaled: {
        const auto* edit = qobject_cast<TLabeledEdit*>(control);
        if (!edit)
            return false;
        const TModBusRegister* reg = ModBus->SelectField(field);
        // The text is parsed against the register width, so a 32-bit register accepts what a
        // 16-bit one would refuse.
        const TTypedRegister typed = TypedRegisterValue(row, edit->Text(), reg && reg->FData == mbdt32Bit);
        if (typed.NotANumber) {
            if (row.Kind == TValueKind::Scaled)
                ShowNotAFloat(this, edit->Text());
            else
                ShowNotAnInteger(this, edit->Text());
            return false;
        }
        if (!typed.Refusal.isEmpty()) {
            MessageBoxes::Error(this, typed.Refusal + QLatin1Char(' ') + WhatWasSent());
            return false;
        }
        return SendTxValue(field, typed.Value, caption);
    }
    }
    // Reached only for a kind not handled above.
    return false;
}

// Returns false when the field is not in this table, so a caller can try another table; on a match
// the control is shown the decoded value whatever its kind.
bool TDevicePanel::DecodeParameter(TParameterTable table, const QString& field, const TModBusTokens& tokens)
{
    const TParameterRow* row = FindParameter(table, field);
    if (!row)
        return false;
    const int value = Hex2Dec(tokens.Data);
    QWidget* control = findChild<QWidget*>(row->ControlName());
    // Binding again here ties the field to its control even if it was read without ReadParameters.
    FieldStates->Bind(field, control, row->FieldCaption());
    switch (row->Kind) {
    case TValueKind::Flag:
        if (auto* box = qobject_cast<QCheckBox*>(control))
            box->setChecked(value == 1);
        break;
    case TValueKind::ListIndex:
        if (auto* combo = qobject_cast<QComboBox*>(control))
            combo->setCurrentIndex(value);
        break;
    case TValueKind::ListIndexOrFirst:
        // Only 1 selects the second item; every other value, such as 0 or 5, selects the first.
        if (auto* combo = qobject_cast<QComboBox*>(control))
            combo->setCurrentIndex(value == 1 ? 1 : 0);
        break;
    case TValueKind::Integer:
    case TValueKind::Scaled:
        if (auto* edit = qobject_cast<TLabeledEdit*>(control))
            edit->SetText(ShownText(*row, value));
        break;
    }
    return true;
}

// Scaled rows get a float edit, all others an integer edit; the object name is the control name
// that WriteParameter and DecodeParameter look it up by.
TLabeledEdit* TDevicePanel::CreateParameterEdit(const TParameterRow& row, QWidget* parent)
{
    auto* edit = new TLabeledEdit(row.CaptionText(),
                                  row.Kind == TValueKind::Scaled ? TLabeledEdit::TEditMode::Float
                                                                 : TLabeledEdit::TEditMode::Integer,
                                  parent);
    edit->setObjectName(row.ControlName());
    edit->SetSuffix(QString::fromUtf8(row.Suffix.data(), qsizetype(row.Suffix.size())));
    edit->SetHint(QString::fromUtf8(row.Hint.data(), qsizetype(row.Hint.size())));
    return edit;
}

// The port shows OPEN, otherwise LOST when the port reports the line as lost, otherwise CLOSED.
void TDevicePanel::UpdateStatusBar()
{
    if (!APPDataModule)
        return;
    const bool lost = APPDataModule->ComPort1->IsLost();
    StatusBar->SetPanelText(sbPort, PortOpen() ? QStringLiteral("<b>OPEN</b>")
                                    : lost     ? QStringLiteral("<b>LOST</b>")
                                               : QStringLiteral("<b>CLOSED</b>"));
    // The spare panel counts the items that timed out since the last Connect and stays empty while
    // there are none.
    StatusBar->SetPanelText(sbSpare,
                            FNoAnswer > 0 ? QStringLiteral("<b>%1</b> no answer").arg(FNoAnswer) : QString());
    StatusBar->SetPanelText(sbQueue, QStringLiteral("<b>%1</b>").arg(APPDataModule->ComQueueCount()));
    static const char* const states[] = {"<b>IDLE</b>", "<b>SENDING...</b>", "<b>WAITING...</b>",
                                         "<b>TIMEOUT</b>"};
    // ComState indexes the four texts: idle, sending, waiting and time-out.
    StatusBar->SetPanelText(sbLine, QLatin1String(states[APPDataModule->ComState()]));
}

void TDevicePanel::StatusTimerTimer()
{
    UpdateStatusBar();
    // Queue starts the timer again when it queues the next item.
    if (!APPDataModule || APPDataModule->ComQueueCount() == 0)
        StatusTimer->stop();
}

void TDevicePanel::btnClearCOMLogClick()
{
    if (UserState() == usNone)
        return;
    ComLog->Clear();
    // The log is empty again, so the index of the last logged row returns to 0.
    FEventIndex = 0;
}

void TDevicePanel::acConnectExecute()
{
    if (UserState() == usNone)
        return;
    if (APPDataModule && APPDataModule->ComPort1->Open()) {
        // The connection's start: reads from before it no longer count for JournalWriter or
        // IdentityWritable, and the no-answer count starts over.
        FConnectedAt = FieldStates->Now();
        FNoAnswer = 0;
        StatusBar->show();
    }
    UpdateStatusBar();
}

void TDevicePanel::acDisconnectExecute()
{
    if (UserState() == usNone)
        return;
    if (APPDataModule)
        APPDataModule->ComPort1->Close();
    // The status bar is hidden even when there is no data module.
    StatusBar->hide();
}

void TDevicePanel::acSetupComPortExecute()
{
    if (APPDataModule && UserState() != usNone)
        ShowSetupDialog(APPDataModule->ComPort1, this);
}

// The dialog does not block and deletes itself when closed; the export runs only if the panel
// still exists, and its error text is shown.
void TDevicePanel::acSaveLogExecute()
{
    if (UserState() == usNone)
        return;
    auto* dialog = new QFileDialog(this, QStringLiteral("Save Communication Log"), QString(),
                                   QStringLiteral("CSV files (*.csv);;All files (*)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->selectFile(QStringLiteral("ComLog.csv"));
    const QPointer<TDevicePanel> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        QString error;
        if (self && !ExportComLogCsv(*self->ComLog, path, &error))
            MessageBoxes::Error(self, error);
    });
    dialog->open();
}

void TDevicePanel::acReadInfoExecute()
{
    // Queues one read per identity field; the user check happens in SendRxCOMItem.
    for (const QString& field : IdentityFields())
        SendRxCOMItem(field);
}

bool TDevicePanel::IdentityWritable(const QStringList& fields)
{
    QStringList unread;
    for (const QString& name : fields) {
        // A field counts as read only in the Read state and at or after the current connection's
        // start.
        const bool read = FieldStates->State(name) == TFieldStates::TState::Read && FConnectedAt.isValid() &&
                          FieldStates->ReadAt(name) >= FConnectedAt;
        if (!read)
            unread << FieldStates->Caption(name);
    }
    if (unread.isEmpty())
        return true;
    // Typed over throughout, the identity is the user's own: nothing of it comes from the initial texts.
    bool typed = true;
    for (const QString& field : fields)
        typed = typed && FieldStates->IsTyped(field);
    // When even one field still holds its initial text, the write is refused: with Serial and
    // Options unread, the message lists both captions and uses "have".
    if (typed)
        return true;
    MessageBoxes::Error(this, QStringLiteral("The identity was not written: %1 %2 not been read from this "
                                             "instrument since it was connected. Press \"Read\" first, or "
                                             "type every field.")
                                  .arg(unread.join(QStringLiteral(", ")),
                                       unread.size() == 1 ? QStringLiteral("has") : QStringLiteral("have")));
    return false;
}

void TDevicePanel::acWriteInfoExecute()
{
    // Only a user at usOrvan level may write the identity.
    if (UserState() != usOrvan ||
        !IdentityWritable({QStringLiteral("ManufacturerDeviceID"), QStringLiteral("ManufacturerID"),
                           QStringLiteral("OEMDeviceID"), QStringLiteral("OEMID"), QStringLiteral("Serial"),
                           QStringLiteral("Options")}))
        return;
    // Bits the boxes do not show (and those of boxes still grey) stay as the instrument has them.
    const auto read = static_cast<std::uint16_t>(Hex2Dec(FieldStates->Digits(QStringLiteral("Options"))));
    // With read = 0x35, the bits above 3 give 0x30; box 0 grey takes bit 0 (1), box 1 checked sets
    // bit 1, box 2 grey takes bit 2 (1), box 3 unchecked adds nothing, so options = 0x37.
    int options = read & ~0xF;
    for (int bit = 0; bit < 4; ++bit) {
        if (cbOption[bit]->IsGrey() ? CheckBit(read, std::uint8_t(bit)) : cbOption[bit]->Checked())
            options |= 1 << bit;
    }
    // Untouched options go back exactly as read; otherwise the value built above is sent with 4
    // digits.
    const std::optional<QString> readOptions = FieldStates->UntouchedDigits(QStringLiteral("Options"));
    // The unlock code makes the instrument accept its identity; the save stores it in its memory.
    SendTxCOMItem(QStringLiteral("CommonCmdsOwner_Enable_Write"), QStringLiteral("8627")) &&
        SendTxCOMItem(QStringLiteral("ManufacturerDeviceID"), EDeviceID->Text()) &&
        SendTxCOMItem(QStringLiteral("ManufacturerID"), EManufacturerID->Text()) &&
        SendTxCOMItem(QStringLiteral("OEMDeviceID"), EOEMID->Text()) &&
        SendTxCOMItem(QStringLiteral("OEMID"), EOEMManufacturerID->Text()) &&
        SendTxCOMItem(QStringLiteral("Serial"), ESerial->Text()) &&
        SendTxCOMItem(QStringLiteral("Options"), readOptions ? *readOptions : Dec2Hex(options, 4)) &&
        SendTxCOMItem(QStringLiteral("CommonCmdsOwner_OrvanDeviceDataSave"), QStringLiteral("0001"));
}

bool TDevicePanel::IsLoggedWhenSent(const TComQueueItemPtr& item) const
{
    // These two fields are not logged when sent; every other field is.
    return item->Field != QLatin1String("STATUS_REGS") && item->Field != QLatin1String("MOTORPOS_REGS");
}

void TDevicePanel::RowLogged()
{
    // Keeps FEventIndex at the log's row count after each appended row.
    FEventIndex = ComLog->Count();
}

void TDevicePanel::LogSentPacket(const TComQueueItemPtr& item)
{
    if (IsLoggedWhenSent(item)) {
        ComLog->AppendSent(*item);
        RowLogged();
    }
    UpdateStatusBar();
}

bool TDevicePanel::HasValue(const TComQueueItem& item, const TModBusTokens& tokens)
{
    // A value needs an answer that is not an exception reply and that carries data.
    return item.IsAnswered() && !IsExceptionAnswer(item.RxBuffer) && !tokens.Data.isEmpty();
}

void TDevicePanel::ReceivePacket(const TComQueueItemPtr& item)
{
    // Time-outs are counted for reads and writes alike.
    if (item->Outcome == TComOutcome::TimedOut) {
        ++FNoAnswer;
        UpdateStatusBar();
    }
    if (item->Access == mbaWrite) {
        // A write never changes a control; it reports only when a reply came that does not confirm
        // the write.
        if (item->HasReply() && !item->IsConfirmedWrite())
            WriteFailed(*item);
        return;
    }
    TModBusTokens tokens;
    // A refused or unanswered item leaves the tokens empty, and HasValue then rejects it.
    if (item->IsAnswered() && !item->IsRefused())
        tokens = ModBus->ReadTokenize(item->RxBuffer, ttRx, item->Is32Bit);
    // A failure is never a value: what did not come (a time-out, a refusal, a request that never went
    // out) changes nothing shown or stored; the controls say that they are stale instead.
    if (!HasValue(*item, tokens)) {
        ReadFailed(*item);
        return;
    }
    // The identity is decoded first, then the panel's own DecodeAnswer, and only then does
    // FieldStates record the digits as read.
    DecodeIdentity(item->Field, tokens);
    DecodeAnswer(*item, tokens);
    FieldStates->Answered(item->Field, tokens.Data);
}

void TDevicePanel::ReadFailed(const TComQueueItem& item)
{
    // The field is marked stale with the failure text; the control keeps what it showed.
    FieldStates->Failed(item.Field, item.FailureText());
}

void TDevicePanel::LineNoticed(const QString& message)
{
    // What happened to the line comes before what it ended, whichever was heard first.
    if (FTold.isEmpty())
        Tell(message);
    else
        FTold.prepend(message);
}

// The first text of a turn schedules one zero-length timer; every later text in that turn joins
// the list. The timer shows all of them as one notice, separated by spaces, and clears the list
// first, so a text arriving while the notice is open starts a new notice.
void TDevicePanel::Tell(const QString& text)
{
    if (FTold.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            const QString told = FTold.join(QLatin1Char(' '));
            FTold.clear();
            if (isVisible())
                MessageBoxes::Notice(this, told);
        });
    }
    FTold << text;
}

void TDevicePanel::WriteFailed(const TComQueueItem& item)
{
    // One message per batch: after the first failing write of a batch is told, later failures in
    // the same batch stay silent.
    if (item.Batch && item.Batch->Told)
        return;
    if (item.Batch)
        item.Batch->Told = true;
    Tell(WriteFailureText(item, FieldStates->Caption(item.Field)));
}

// With Writes = 8 and Confirmed = 3, before is 3 and after is 8 − 3 − 1 = 4: "The 3 writes before
// it were stored. The 4 writes after it were not sent."
QString WriteFailureText(const TComQueueItem& item, const QString& caption)
{
    QString text = item.IsRefused()
                       ? QStringLiteral("\"%1\" was not stored: the instrument refused it (%2).")
                             .arg(caption, ExceptionText(ExceptionCodeOf(item.RxBuffer)))
                       : QStringLiteral("\"%1\": the instrument did not answer the write, so it is not known "
                                        "whether the value was stored.")
                             .arg(caption);
    if (item.Batch) {
        const int before = item.Batch->Confirmed;
        const int after = item.Batch->Writes - item.Batch->Confirmed - 1;
        if (before == 1)
            text += QStringLiteral(" The write before it was stored.");
        else if (before > 1)
            text += QStringLiteral(" The %1 writes before it were stored.").arg(before);
        if (after == 1)
            text += QStringLiteral(" The write after it was not sent.");
        else if (after > 1)
            text += QStringLiteral(" The %1 writes after it were not sent.").arg(after);
    }
    return text;
}

void TDevicePanel::LogReceivedPacket(const TComQueueItemPtr& item)
{
    // The status bar is updated only for replies that are logged.
    if (!IsLoggedWhenReceived(item))
        return;
    UpdateStatusBar();
    ComLog->AppendReply(*item);
    RowLogged();
}

void TDevicePanel::LogUnmatched(const QString& packet)
{
    // Passes no item, since an unmatched packet has no queue item.
    if (!IsLoggedWhenReceived(nullptr))
        return;
    ComLog->AppendUnmatched(packet);
    RowLogged();
}

void TDevicePanel::DecodeIdentity(const QString& field, const TModBusTokens& tokens)
{
    // Nothing happens on a panel whose identity page was never built.
    if (!EDeviceID)
        return;
    struct TText
    {
        const char* Field;
        TLabeledEdit* Edit;
        // A pointer to the record member this field is stored in when FStoresIdentity is set.
        QString TCommon_Data_DeviceData::*Record;
    };
    const TText texts[] = {
        {"ManufacturerDeviceID", EDeviceID, &TCommon_Data_DeviceData::ManufacturerDeviceID},
        {"ManufacturerID", EManufacturerID, &TCommon_Data_DeviceData::ManufacturerID},
        {"OEMDeviceID", EOEMID, &TCommon_Data_DeviceData::OEMDeviceID},
        {"OEMID", EOEMManufacturerID, &TCommon_Data_DeviceData::OEMID},
        {"Serial", ESerial, &TCommon_Data_DeviceData::Serial},
    };
    for (const TText& text : texts) {
        if (field == QLatin1String(text.Field)) {
            // The text fields take the reply as a string, not as a number.
            text.Edit->SetText(tokens.DataAsString);
            if (FStoresIdentity)
                Common_Data_DeviceData.*text.Record = tokens.DataAsString;
            return;
        }
    }
    // The remaining identity fields are 16-bit values.
    const auto value = static_cast<std::uint16_t>(Hex2Dec(tokens.Data));
    if (field == QLatin1String("DeviceClass")) {
        // All nine boxes leave their grey state and each takes its own bit.
        for (int bit = 0; bit < 9; ++bit) {
            cbDC[bit]->ResetGrey();
            cbDC[bit]->SetChecked(CheckBit(value, std::uint8_t(bit)));
        }
    } else if (field == QLatin1String("Version")) {
        const QString version = VersionText(tokens.Data);
        lblVersion->setText(version);
        if (FStoresIdentity)
            Common_Data_DeviceData.Version = version;
    } else if (field == QLatin1String("Options")) {
        // Only the first two boxes lose their grey state; the others just take a set bit.
        for (int bit = 0; bit < 4; ++bit) {
            // With value 0101: box 0 and box 2 are checked, box 1 is cleared after losing its grey
            // state, and box 3 is cleared only if it is not grey.
            if (bit < 2)
                cbOption[bit]->ResetGrey();
            if (CheckBit(value, std::uint8_t(bit)))
                cbOption[bit]->SetChecked(true);
            else if (!cbOption[bit]->IsGrey())
                cbOption[bit]->SetChecked(false);
        }
    }
}
