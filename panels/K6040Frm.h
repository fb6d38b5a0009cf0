// The UV/Vis detector window: identity, the calibration of the two analogue outputs, the deuterium lamp
// counters, cut-off filter and integration times, the raw channel signals, the spectrum scan drawn as a
// chart, the diagnostic stream of the raw signal on a port of the window's own, and the printed protocol.
// The scan and the protocol collection run headless (panels/core); the window binds them to its controls.
#pragma once

#include "panels/DevicePanel.h"
#include "panels/core/K6040Parameters.h"
#include "panels/core/K6040ProtocolCollection.h"
#include "panels/core/K6040ScanSequence.h"

#include <QPointer>

class QPushButton;
class TComDataPacket;
class TComPort;
class TLineChart;
class TLineTakeOver;
class TTabPageSlots;

class TK6040Frm : public TDevicePanel
{
    Q_OBJECT
public:
    explicit TK6040Frm(QWidget* parent = nullptr);
    ~TK6040Frm() override;

    // Series of the two charts.
    enum
    {
        ScanLine_Signal,
        ScanLine_Reference
    };
    enum
    {
        CalibLine_Sig,
        CalibLine_Ref
    };

    TK6040ScanSequence* const Scan;
    TK6040ProtocolCollection* const Collection;

    QTabWidget* OperationPager = nullptr; // "DAC Offset", "Signal Scan", "Signal"
    QWidget* ScanPage = nullptr;
    QWidget* SignalPage = nullptr;
    // "Signal Scan" and "Signal" are not there for a customer.
    TTabPageSlots* OperationPages = nullptr;

    // "DAC Offset"
    TLabeledEdit* EOffset_Ch1_0 = nullptr;
    TLabeledEdit* EOffset_Ch1_1 = nullptr;
    TLabeledEdit* EOffset_Ch2_0 = nullptr;
    TLabeledEdit* EOffset_Ch2_1 = nullptr;
    TLabeledEdit* ECutOffWL = nullptr;
    TLabeledEdit* EInteg = nullptr;
    TLabeledEdit* EIntegVis = nullptr;
    TLabeledEdit* ERef1 = nullptr;
    TLabeledEdit* ESig1 = nullptr;
    TLabeledEdit* ERef2 = nullptr;
    TLabeledEdit* ESig2 = nullptr;
    TLabeledEdit* EDarkCurRef = nullptr;
    TLabeledEdit* EDarkCurSig = nullptr;
    TLabeledEdit* EAU1 = nullptr;
    TLabeledEdit* EAU2 = nullptr;
    QLabel* lblD2Runtime = nullptr;
    QLabel* lblD2Ignitions = nullptr;
    QLabel* lblD2Energy = nullptr;
    QPushButton* btnTestOff = nullptr;
    QPushButton* btnTestOn = nullptr;
    // "Signal Scan"
    QLabel* lblIntegTime = nullptr;
    TLineChart* ScanGraph = nullptr;
    QPushButton* Button3 = nullptr; // "Start Scan"
    // "Signal"
    QLabel* Label1 = nullptr;
    TLineChart* CalibGraph = nullptr;
    QPushButton* Button5 = nullptr; // "Start Diag"
    QPushButton* Button6 = nullptr; // "Stop Diag"

    // The diagnostic stream takes the line over: ComPort1 is the take-over's own line with fixed settings,
    // ComDataPacket1 cuts ":R1" TAB ... ";" and ComDataPacket2 ":S1" TAB ... ";".
    TLineTakeOver* DiagLine;
    TComPort* ComPort1;
    TComDataPacket* ComDataPacket1;
    TComDataPacket* ComDataPacket2;

    QAction* acDAC_0V;
    QAction* acDAC_1V;
    QAction* acReadD2;
    QAction* acResetD2;
    QAction* acReadSignal1;
    // The Read and Write actions of the offsets, the cut-off filter and the integration times, by object
    // name ("acDACChannel1_Read_0V", "acWriteInteg", ...).
    QAction* Action(const char* name) const;

    void acConnectExecute() override;
    void acDisconnectExecute() override;
    void acPrintExecute();
    void acResetD2Execute();
    void btnTestOffClick();
    void btnTestOnClick();
    void Button3Click(); // "Start Scan"
    void Button5Click(); // "Start Diag"
    void Button6Click(); // "Stop Diag"
    void ComDataPacket1Packet(const QString& packet);
    void ComDataPacket2Packet(const QString& packet);
    // Fills the scan chart from the scan record.
    void ShowScanGraph();
    // User levels: identity edits, option boxes and the scan and stream pages.
    void UpdateControls();
    // The level may use "Signal Scan" and "Signal".
    bool MayUseServicePages() const;

    bool IsScanning() const { return Scan->IsRunning(); }
    bool IsCollecting() const { return Collection->WaitForData; }
    bool IsStreaming() const;
    // Stream packets that were not numbers, since "Start Diag".
    int RejectedPackets() const { return FRejectedPackets; }
    // ":0F06015E0006??" / ":0F06015E0000??": the detector's transmission on and off.
    QString DiagFrame(bool on) const;

    bool IsLoggedWhenReceived(const TComQueueItemPtr& item) const override;

Q_SIGNALS:
    // The report window was opened over the panel.
    void ReportOpened(QDialog* report);

protected:
    void DecodeAnswer(const TComQueueItem& item, const TModBusTokens& tokens) override;
    void PortStateChanged() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* CreateOperationPage();
    QWidget* CreateDacPage();
    QWidget* CreateScanPage();
    QWidget* CreateSignalPage();
    QAction* NewAction(const QString& caption, const char* name);
    void AppendDiagValue(int series, const QString& packet);
    void EndStream(bool giveLineBack);
    void StreamLineLost(const QString& message);
    void ScanEnded();
    void ScanFailed(const QString& message);
    void CollectionFinished(bool complete);
    void IntegrationTimeCollected(const QString& digits);
    void BindFields();
    void OpenReport();
    void RefreshButtons();
    void RegisterButtons();
    // A logoff ends whatever the panel runs; a new level shows or hides pages.
    void UserLevelChanged();

    // The offsets, the cut-off wavelength and the integration times, each with its Read and Write.
    static constexpr const auto& Settings = K6040Parameters::Settings;
    // The "read" of "Signal Analysis", in the order it reads.
    static constexpr const auto& SignalAnalysis = K6040Parameters::SignalAnalysis;

    int FRejectedPackets = 0;
    TUserState FAppliedLevel = usNone;
    // What the scan page's integration time said before the scan; it comes back when no new value was
    // read for the scan.
    QString FIntegTimeBeforeScan;
};

extern QPointer<TK6040Frm> K6040Frm;
