// The autosampler window (K 7290 with the big syringe drive, K 7260 with the small one; both speak the
// K7180 map): identity, the settings pages, motion and service commands, and the status column on the
// right edge that shows the status and position blocks. The logic without widgets (records, decoding,
// commands, settings conversions, the motor-ready wait) lives in autosampler/core; this window builds its
// pages from those tables, forwards clicks and shows what comes back.
#pragma once

#include "autosampler/K7290ProgressDlg.h"
#include "autosampler/core/MotorReadyWait.h"
#include "autosampler/core/RackLayout.h"
#include "autosampler/core/ReadAllProgress.h"
#include "autosampler/core/ReceiveDispatcher.h"
#include "autosampler/core/SettingsTables.h"
#include "autosampler/core/StatusBlocks.h"
#include "autosampler/core/VialMapLayout.h"
#include "panels/DevicePanel.h"

#include <QPointer>

#include <array>
#include <utility>

class QCheckBox;
class QComboBox;
class QMenu;
class TTabPageSlots;
class TVialMap;
class TPrintPreviewFrm;
struct TMapHit;
struct TSequenceInput;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QScrollArea;
struct TCommandRecipe;

class TK7290Frm : public TDevicePanel
{
    Q_OBJECT
public:
    static constexpr int StatusColumnWidth = 400;
    static constexpr int StatusTimerInterval = 100;    // ms, the status bar while transactions wait
    static constexpr int GetStatusTimerInterval = 500; // ms, the status column while connected
    static constexpr int SequenceTimerInterval = 2000; // ms, the sequence status while a sequence runs

    explicit TK7290Frm(QWidget* parent = nullptr);
    ~TK7290Frm() override;

    // Sample racks in the vial map: 2 at creation, then u16_AvailRackNum whenever it is read.
    std::int32_t FNumRacks = 2;
    TRackConfig FRackConfig = rcHorizontal;
    std::array<TRackDefine, 2> FRack{};
    std::int32_t FFirstVial1 = 0;
    std::int32_t FLastVial1 = 0;
    std::int32_t FFirstVial2 = 0;
    std::int32_t FLastVial2 = 0;
    std::int32_t FFirstReag = 0;
    std::int32_t FLastReag = 0;
    // The number picked by the last right click on the vial map; "Move to Vial" sends it.
    std::uint16_t FVialPos = 0;
    // Cooling switched on from this panel (not read back from the instrument): set once the instrument
    // confirmed the set point, cleared once it confirmed the stop.
    bool FCoolStarted = false;

    // The motor-ready test; its ReadyTimer ticks once a second while a wait runs.
    TMotorReadyWait* const ReadyWait;
    QTimer* const GetStatusTimer;

    // Pages, in the order of the tabs, and their sub-pages.
    QWidget* InfoPage = nullptr;
    QTabWidget* PositionSetupTabs = nullptr;
    QWidget* TeachPositionsPage = nullptr; // the vial map
    QWidget* RackPositionsPage = nullptr;
    QWidget* AnalysisProgramPage = nullptr;
    QTabWidget* SystemSettingsTabs = nullptr;
    QWidget* MotorLimitsPage = nullptr;
    QWidget* MotorAccelerationPage = nullptr;
    QWidget* MotorSpeedPage = nullptr;
    QWidget* MotorStepModePage = nullptr;
    // The four motor pages are not there for a customer.
    TTabPageSlots* SystemSettingsPages = nullptr;
    QTabWidget* OperationTabs = nullptr;
    QWidget* MovementPage = nullptr;
    QWidget* TemperaturePage = nullptr;
    QWidget* SampleSequencePage = nullptr;
    QWidget* ErrorCodesPage = nullptr;
    QWidget* ScriptingPage = nullptr;

