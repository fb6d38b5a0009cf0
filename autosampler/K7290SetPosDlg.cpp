/*
 * Builds and runs the position teach dialog: four millimetre edits for X, Y and the two needle
 * depths, each pair with its own Write and Read buttons, plus MOVE and HOME buttons for the XY
 * axis and for each needle. Every button turns into a command plan from the teach planners.
 * QueuePlan hands that plan, one transaction at a time, to SendRxCOMItem or SendTxCOMItem and then
 * to Queue, which puts it on the application's COM queue under one batch per plan. Answers come
 * back only to ReceivePacket: reads fill the matching edit and record the register's digits in
 * FieldStates, and a failed write raises a notice. BindEdits ties FieldStates to the registers of
 * the current position type, so SetPosType has to come before the reads and writes it should
 * steer.
 */
#include "autosampler/K7290SetPosDlg.h"

#include "autosampler/QueuePlan.h"
#include "autosampler/core/TypedValues.h"

#include "comm/APPDataModule.h"
#include "comm/RegisterTransaction.h"
#include "journal/JournalRecording.h"
#include "modbus/Modbus.h"
#include "modbus/ModbusCodec.h"
#include "panels/DevicePanel.h"
#include "util/StrUtils.h"
#include "widgets/ActionUpdater.h"
#include "widgets/FieldStates.h"
#include "widgets/LabeledEdit.h"
#include "widgets/MessageBoxes.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QPushButton>

// Set by the constructor. Being a QPointer, it turns null once the dialog is destroyed, which is
// how the teach page tells that no dialog is open.
QPointer<TSetPosDlg> SetPosDlg;

namespace {

// A float edit with an " mm" suffix that starts at "0.0". The fixed caption and edit widths keep
// all four edits lined up in their grids.
TLabeledEdit* MmEdit(const QString& caption, const char* name, QWidget* parent)
{
    auto* edit = new TLabeledEdit(caption, TLabeledEdit::TEditMode::Float, parent);
    edit->setObjectName(QLatin1String(name));
    edit->SetSuffix(QStringLiteral(" mm"));
    edit->SetText(QStringLiteral("0.0"));
    edit->SetAlignment(Qt::AlignRight);
    edit->SetCaptionWidth(160);
    edit->SetEditWidth(80);
    return edit;
}

QPushButton* Button(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // In a QDialog, push buttons are auto-default, so Enter in an edit would click one. Turning
    // this off keeps Enter from firing a write or a move.
    button->setAutoDefault(false);
    return button;
}

// Hands the two new buttons back through `move` and `home`, which must be non-null, so the caller
// can connect them. The stretch keeps both buttons at the left.
QGroupBox* MoveGroup(const QString& title, const char* moveName, const char* homeName, QWidget* parent,
                     QPushButton** move, QPushButton** home)
{
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QHBoxLayout(group);
    *move = Button(QStringLiteral("MOVE To Pos"), moveName, group);
    *home = Button(QStringLiteral("HOME"), homeName, group);
    layout->addWidget(*move);
    layout->addWidget(*home);
    layout->addStretch();
    return group;
}

} // namespace

