// The position teach dialog: reads, writes and tries out one of the autosampler's fixed positions (X/Y
// and the two needle depths). It gets the answers to its own requests, whatever else is running; the
// frames it sends and their answers go to the autosampler window's log.
#pragma once

#include "autosampler/core/TeachPositions.h"
#include "comm/ComQueueItem.h"

#include <QDialog>
#include <QPointer>

#include <memory>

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
    void SetPosType(int posType) { FPosType = posType; }

    TComQueueItemPtr TxItem;
    bool IsTimeOut = false;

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
    TTeachInput Input() const;

    std::unique_ptr<TModbus> ModBus;
    int FPosType = ptStart1;
    bool FShown = false;
    // The items of the plan being queued: a failed write stops the rest of it.
    TComBatchPtr FBatch;
};

extern QPointer<TSetPosDlg> SetPosDlg;