    // The status column.
    QScrollArea* StatusColumn = nullptr;
    TLabeledEdit* EPosXAxis = nullptr;
    TLabeledEdit* EPosYAxis = nullptr;
    TLabeledEdit* EPosSyringe = nullptr;
    TLabeledEdit* EPosNA = nullptr;
    TLabeledEdit* EPosNI = nullptr;
    TLabeledEdit* EPosVI = nullptr;
    TLabeledEdit* EPosVS = nullptr;
    TLabeledEdit* ECyclesI = nullptr;
    TLabeledEdit* ECyclesS = nullptr;
    TLabeledEdit* ETemp = nullptr;
    TLabeledEdit* EInstRack = nullptr;
    std::array<TLabeledEdit*, AxisCount> EMS{}; // motor states by axis code: EMSY, EMSNA, ...
    std::array<TLabeledEdit*, AxisCount> ES{};  // sensor states by axis code: ESY, ESNA, ...
    TLabeledEdit* ESVial = nullptr;
    std::array<QCheckBox*, DigitalIOCount> EDigitalIO{}; // EOutput1, EOutput2, EInput1, EInput2, EInput3

    // "Movement", "Temperature Control", "Error Codes".
    TLabeledEdit* EPosX = nullptr;
    TLabeledEdit* EPosY = nullptr;
    TLabeledEdit* EPosNeedle = nullptr;
    TLabeledEdit* EPosS = nullptr;
    TLabeledEdit* EPosStatusVS = nullptr;
    TLabeledEdit* EPosSTatusVI = nullptr;
    TLabeledEdit* EWashCycles = nullptr;
    QCheckBox* cbIPort = nullptr;
    TLabeledEdit* EInjectVialNum = nullptr;
    QPushButton* Button2 = nullptr; // "Inject" of "Inject Vial"
    QPushButton* btnStopSequence = nullptr;
    TLabeledEdit* ESetTemp = nullptr;
    std::array<TLabeledEdit*, 8> EBC{}; // EBC1 .. EBC8
    std::array<TLabeledEdit*, 8> ESC{}; // ESC1 .. ESC8
    TLabeledEdit* EEString = nullptr;
    TLabeledEdit* EECount = nullptr;
    QPushButton* Button5 = nullptr; // "Read Error Codes"
    QPushButton* Button6 = nullptr; // "Clear All Errors"
    QComboBox* cbInterface = nullptr;
    QRadioButton* rgRackConfigHorizontal = nullptr;
    QRadioButton* rgRackConfigVertical = nullptr;

    // "Teach Positions": the tray picture, its popup and the five teach buttons.
    TVialMap* VialMap = nullptr;
    QMenu* pumRack = nullptr;
    QAction* MovetoVial1 = nullptr;
    QAction* InitializetoHome1 = nullptr;

    // "Analysis Program" and "Sample Sequence".
    bool FSequenceStarted = false; // started here (confirmed by the instrument) and not stopped
    QString FVialStr;              // " (10-20)" behind the current vial
    QString FInjStr;               // "/3" behind the current injection
    QTimer* SequenceTimer = nullptr;
    QComboBox* cbProgNumber = nullptr;
    TLabeledEdit* EAProgNI = nullptr;
    TLabeledEdit* EAProgNA = nullptr;
    TLabeledEdit* EAProgWaitTime = nullptr;
    TLabeledEdit* EAProgInjectionVolume = nullptr;
    TLabeledEdit* EAProgAnalysisTime = nullptr;
    TLabeledEdit* EWashBWP = nullptr;
    TLabeledEdit* EWashBIP = nullptr;
    TLabeledEdit* EWashWP = nullptr;
    TLabeledEdit* EWashIP = nullptr;
    TLabeledEdit* EAProgSSSample = nullptr;
    TLabeledEdit* EAProgSSWash = nullptr;
    TLabeledEdit* EStartVial = nullptr;
    TLabeledEdit* EEndVial = nullptr;
    TLabeledEdit* ENumInjections = nullptr;
    TLabeledEdit* EAnalysisProg = nullptr;
    TLabeledEdit* SSeqState = nullptr;
    TLabeledEdit* SVial = nullptr;
    TLabeledEdit* SInjection = nullptr;
    TLabeledEdit* STemp = nullptr;
    TLabeledEdit* STime = nullptr;
    TLabeledEdit* SWashCycle = nullptr;
    TLabeledEdit* SRackTemp = nullptr;
    TLabeledEdit* SVolume = nullptr;
    TLabeledEdit* SVialError = nullptr;
    QPushButton* Button3 = nullptr; // "Stop Timer"
    QPushButton* Button4 = nullptr; // "Clear Vial-Error"

    QAction* acReadAll;
    QAction* acReadStatus;
    QAction* acReadRackInformation;

