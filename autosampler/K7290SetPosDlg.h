// The position teach dialog: reads, writes and tries out one of the autosampler's fixed positions (X/Y
// and the two needle depths). While it is open it holds the data module's answer slot; the frames it
// sends still go to the autosampler window's log. Whoever opens it takes the slot back when it closes.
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
    TTeachInput Input() const;

    std::unique_ptr<TModbus> ModBus;
    int FPosType = ptStart1;
    bool FShown = false;
};

extern QPointer<TSetPosDlg> SetPosDlg;
