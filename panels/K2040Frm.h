// The pump window: identity, pump and degasser settings, the reset to factory parameters, the 21-step
// gradient program, start and stop with the live readout, and the degasser's vacuum plot. When the pump
// reports the high-pressure binary gradient option it is spoken to through the K 2047 map.
#pragma once

#include "panels/DevicePanel.h"
#include "panels/core/K2040Gradient.h"
#include "panels/core/K2040Parameters.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TLineChart;

enum TPumpState : std::uint8_t
{
    psStopped = 0,
    psHold = 1,
    psRun = 2,
};

class TK2040Frm : public TDevicePanel
{
    Q_OBJECT
public:
    explicit TK2040Frm(QWidget* parent = nullptr);
    ~TK2040Frm() override;

    // Grid columns; row r of the grid holds program step r - 1 (the header row is row 0).
    enum
    {
        gcStep,
        gcFlow,
        gcTime,
        gcA,
        gcB,
        gcC,
        gcD,
        GradientColumns
    };
    static constexpr int GradientSteps = K2040Gradient::Steps;
    // First holding register of the program; step 0 has 5 registers, every later step 6.
    static constexpr int GradientFirstAddress = K2040Gradient::FirstAddress;

    // The two maps; ModBus (of the skeleton) points at the one in use.
    TModbus* const Modbus;
    TModbus* const ModBus2047;
    TPumpState FPumpState = psStopped;
    // The x value, in minutes, given to the next vacuum reading.
    double FVacuumPlotTime = 0;
    bool FIsK2047 = false;

    // "Instrument Settings"
    QComboBox* ECBPumphead;
    TLabeledEdit* EHeadConstant;
    TLabeledEdit* EPressureComp;
    TLabeledEdit* ECompressibility;
    TLabeledEdit* EMixCycleFactor;
    TLabeledEdit* EPressureZero;
    QCheckBox* cbDegasserEnabled;
    QComboBox* cbDegasserMode;
    TLabeledEdit* EVacFailTime;
    TLabeledEdit* EHysteresis;
    TLabeledEdit* EVacLevel;
    QComboBox* cbPumpSpeed;
    // "Instrument Operation"
    QTableWidget* GradientGrid;
    TLabeledEdit* ESFlow;
    TLabeledEdit* ESPressure;
    TLabeledEdit* ESA;
    TLabeledEdit* ESB;
    TLabeledEdit* ESC;
    TLabeledEdit* ESD;
    TLabeledEdit* ESVacuum;
    // "Vacuum"
    QLabel* lblVacuumPlot;
    TLineChart* VacuumGraph;
    QPushButton* btnVacuumStart;
    QPushButton* btnVacuumStop;
    QPushButton* btnUnzoom;
    QPushButton* btnAutoscale;
    QPushButton* btnVacuumClear;

    QAction* acReadLimits;
    QAction* acWriteLimits;
    QAction* acResetParams;
    QAction* acDegaserRead;
    QAction* acDegaserWrite;
    QAction* acReadProgram;
    QAction* acWriteProgram;
    QAction* acStartPump;
    QAction* acStopPump;

    QTimer* PumpStatusTimer;
    QTimer* VacuumTimer;
    // The one-second pause of "Reset Parameters", during which the pump's actions are disabled.
    QTimer* ResetPauseTimer;

    void acSearchDeviceExecute();
    // "Print Protocol...": reads the identity into Common_Data_DeviceData, then opens the report, naming
    // the reads that brought no value (the record keeps what it held for them).
    void acPrintExecute();
    void acReadLimitsExecute();
    void acWriteLimitsExecute();
    void acResetParamsExecute();
    void acDegaserReadExecute();
    void acDegaserWriteExecute();
    void acReadProgramExecute();
    void acWriteProgramExecute();
    void ReadGradientprogram();
    void WriteGradientprogram();
    void acStartPumpExecute();
    void acStopPumpExecute();
    bool UpdateWhenStopped() const;
    bool UpdateWhenStarted() const;
    bool UpdateWhenCOMOpen() const;
    bool UpdateWhenCOMClosed() const;
    void PumpStatusTimerTimer();
    // The skeleton's decoding and logging, and the poll's bookkeeping.
    void ReceivePacket(const TComQueueItemPtr& item) override;
    void Button3Click(); // vacuum plot "Start"
    void Button4Click(); // vacuum plot "Stop"
    void VacuumTimerTimer();
    void Button1Click(); // "Unzoom"
    void Button2Click(); // "Autoscale"
    void Button5Click(); // "Clear"

    // The item name of a program step's read and write ("GRAD-3"), under which its state is kept.
    static QString GradientField(int step);
    // The holding register of the first value of a program step, and the step's number of registers.
    static int GradientStepAddress(int step);
    static int GradientStepRegisters(int step);
    // The text of a grid cell of program step `step`.
    QString GradientCell(int step, int column) const;
    void SetGradientCell(int step, int column, const QString& text);

protected:
    void DecodeAnswer(const TComQueueItem& item, const TModBusTokens& tokens) override;
    bool IsLoggedWhenSent(const TComQueueItemPtr& item) const override;
    bool IsLoggedWhenReceived(const TComQueueItemPtr& item) const override;
    void PortStateChanged() override;

private:
    QWidget* CreateSettingsPage();
    QWidget* CreateOperationPage();
    QWidget* CreateVacuumPage();
    void SelectMap(bool k2047);
    void QueuePoll(std::initializer_list<QString> fields);
    void BindReadValues();
    void CollectForReport(const TComQueueItemPtr& item, bool last);
    // Whether the status poll or the vacuum plot reads the pump.
    bool IsWatching() const;
    // The register digits a step is written with, or nothing after a message when a cell holds no value
    // its register can take.
    std::optional<QString> GradientStepValues(int step);
    // For a message about step `failed`: which steps of the program went out before it.
    static QString StepsSent(int failed);
    void DecodeGradientStep(int step, const QString& data);
    void AddVacuumReading(int value);
    void ResetPauseElapsed();
    bool PumpActionsAllowed() const;

    // "Pump Settings", "Degasser Settings" and the live readout, each in the order it is read and written.
    static constexpr const auto& PumpSettings = K2040Parameters::PumpSettings;
    static constexpr const auto& DegasserSettings = K2040Parameters::DegasserSettings;
    static constexpr const auto& StatusReadout = K2040Parameters::StatusReadout;

    std::unique_ptr<TModbus> FMap2047;
    // The last read of the running poll; the next poll waits until it was answered.
    TComQueueItemPtr FPollTail;
    // The identity reads of a protocol being collected; the report opens once the last is reported,
    // told which of them brought no value.
    std::vector<TComQueueItemPtr> FReportItems;
    QStringList FReportFailed;
    // What the reset pause held and takes up again.
    bool FResumeStatusPoll = false;
    bool FResumeVacuumPlot = false;
};

extern QPointer<TK2040Frm> K2040Frm;