    // The action of a command ("acMoveX") or of a settings group's "Read" / "Write".
    QAction* Action(const QString& name) const;
    QAction* ReadAction(TSettingGroupId group) const { return FReadActions[group]; }
    QAction* WriteAction(TSettingGroupId group) const { return FWriteActions[group]; }

    void acConnectExecute() override;
    void acDisconnectExecute() override;
    void acSearchDeviceExecute();
    void InitializeInstrument();
    void UpdateControls();
    // The level may use the motor pages and their Read and Write.
    bool MayUseMotorPages() const;
    static bool IsMotorGroup(TSettingGroupId group);
    // Lays out the vial map for the current rack sizes and numbers the vials.
    void ConfigureRacks();
    void rgRackConfigClick();
    void DrawRacks();
    void ClearRacks();
    void MovetoVial1Click();
    void InitializetoHome1Click();
    // Opens the position teach dialog for one position; `readFirst` queues its position reads first.
    void OpenTeachDialog(const QString& caption, TPosType posType, bool readFirst);

    // "Read All": the identity and every settings group, followed by its own reads only. It ends when each
    // of them was reported; the user hears when some brought no value.
    void acReadAllExecute();
    void UpdateData();
    bool IsReadingAll() const { return FReadAll.Running(); }
    TK7290ProgressDlg* ProgressDialog() const { return FProgress; }
    const TReadAllProgress& ReadAllProgress() const { return FReadAll; }

    // "Print Protocol...": the report window for the autosampler, printing the records as they are; it is
    // told which registers' last read failed.
    TPrintPreviewFrm* acPrintExecute();
    void acReadStatusExecute();
    void GetStatusTimerTimer();
    void UpdateStatusRegs(const TModBusTokens& AToken);
    void UpdatePositionRegs(const TModBusTokens& AToken);

    void ReadGroup(TSettingGroupId group);
    // Converts the group's fields and queues one write per register; false when a value was refused.
    bool WriteGroup(TSettingGroupId group);
    void acReadRackInformationExecute();
    void acReadInjectionPortExecute();
    void acReadWashPortExecute();
    void acReadServicePortExecute();

    // Queues the reads and writes of a command; false (after a message) when a value could not be sent.
    bool RunCommand(const TCommandRecipe& recipe);
    void acResetAllExecute();
    void acStartCoolingExecute();
    void acStopCoolingExecute();
    void acSetTempExecute();
    void Button5Click(); // "Read Error Codes"

    // The motor-ready test: `onReady` runs once all seven motors report idle. Closing the window ends it.
    void WaitForAxisReady(std::function<void()> onReady);

    void acReadProgramExecute();
    void acWriteProgramExecute();
    void EWashBWPExit(TLabeledEdit* wash);
    void acReadSequenceExecute();
    void acWriteSequenceExecute();
    void acStartSequenceExecute();
    void acStopSequenceExecute();
    void Button3Click(); // "Stop Timer"
    void Button4Click(); // "Clear Vial-Error"
    void SequenceTimerTimer();

    // The decoders in dispatch order.
    const TReceiveDispatcher& Dispatcher() const { return FDispatcher; }

    // Besides the skeleton's decoding: "Read All" counts its reads, the cooling state follows the
    // confirmation of its writes.
    void ReceivePacket(const TComQueueItemPtr& item) override;

protected:
    void DecodeAnswer(const TComQueueItem& item, const TModBusTokens& tokens) override;
    void ReadFailed(const TComQueueItem& item) override;
    void LineNoticed(const QString& message) override;
    bool IsLoggedWhenSent(const TComQueueItemPtr& item) const override;
    bool IsLoggedWhenReceived(const TComQueueItemPtr& item) const override;
    void PortStateChanged() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildDispatcher();
    void CreateStatusColumn();
    void CreateInfoPage();
    void CreatePositionSetupPage();
    void CreateTeachPositionsPage();
    void VialMapMousePressed(const TMapHit& hit, TMapButton button, QPoint globalPos);
    void CreateAnalysisProgramPage();
    QWidget* CreateSampleSequencePage();
    void CreateSequenceActions();
    void AddSequenceDecoders();
    void DecodeProgram(const TComQueueItem& item, const TModBusTokens& tokens);
    // The program page's edits by register.
    std::array<std::pair<const char*, TLabeledEdit*>, 7> ProgramEdits() const;
    void DecodeSequence(const TComQueueItem& item, const TModBusTokens& tokens);
    void DecodeSequenceStatus(const TComQueueItem& item, const TModBusTokens& tokens);
    TSequenceInput SequenceInput() const;
    bool IsSequencePoll(const TComQueueItemPtr& item) const;
    // The status column's and the sequence status's own polls.
    bool IsPanelPoll(const TComQueueItemPtr& item) const;
    void CreateSystemSettingsPage();
    void CreateOperationPage();
    QWidget* CreateMovementPage();
    QWidget* CreateTemperaturePage();
    QWidget* CreateErrorCodesPage();
    void CreateScriptingPage();
    void CreateActions();
    QGroupBox* CreateSettingsGroup(TSettingGroupId group, QWidget* parent);
    QAction* NewAction(const QString& caption, const QString& name);

