// The position teach dialog: reads, writes and tries out one of the autosampler's fixed positions (X/Y
// and the two needle depths). It gets the answers to its own requests, whatever else is running; the
// frames it sends and their answers go to the autosampler window's log. Its edits follow the panel's
// rules: a read that brought no value changes nothing and marks the edit, a "Write" with a marked edit
// sends nothing, an edit nobody changed since it was read goes back as the digits read, and a write the
// instrument refused or left unanswered is told.
#pragma once

#include "autosampler/core/TeachPositions.h"
#include "comm/ComQueueItem.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class TFieldStates;
struct TJournalWriter;
class TLabeledEdit;
class TModbus;
class QPushButton;

class TSetPosDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSetPosDlg(QWidget* parent = nullptr);
    ~TSetPosDlg() override;

    // Which position is taught; any other value makes the read and write buttons do nothing.
    int PosType() const { return FPosType; }
    void SetPosType(int posType);

    TComQueueItemPtr TxItem;
    // The last read of the dialog timed out.
    bool IsTimeOut = false;
    // Where each edit's value came from, by register.
    TFieldStates* const FieldStates;

    TLabeledEdit* EPosX;
    TLabeledEdit* EPosY;
    TLabeledEdit* EDepthNA;
    TLabeledEdit* EDepthNI;

    void btnReadClick();
    void btnWriteClick();
    void BitBtn2Click(); // "Read" of the depths
    void BitBtn1Click(); // "Write" of the depths
    void btnMoveClick();
    void btnHomeClick();
    void BitBtn3Click(); // air needle "MOVE To Pos"
    void BitBtn4Click(); // air needle "HOME"
    void BitBtn5Click(); // injection needle "MOVE To Pos"
    void BitBtn6Click(); // injection needle "HOME"

    void ReceivePacket(const TComQueueItemPtr& item);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SendRxCOMItem(const QString& field);
    bool SendTxCOMItem(const QString& field, const QString& data);
    bool QueuePlan(const TCommandPlan& plan);
    void Queue(const TComQueueItemPtr& item);
    // What the dialog knows of a write of `field` for the service journal.
    TJournalWriter JournalWriter(const QString& field) const;
    TTeachInput Input() const;
    // The "Write" of two registers: refused with a message while one of them is marked.
    void WritePair(const TCommandPlan& plan, const QStringList& fields);
    void BindEdits();
    bool MaySend() const;

    std::unique_ptr<TModbus> ModBus;
    int FPosType = ptStart1;
    bool FShown = false;
    // The items of the plan being queued: a failed write stops the rest of it.
    TComBatchPtr FBatch;
};

extern QPointer<TSetPosDlg> SetPosDlg;
