// The vacuum degasser window: identity, the nine device parameters of the vacuum pump, and a live plot of
// the vacuum, polled over a port of the window's own while the data module lets go of the line.
#pragma once

#include "panels/DevicePanel.h"
#include "panels/core/K5530Parameters.h"

#include <QPointer>

class QPushButton;
class TComDataPacket;
class TComPort;
class TLineTakeOver;
class TLineChart;

class TK5530Frm : public TDevicePanel
{
    Q_OBJECT
public:
    // Input register 107 (u16_Vacuum), read by address on the window's own line.
    static constexpr int VacuumAddress = 107;
    static constexpr int VacuumPollInterval = 500; // ms
    // ":0F04006B0001??"
    QString VacuumRequest() const;

    explicit TK5530Frm(QWidget* parent = nullptr);
    ~TK5530Frm() override;

    QAction* acReadParams;
    QAction* acWriteParams;
    TLabeledEdit* ESpeedLow = nullptr;
    TLabeledEdit* ESpeedMedium = nullptr;
    TLabeledEdit* ESpeedHigh = nullptr;
    TLabeledEdit* EAcceleration = nullptr;
    TLabeledEdit* EVacFailTime = nullptr;
    TLabeledEdit* EHysteresis = nullptr;
    TLabeledEdit* EVacLevel = nullptr;
    TLabeledEdit* ESelectedSpeed = nullptr;
    TLabeledEdit* EOperationMode = nullptr;

    // The vacuum plot takes the line over; ComPort1 and ComDataPacket1 are the take-over's own line and
    // splitter, and the data module's port is closed while the plot runs.
    TLineTakeOver* VacuumLine;
    TComPort* ComPort1;
    TComDataPacket* ComDataPacket1;
    TLineChart* VacuumGraph = nullptr;
    QTimer* VacuumTimer;
    QPushButton* Button1 = nullptr; // "Unzoom"
    QPushButton* Button2 = nullptr; // "Autoscale"
    QPushButton* Button3 = nullptr; // "Start"
    QPushButton* Button4 = nullptr; // "Stop"

    void acConnectExecute() override;
    void acDisconnectExecute() override;
    void acReadInfoExecute() override;
    void acWriteInfoExecute() override;
    void acReadParamsExecute();
    void acWriteParamsExecute();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void VacuumTimerTimer();
    void ComDataPacket1Packet(const QString& packet);

    // The vacuum plot holds the line.
    bool IsPlotting() const;

protected:
    void DecodeAnswer(const TComQueueItem& item, const TModBusTokens& tokens) override;
    // The log holds the frames sent, and a note for each write the instrument refused.
    bool IsLoggedWhenReceived(const TComQueueItemPtr& item) const override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The device parameters in the order they are read and written.
    static constexpr const auto& Parameters = K5530Parameters::Parameters;

    void CreateParameterGroup(QWidget* infoPage);
    QWidget* CreateVacuumPage();
    // Ends the plot: polling stops and the window's port is closed; the data module's port is opened
    // again when `giveLineBack` and it was open before the plot.
    void EndPlot(bool giveLineBack);
    void PlotLineLost(const QString& message);
    void TellPlotFailed(const QString& why);
    void UpdatePlotButtons();
    // A logoff ends the plot without handing the line back.
    void UserLevelChanged();

    TUserState FLevelSeen = usNone;
};

extern QPointer<TK5530Frm> K5530Frm;