// The initializers follow the header's member order, so FieldStates exists before the edits that
// BindEdits ties to it. ModBus is the register map that every transaction of this dialog is built
// from.
TSetPosDlg::TSetPosDlg(QWidget* parent)
    : QDialog(parent), FieldStates(new TFieldStates(this)),
      EPosX(MmEdit(QStringLiteral("Position (X-Axis):"), "EPosX", this)),
      EPosY(MmEdit(QStringLiteral("Position (Y-Axis):"), "EPosY", this)),
      EDepthNA(MmEdit(QStringLiteral("Depth (Air Needle):"), "EDepthNA", this)),
      EDepthNI(MmEdit(QStringLiteral("Depth (Injection Needle):"), "EDepthNI", this)),
      ModBus(CreateRegisterMap(QStringLiteral("K7180")))
{
    setObjectName(QStringLiteral("SetPosDlg"));
    SetPosDlg = this;

    auto* position = new QGroupBox(QStringLiteral("Position"), this);
    auto* positionLayout = new QGridLayout(position);
    positionLayout->addWidget(EPosX, 0, 0);
    positionLayout->addWidget(EPosY, 1, 0);
    auto* btnWrite = Button(QStringLiteral("Write"), "btnWrite", position);
    auto* btnRead = Button(QStringLiteral("Read"), "btnRead", position);
    positionLayout->addWidget(btnWrite, 0, 1);
    positionLayout->addWidget(btnRead, 1, 1);

    QPushButton* btnMove = nullptr;
    QPushButton* btnHome = nullptr;
    QGroupBox* moveAxis =
        MoveGroup(QStringLiteral("Move Axis"), "btnMove", "btnHome", this, &btnMove, &btnHome);

    auto* depth = new QGroupBox(QStringLiteral("Needle Depth"), this);
    auto* depthLayout = new QGridLayout(depth);
    depthLayout->addWidget(EDepthNA, 0, 0);
    depthLayout->addWidget(EDepthNI, 1, 0);
    auto* BitBtn1 = Button(QStringLiteral("Write"), "BitBtn1", depth);
    auto* BitBtn2 = Button(QStringLiteral("Read"), "BitBtn2", depth);
    depthLayout->addWidget(BitBtn1, 0, 1);
    depthLayout->addWidget(BitBtn2, 1, 1);

    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QPushButton* BitBtn6 = nullptr;
    QGroupBox* moveNA =
        MoveGroup(QStringLiteral("Move Air Needle"), "BitBtn3", "BitBtn4", this, &BitBtn3, &BitBtn4);
    QGroupBox* moveNI =
        MoveGroup(QStringLiteral("Move Injection Needle"), "BitBtn5", "BitBtn6", this, &BitBtn5, &BitBtn6);

    auto* btnClose = Button(QStringLiteral("Close"), "btnClose", this);

    auto* layout = new QVBoxLayout(this);
    // The groups are stacked top to bottom in this order, with Close on its own row at the right.
    for (QWidget* widget : std::initializer_list<QWidget*>{position, moveAxis, depth, moveNA, moveNI})
        layout->addWidget(widget);
    layout->addWidget(btnClose, 0, Qt::AlignRight);

    connect(btnRead, &QPushButton::clicked, this, &TSetPosDlg::btnReadClick);
    connect(btnWrite, &QPushButton::clicked, this, &TSetPosDlg::btnWriteClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TSetPosDlg::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TSetPosDlg::BitBtn1Click);
    connect(btnMove, &QPushButton::clicked, this, &TSetPosDlg::btnMoveClick);
    connect(btnHome, &QPushButton::clicked, this, &TSetPosDlg::btnHomeClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TSetPosDlg::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TSetPosDlg::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TSetPosDlg::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TSetPosDlg::BitBtn6Click);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Nothing moves or is written without a user and an open line; closing is always possible.
    for (QPushButton* button :
         {btnRead, btnWrite, BitBtn1, BitBtn2, btnMove, btnHome, BitBtn3, BitBtn4, BitBtn5, BitBtn6})
        ActionUpdater::Register(
            button, [this] { return MaySend(); }, this);
    // Binds the edits for the default position type. SetPosType binds them again when another type
    // is chosen.
    BindEdits();
}

TSetPosDlg::~TSetPosDlg() = default;

bool TSetPosDlg::MaySend() const
{
    // Needs all three: the data module, a logged-in user and a connected port 1. Button enabling
    // and each send path both check this, so a button that is still enabled cannot send once the
    // line drops.
    return APPDataModule && APPDataModule->UserState() != usNone && APPDataModule->ComPort1->Connected();
}

// Only rebinds the edits; it queues no read. The caller asks for a read itself, or the first show
// does.
void TSetPosDlg::SetPosType(int posType)
{
    FPosType = posType;
    BindEdits();
}

void TSetPosDlg::BindEdits()
{
    // A type with no teach registers leaves the previous bindings in place.
    const std::optional<TTeachRegisters> registers = TeachRegisters(FPosType);
    if (!registers)
        return;
    const std::pair<const char*, TLabeledEdit*> edits[] = {{registers->X, EPosX},
                                                           {registers->Y, EPosY},
                                                           {registers->DepthNI, EDepthNI},
                                                           {registers->DepthNA, EDepthNA}};
    for (const auto& [field, edit] : edits)
        FieldStates->Bind(QLatin1String(field), edit, FieldCaption(edit->Caption()));
}

void TSetPosDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show reads. Later show events, for example after the window is restored,
    // leave the edits as they are.
    if (FShown)
        return;
    FShown = true;
    btnReadClick();
    BitBtn2Click();
}

void TSetPosDlg::SendRxCOMItem(const QString& field)
{
    // Cleared before every read attempt, so a refused or unsent read does not keep an old timeout.
    IsTimeOut = false;
    if (!APPDataModule)
        return;
    const TRegisterTransaction read = MakeRegisterTransaction(*ModBus, mbaRead, field);
    // The register map can refuse a read; the reason is shown and nothing is queued.
    if (!read) {
        MessageBoxes::Error(this, read.Refusal);
        return;
    }
    Queue(read.Item);
}

void TSetPosDlg::Queue(const TComQueueItemPtr& item)
{
    // TxItem always holds the most recent item, whether a read or a write.
    TxItem = item;
    // Its report comes here only, and none once the dialog is gone.
    TxItem->Owner = {this, [this](const TComQueueItemPtr& reported) { ReceivePacket(reported); }};
    // Every item of one plan shares FBatch, which ReceivePacket uses to show a failed write only
    // once.
    TxItem->Batch = FBatch;
    // Recorded when it is answered, even if the dialog has closed by then.
    if (TxItem->Access == mbaWrite)
        JournalWatch(TxItem, JournalWriter(TxItem->Field), ModBus.get());
    APPDataModule->COM_SendStr(TxItem);
}

TJournalWriter TSetPosDlg::JournalWriter(const QString& field) const
{
    // Who writes and to which instrument is the window's; what the field held is this dialog's own read.
    TJournalWriter writer;
    // Origin is known only when the parent is a device panel; otherwise it stays default.
    if (const auto* panel = qobject_cast<const TDevicePanel*>(parentWidget()))
        writer.Origin = panel->JournalWriter(field).Origin;
    // FieldStates gives back the field name itself when it has no caption, so only a real caption
    // is recorded.
    if (FieldStates->Caption(field) != field)
        writer.Caption = FieldStates->Caption(field);
    // A before-value exists only once the field has been read; a never-read field is journalled
    // without one.
    if (FieldStates->ReadAt(field).isValid())
        writer.Before = TJournalValue{FieldStates->Digits(field), FieldStates->ShownWhenRead(field)};
    writer.Shown = FieldStates->ShownText(field);
    return writer;
}

bool TSetPosDlg::SendTxCOMItem(const QString& field, const QString& data)
{
    if (!APPDataModule)
        return false;
    // A refused write returns false, which makes QueuePlanOf stop the plan at that point.
    const TRegisterTransaction write = MakeRegisterTransaction(*ModBus, mbaWrite, field, data);
    if (!write) {
        MessageBoxes::Error(this, write.Refusal);
        return false;
    }
    Queue(write.Item);
    return true;
}

bool TSetPosDlg::QueuePlan(const TCommandPlan& plan)
{
    if (!MaySend())
        return false;
    // A fresh batch per plan, so a failure already told for an earlier plan does not silence the
    // notice for this one.
    FBatch = std::make_shared<TComBatch>();
    return QueuePlanOf(
        this, plan, [this](const QString& field) { SendRxCOMItem(field); },
        [this](const QString& field, const QString& data) { return SendTxCOMItem(field, data); });
}

TTeachInput TSetPosDlg::Input() const
{
    // The edits' texts as typed, in X, Y, injection depth, air depth order.
    TTeachInput input{EPosX->Text(), EPosY->Text(), EDepthNI->Text(), EDepthNA->Text()};
    if (const std::optional<TTeachRegisters> registers = TeachRegisters(FPosType)) {
        for (const char* name : {registers->X, registers->Y, registers->DepthNI, registers->DepthNA}) {
            const QString field = QLatin1String(name);
            // Only edits nobody changed since their last read contribute digits. The planner can
            // then send back exactly what was read instead of re-encoding the shown millimetres.
            if (const std::optional<QString> digits = FieldStates->UntouchedDigits(field))
                input.Untouched.insert(field, *digits);
        }
    }
    return input;
}