    void DecodeIdentityRecord(const QString& field, const TModBusTokens& tokens);
    void DecodeSetting(const TComQueueItem& item, const TModBusTokens& tokens);
    void DecodeErrorCode(const TComQueueItem& item, const TModBusTokens& tokens);
    void ShowStatus(const TK7180StatusBlock& block);
    void ShowPositions(const TK7180PositionBlock& block);
    TSettingInput SettingInput(const TSettingRow& row) const;
    bool QueuePlan(const TCommandPlan& plan);
    TLabeledEdit* CreateInputEdit(const char* control, const QString& initial, QWidget* parent);
    QString CommandInputText(const QString& control) const;

    // Queues a read and returns its item; null when nothing was queued.
    TComQueueItemPtr QueueRead(const QString& field);
    // Binds every control that shows a register to it, so that a failed read marks it.
    void BindFieldStates();
    TUntouchedDigits UntouchedOf(const QStringList& fields) const;
    void ReadAllItemReported(const TComQueueItemPtr& item);
    void EndReadAll();
    // The caption a message names a register by.
    QString CaptionOf(const QString& field) const;
    void CoolingWriteReported(const TComQueueItemPtr& item);
    void SequenceStartReported(const TComQueueItemPtr& item);
    // The line closed or was lost: everything that drives the instrument stops, and the user hears once
    // what ended with it; nothing starts again by itself.
    void LineClosed();
    void TellLineEvent();
    // A logoff ends whatever the panel runs (polls, a script, a motor-ready wait, "Read All").
    void UserLevelChanged();
    void EndWhatRuns();
    // The plain buttons, the vial map and its popup need a user like the actions.
    void RegisterPlainControls();

    TReceiveDispatcher FDispatcher;
    std::array<QAction*, SettingGroupCount> FReadActions{};
    std::array<QAction*, SettingGroupCount> FWriteActions{};
    TReadAllProgress FReadAll;
    QList<TComQueueItemPtr> FReadAllItems;
    QStringList FReadAllFailed;
    bool FReadAllCutOff = false; // some of its reads never went out: the line closed under it
    QPointer<TK7290ProgressDlg> FProgress;
    bool FBusyCursor = false;
    // The cooling write on its way ("Start", or "Stop" when it switches off) and what it switches to.
    TComQueueItemPtr FCoolingWrite;
    bool FCoolingSwitchesOn = false;
    // One message per event of the line: the engine's notice, the reason of a loss, what ended with it.
    QString FLineNotice;
    QString FLostReason;
    QStringList FEndedWithTheLine;
    bool FLineEventPending = false;
    // The last good reading of a value shown as a pair ("current / total" in one field).
    QString FTimeNow, FTimeTotal, FTempNow, FTempSet;
    QString FVialStart; // the last start vial read, for FVialStr
    // The two reads of the last status poll; the next poll waits until they were answered.
    std::array<TComQueueItemPtr, 2> FPoll;
    // The reads of the last sequence status round; the next round waits until they were answered.
    QList<TComQueueItemPtr> FSequencePoll;
    bool FSequenceBusySeen = false; // the controller reported "BUSY" since "Start"
    // The start command on its way: the sequence counts as started once the instrument confirmed it.
    TComQueueItemPtr FSequenceStartWrite;
    TUserState FLevelApplied = usNone;
};

extern QPointer<TK7290Frm> K7290Frm;
extern std::int32_t sOldVial;
