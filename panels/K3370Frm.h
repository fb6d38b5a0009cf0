// The column oven window: identity, gas-sensor parameters and the gas-sensor calibration plot.
#pragma once

#include "panels/DevicePanel.h"
#include "panels/core/K3370Parameters.h"

#include <QPointer>

#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class TLineChart;

class TK3370Frm : public TDevicePanel
{
    Q_OBJECT
public:
    explicit TK3370Frm(QWidget* parent = nullptr);
    ~TK3370Frm() override;

    QCheckBox* cbSensorEnabled;
    TLabeledEdit* ESensorThreshold;
    TLabeledEdit* ECalibRes;
    QAction* acReadParams;
    QAction* acWriteParams;
    TLineChart* CalibGraph;
    QPushButton* btnStartCalib;
    QPushButton* btnStopCalib;
    QPushButton* btnClearCalib;
    QPlainTextEdit* Memo1;
    QTimer* CalibTimer;
    // Tick count (ms) of the first reading of the current calibration run; 0: none yet.
    double StartTime = 0;
    // The system tick count in milliseconds.
    std::function<qint64()> TickCount;

    void UpdateControls();
    void acReadParamsExecute();
    void acWriteParamsExecute();
    void btnStartCalibClick();
    void btnStopCalibClick();
    void btnClearCalibClick();
    void CalibTimerTimer();

protected:
    void DecodeAnswer(const TComQueueItem& item, const TModBusTokens& tokens) override;
    void ReadFailed(const TComQueueItem& item) override;
    void PortStateChanged() override;

private:
    QWidget* CreateSettingsPage();
    void AddCalibrationReading(int resistance);
    void AddMemoLine(const QString& line);

    // The gas-sensor parameters, in the order they are written.
    static constexpr const auto& GasSensorRows = K3370Parameters::GasSensorRows;
};

extern QPointer<TK3370Frm> K3370Frm;