void TSetPosDlg::WritePair(const TCommandPlan& plan, const QStringList& fields)
{
    if (!MaySend())
        return;
    // A marked field, one whose last read failed, blocks the whole pair, so neither register is
    // written from an edit that does not show the instrument's value.
    if (const QString refusal = FieldStates->StaleRefusal(fields); !refusal.isEmpty()) {
        MessageBoxes::Error(this, refusal);
        return;
    }
    QueuePlan(plan);
}

void TSetPosDlg::btnReadClick()
{
    QueuePlan(PlanTeachPositionRead(FPosType));
}

void TSetPosDlg::btnWriteClick()
{
    // A position type without teach registers makes Write do nothing. The list names the X and Y
    // registers so WritePair checks just those two.
    if (const std::optional<TTeachRegisters> registers = TeachRegisters(FPosType))
        WritePair(PlanTeachPositionWrite(FPosType, Input()),
                  {QLatin1String(registers->X), QLatin1String(registers->Y)});
}

void TSetPosDlg::BitBtn2Click()
{
    QueuePlan(PlanTeachDepthRead(FPosType));
}

void TSetPosDlg::BitBtn1Click()
{
    if (const std::optional<TTeachRegisters> registers = TeachRegisters(FPosType))
        WritePair(PlanTeachDepthWrite(FPosType, Input()),
                  {QLatin1String(registers->DepthNI), QLatin1String(registers->DepthNA)});
}

void TSetPosDlg::btnMoveClick()
{
    // The plan is built from the edits' current contents, whether or not they were written.
    QueuePlan(PlanTeachXYMove(Input()));
}

void TSetPosDlg::btnHomeClick()
{
    QueuePlan(PlanTeachXYHome());
}

void TSetPosDlg::BitBtn3Click()
{
    // true selects the air needle and false the injection needle, matching the button captions.
    QueuePlan(PlanTeachNeedleMove(true, Input()));
}

void TSetPosDlg::BitBtn4Click()
{
    QueuePlan(PlanTeachNeedleHome(true));
}

void TSetPosDlg::BitBtn5Click()
{
    QueuePlan(PlanTeachNeedleMove(false, Input()));
}

void TSetPosDlg::BitBtn6Click()
{
    QueuePlan(PlanTeachNeedleHome(false));
}

void TSetPosDlg::ReceivePacket(const TComQueueItemPtr& item)
{
    if (!item)
        return;
    if (item->Access == mbaWrite) {
        // A refused or unanswered write is told once per button; the writes after it were held back.
        if (item->HasReply() && !item->IsConfirmedWrite() && !(item->Batch && item->Batch->Told)) {
            if (item->Batch)
                item->Batch->Told = true;
            MessageBoxes::Notice(this, WriteFailureText(*item, FieldStates->Caption(item->Field)));
        }
        return;
    }
    const std::optional<TTeachEdit> edit = TeachEditOf(item->Field);
    TModBusTokens tokens;
    // Only an answered, unrefused item is tokenized; otherwise tokens stay empty and HasValue
    // decides.
    if (item->IsAnswered() && !item->IsRefused())
        tokens = ModBus->ReadTokenize(item->RxBuffer, ttRx, item->Is32Bit);
    // IsTimeOut changes only for items that got a reply of some kind.
    if (item->HasReply())
        IsTimeOut = item->IsTimeout;
    // A read that brought no value (no answer, an exception, not sent) leaves the edit as it is, marked.
    if (!TDevicePanel::HasValue(*item, tokens)) {
        FieldStates->Failed(item->Field, item->FailureText());
        return;
    }
    // A register with no teach edit is still marked when it fails, but its value is ignored.
    if (!edit)
        return;
    // The register value is turned into decimal and then formatted for that edit by TeachShown.
    const QString shown = TeachShown(*edit, Hex2Dec(tokens.Data));
    switch (*edit) {
    case TTeachEdit::PosX:
        EPosX->SetText(shown);
        break;
    case TTeachEdit::PosY:
        EPosY->SetText(shown);
        break;
    case TTeachEdit::DepthNI:
        EDepthNI->SetText(shown);
        break;
    case TTeachEdit::DepthNA:
        EDepthNA->SetText(shown);
        break;
    }
    // Records the raw digits. Input later returns them for an untouched edit, and JournalWriter
    // uses them as the before-value.
    FieldStates->Answered(item->Field, tokens.Data);
}
