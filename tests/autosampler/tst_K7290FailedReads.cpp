// The autosampler window when reads bring no value (no answer, an exception answer, a request that never
// went out) and when it writes back what it read: nothing shown, stored or written is invented, stale
// values are marked and held back from "Write", untouched values go back as the digits read, and refused
// writes are told. Against the simulated autosampler on a pseudo-terminal, through the real engine.
#include "autosampler/K7290Frm.h"

#include "autosampler/K7290SetPosDlg.h"
#include "autosampler/VialMap.h"
#include "autosampler/core/K7180Records.h"
#include "autosampler/core/SequenceRun.h"
#include "autosampler/core/SettingsTables.h"
#include "reports/PrintPreviewFrm.h"
#include "util/StrUtils.h"
#include "widgets/FieldStates.h"
#include "widgets/HtmlStatusBar.h"
#include "widgets/LabeledEdit.h"

#include "../panels/PanelFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace {

// What a control shows, as one comparable text.
QString Shown(const QWidget* control)
{
    // Labeled edits compare by their text; a combo gives "index/text", so a change of either the
    // index or the item text shows up; a check box gives its numeric check state, so partially
    // checked differs from unchecked.
    if (const auto* edit = qobject_cast<const TLabeledEdit*>(control))
        return edit->Text();
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return QString::number(combo->currentIndex()) + QLatin1Char('/') + combo->currentText();
    if (const auto* box = qobject_cast<const QCheckBox*>(control))
        return QString::number(int(box->checkState()));
    // Any other widget type yields an empty string, so comparing such a control before and after
    // always matches.
    return {};
}

// The widget that carries the value, and so the mark.
QWidget* ValueOf(QWidget* control)
{
    // A labeled edit carries its palette, description and tooltip on the inner widget that Edit()
    // returns, not on the composite; combos and check boxes carry them on themselves.
    if (auto* edit = qobject_cast<TLabeledEdit*>(control))
        return edit->Edit();
    return control;
}

// A user's change of a control, as the keyboard or the mouse makes it.
void TypeOver(QWidget* control, const QString& text)
{
    // Selecting everything first makes the typed keys replace the old text rather than append to
    // it, e.g. "3" over "12.5" leaves "3".
    if (auto* edit = qobject_cast<TLabeledEdit*>(control)) {
        edit->Edit()->selectAll();
        QTest::keyClicks(edit->Edit(), text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // The text is read as an item index ("2" selects item 2). setCurrentIndex alone does not
        // emit activated, which Qt emits only for a user's choice, so the signal is raised by hand
        // to reach the window's handler.
        combo->setCurrentIndex(text.toInt());
        Q_EMIT combo->activated(text.toInt());
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        // A check box is toggled whatever the text is.
        box->click();
    }
}

// Write frames of a request log: "field address=data" is not needed, the count of writes is.
int Writes(const QSignalSpy& requests)
{
    // Each spied call holds the request frame as its first argument; only the two characters at
    // offset 3 are looked at, and a frame counts once when they equal either of the two codes.
    int writes = 0;
    for (const QList<QVariant>& call : requests) {
        const QByteArray line = call.at(0).toByteArray();
        writes += line.mid(3, 2) == "06" || line.mid(3, 2) == "10" ? 1 : 0;
    }
    return writes;
}

} // namespace

// Drives a real K7290 window against the simulated instrument and checks what failed reads and
// refused writes leave on screen, in the stored records, in the log and in message boxes.
class TestK7290FailedReads : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this before every test function and before each data row, so each row starts
    // with a fresh fixture.
    void init();
    // Runs after every row, even after a failed QVERIFY has returned early, so windows from one
    // row never leak into the next.
    void cleanup();
    void failedReadChangesNothingAndMarks_data();
    void failedReadChangesNothingAndMarks();
    void readThenWriteSendsTheDigitsRead_data();
    void readThenWriteSendsTheDigitsRead();
    void statusColumnMarksUnansweredPolls();
    void readAllSaysWhatItCouldNotRead();
    void refusedWriteIsTold_data();
    void refusedWriteIsTold();

private:
    // Shows and connects the form, then silences status polling so that only the requests the test
    // triggers reach the simulator.
    void Open();
    // Returns the global teach dialog after its opening reads have finished, or null when none
    // opened; callers check for null with QVERIFY.
    TSetPosDlg* OpenTeachDialog(TPosType type);
    // Looks up one of the form's actions by its object name.
    QAction* Action(const char* name) const { return FForm->Action(QLatin1String(name)); }
    // Finds a named child of the form; the assertion stops a debug build when the name is wrong,
    // while a release build returns null.
    template <class T> T* Child(const char* name) const
    {
        auto* child = FForm->findChild<T*>(QLatin1String(name));
        Q_ASSERT(child);
        return child;
    }

    // Recreated by init for every row and released last in cleanup.
    std::unique_ptr<TPanelFixture> F;
    // Guarded pointer: it turns null when the form is destroyed by other means, so deleting
    // through data() then does nothing.
    QPointer<TK7290Frm> FForm;
};

void TestK7290FailedReads::init()
{
    // C locale makes numbers format with a '.' decimal point, so displayed texts such as "60.0"
    // compare the same on any machine.
    QLocale::setDefault(QLocale::c());
    F = std::make_unique<TPanelFixture>("K7290", usOrvan);
}

void TestK7290FailedReads::cleanup()
{
    // Deleting through data() is a no-op when a guarded pointer has already gone null; the fixture
    // is reset only after both windows are gone.
    delete SetPosDlg.data();
    delete FForm.data();
    F.reset();
}

void TestK7290FailedReads::Open()
{
    FForm = new TK7290Frm;
    FForm->resize(1280, 900);
    FForm->show();
    // Connecting uses the same action a user triggers; the following check fails the row when the
    // pseudo-terminal port did not open.
    FForm->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
    // Stopped so periodic status polls cannot interleave with the requests the test counts or
    // faults it injects.
    FForm->GetStatusTimer->stop();
    // Waits for the reads that connecting queues, so the test starts from a settled window.
    QVERIFY(WaitUntilIdle());
}

TSetPosDlg* TestK7290FailedReads::OpenTeachDialog(TPosType type)
{
    // Opens the teach dialog with the caption "Teach", the given position type and true, then
    // waits for the dialog's initial reads before returning.
    FForm->OpenTeachDialog(QStringLiteral("Teach"), type, true);
    TSetPosDlg* dialog = SetPosDlg.data();
    if (dialog)
        WaitUntilIdle();
    return dialog;
}

// Eleven kinds of control times three faults give 33 rows, named like "tray, not sent".
void TestK7290FailedReads::failedReadChangesNothingAndMarks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fault");
    const QStringList kinds = {"numeric edit", "float edit",   "speed edit",   "list",
                               "check box",    "tray",         "status block", "record",
                               "teach dialog", "program page", "sequence page"};
    for (const QString& kind : kinds) {
        for (const char* fault : {"time-out", "exception answer", "not sent"})
            QTest::newRow(qPrintable(kind + QStringLiteral(", ") + QLatin1String(fault))) << kind << fault;
    }
}

void TestK7290FailedReads::failedReadChangesNothingAndMarks()
{
    QFETCH(QString, kind);
    QFETCH(QString, fault);
    Open();
    // Register bank of the simulated instrument: what Set stores here is what the window's next
    // read receives.
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    // 8 differs from the window's default of 12, so a failed read that fell back to the default
    // would show up in the tray check further down.
    bank.Set("u16_Rack1_NumX", 8); // not the window's own default of 12
    bank.Set("u16_AvailRackNum", 1);

    // Describes one kind of control under test: which fields fail, how to read and write them, and
    // what must stay unchanged.
    struct TKind
    {
        QStringList Fields;            // whose reads fail
        std::function<void()> Read;    // queues them (among others)
        QList<QWidget*> Controls;      // keep their value and are marked
        QList<const QString*> Records; // keep their digits
        std::function<void()> Write;   // the group's "Write"; none for what only shows
        QString Caption;               // named by the refusal
        // The form's field states for every kind except the teach dialog, which keeps its own.
        TFieldStates* States = nullptr;
    };
    TKind k;
    // Set before the branches, because each braced assignment below reads k.States back as its
    // last member, which keeps the form's states.
    k.States = FForm->FieldStates;
    // Builds a closure that reads one settings group through the form.
    const auto group = [this](TSettingGroupId id) { return [this, id] { FForm->ReadGroup(id); }; };
    // Builds a closure that triggers the group's own write action, as the user's "Write" button
    // does.
    const auto write = [this](TSettingGroupId id) {
        return [this, id] { FForm->WriteAction(id)->trigger(); };
    };
    TK7180_Data_MotorSettings& motors = K7180_Data_MotorSettings;
    if (kind == "numeric edit") {
        k = {{"u16_Acc_Motor_Y"},
             group(sgMotorAcceleration),
             {Child<TLabeledEdit>("EAccY")},
             {&motors.u16_Acc_Motor_Y},
             write(sgMotorAcceleration),
             "Acceleration (Y-Axis)",
             k.States};
    } else if (kind == "float edit") {
        k = {{"u16_MaxMotor_Y"},
             group(sgMotorLimits),
             {Child<TLabeledEdit>("ELimitY")},
             {&K7180_Data_MotorLimits.u16_MaxMotor_Y},
             write(sgMotorLimits),
             "Limit (Y-Axis)",
             k.States};
    } else if (kind == "speed edit") {
        k = {{"u16_Speed_Motor_Y"},
             group(sgMotorSpeed),
             {Child<TLabeledEdit>("ESpeedY")},
             {&motors.u16_Speed_Motor_Y},
             write(sgMotorSpeed),
             "Speed (Y-Axis)",
             k.States};
    } else if (kind == "list") {
        k = {{"u16_StepMode_Motor_Y"},
             group(sgMotorStepMode),
             {Child<QComboBox>("cbModeY")},
             {&motors.u16_StepMode_Motor_Y},
             write(sgMotorStepMode),
             "Step-Mode (Y-Axis)",
             k.States};
    } else if (kind == "check box") {
        k = {{"u16_VialSensor"},
             group(sgSystemSettings),
             {Child<QCheckBox>("cbVialSensor")},
             {&K7180_Data_SystemSettings.u16_VialSensor},
             write(sgSystemSettings),
             "Use Vial Sensor",
             k.States};
    } else if (kind == "tray") {
        // The tray depends on two fields in two groups, so both groups are read; only the rack
        // group is written, and its refusal names the first control's caption.
        k = {{"u16_Rack1_NumX", "u16_AvailRackNum"},
             [this] {
                 FForm->ReadGroup(sgRack1);
                 FForm->ReadGroup(sgSystemSettings);
             },
             {Child<TLabeledEdit>("ENumX1"), Child<TLabeledEdit>("EAvailRackNum")},
             {&K7180_Data_Rack1.u16_NumX, &K7180_Data_SystemSettings.u16_AvailRackNum},
             write(sgRack1),
             "#-Positions (X-Axis)",
             k.States};
    } else if (kind == "status block") {
        // Status values are only shown, never written, so no record, write or caption is given and
        // the test stops before the write checks.
        k = {{"STATUS_REGS", "MOTORPOS_REGS"},
             [this] { FForm->acReadStatus->trigger(); },
             {FForm->ECyclesI, FForm->ETemp, FForm->EInstRack, FForm->EMS[axX], FForm->ES[axY], FForm->ESVial,
              FForm->EDigitalIO[dioOutput1], FForm->EPosXAxis, FForm->EPosSyringe, FForm->EPosVS,
              FForm->EPosStatusVS, FForm->EPosSTatusVI},
             {},
             {},
             {},
             k.States};
    } else if (kind == "record") {
        // A value kept only in a record has no control; what must remain is the record's digits
        // and the print report's list of failed registers.
        k = {{"u16_VPos_PosY"},
             [this] { FForm->acReadServicePortExecute(); },
             {},
             {&K7180_Data_VarPos.u16_IPort_PosY},
             {},
             {},
             k.States};
    } else if (kind == "teach dialog") {
        // The teach dialog keeps its own field states, so its marks are checked there rather than
        // on the form.
        TSetPosDlg* dialog = OpenTeachDialog(ptNeedleService);
        QVERIFY(dialog);
        k = {{"u16_VPos_PosY"},
             [dialog] { dialog->btnReadClick(); },
             {dialog->EPosY},
             {},
             [dialog] { dialog->findChild<QPushButton*>(QStringLiteral("btnWrite"))->click(); },
             "Position (Y-Axis)",
             dialog->FieldStates};
    } else if (kind == "program page") {
        // A single field feeds four edits on the program page, so all four must keep their value
        // and be marked.
        k = {{"u16_WashProgram"},
             [this] { Action("acReadProgram")->trigger(); },
             {FForm->EWashBWP, FForm->EWashBIP, FForm->EWashWP, FForm->EWashIP},
             {},
             [this] { Action("acWriteProgram")->trigger(); },
             "Wash Before/After Injection (WP/IP)",
             k.States};
    } else if (kind == "sequence page") {
        k = {{"u16_Injections"},
             [this] { Action("acReadSequence")->trigger(); },
             {FForm->ENumInjections},
             {},
             [this] { Action("acWriteSequence")->trigger(); },
             "# of Injections",
             k.States};
    }
    // Fails the row when its kind matched none of the branches above.
    QVERIFY(k.Read);

    // A good reading first: this is what must stay.
    k.Read();
    QVERIFY(WaitUntilIdle());
    QStringList shown;
    for (QWidget* control : k.Controls)
        shown << Shown(control);
    QStringList records;
    for (const QString* record : k.Records) {
        // A non-empty record makes the later comparison meaningful; an empty record would match
        // any outcome.
        QVERIFY(!record->isEmpty());
        records << *record;
    }
    // Rack layout and count are copied before the failing read so any change to them can be
    // detected.
    const std::array<TRackDefine, 2> racks = FForm->FRack;
    const int numRacks = FForm->FNumRacks;
    // Rebuilding the vial map from the current racks gives the number of vials the layout yields
    // before the fault.
    FForm->ConfigureRacks();
    const int vials = int(FForm->VialMap->Vials(0).size() + FForm->VialMap->Vials(1).size());
    const int noAnswerBefore = FForm->NoAnswerCount();

    QString said;
    // A dropped read gets no answer at all, a refused read gets an exception answer, and "not
    // sent" injects nothing: its reads are lost by closing the line instead. Each sets the prefix
    // the description must start with.
    if (fault == "time-out") {
        F->Sim->Faults.DropReads = k.Fields;
        said = QStringLiteral("No answer at ");
    } else if (fault == "exception answer") {
        F->Sim->Faults.RefuseReads = k.Fields;
        said = QStringLiteral("Refused: exception 02, illegal data address at ");
    } else {
        said = QStringLiteral("Not sent: the line was closed at ");
    }
    k.Read();
    // Disconnecting right after queuing drops the reads before they are sent; reconnecting lets
    // the later writes go out, and polling is stopped again as in Open.
    if (fault == "not sent") {
        // Queued, and the line closes before their turn.
        FForm->acDisconnect->trigger();
        FForm->acConnect->trigger();
        QVERIFY(APPDataModule->ComPort1->Connected());
        FForm->GetStatusTimer->stop();
    }
    // The longer wait lets dropped reads run out their time-outs.
    QVERIFY(WaitUntilIdle(15000));
    // Faults are cleared so the later re-read and write succeed.
    F->Sim->Faults = {};

    // Nothing shown or stored changed.
    QStringList shownAfter;
    for (QWidget* control : k.Controls)
        shownAfter << Shown(control);
    QCOMPARE(shownAfter, shown);
    QStringList recordsAfter;
    for (const QString* record : k.Records)
        recordsAfter << *record;
    QCOMPARE(recordsAfter, records);
    QCOMPARE(FForm->FRack[0].NumX, racks[0].NumX);
    QCOMPARE(FForm->FRack[0].NumY, racks[0].NumY);
    QCOMPARE(FForm->FNumRacks, numRacks);
    // Rebuilt from the racks as they are now, so a failed read that had changed the layout would
    // change the vial count.
    FForm->ConfigureRacks();
    QCOMPARE(int(FForm->VialMap->Vials(0).size() + FForm->VialMap->Vials(1).size()), vials);
    // For the tray the value is also pinned to the 8 read earlier, which rules out the default of
    // 12.
    if (kind == "tray")
        QCOMPARE(FForm->FRack[0].NumX, 8);

    // Marked, and described for a screen reader.
    for (const QString& field : k.Fields)
        QVERIFY2(k.States->State(field) == TFieldStates::TState::Failed, qPrintable(field));
    // Each affected control is coloured with the mark, and its description gives the fault, the
    // time and the read time of the value shown; the tooltip repeats the same text.
    for (QWidget* control : k.Controls) {
        QWidget* value = ValueOf(control);
        QCOMPARE(value->palette().color(QPalette::Window), TFieldStates::MarkColor());
        QVERIFY2(value->accessibleDescription().startsWith(said), qPrintable(value->accessibleDescription()));
        QVERIFY(value->accessibleDescription().contains(QStringLiteral(" — shows the value read at ")));
        QCOMPARE(value->toolTip(), value->accessibleDescription());
    }
    // Counted in the status bar; the teach dialog's own reads say it in the dialog.
    if (fault == "time-out" && kind == "teach dialog")
        QVERIFY(SetPosDlg->IsTimeOut);
    else if (fault == "time-out")
        QVERIFY(FForm->NoAnswerCount() > noAnswerBefore);
    // A value held only in a record is reported through the print preview's list of failed
    // registers.
    if (kind == "record") {
        // What only the protocol shows: the report is told.
        FForm->acPrint->trigger();
        auto* report = FForm->findChild<TPrintPreviewFrm*>();
        QVERIFY(report);
        QVERIFY(report->FailedRegisters.contains(QStringLiteral("u16_VPos_PosY")));
        report->close();
    }
    // Kinds with nothing to write end here.
    if (!k.Write)
        return;

    // The group's "Write" sends nothing while a value shown is not the instrument's.
    QSignalSpy requests(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    F->Boxes.Clear();
    k.Write();
    QVERIFY(WaitUntilIdle());
    // Zero requests means nothing at all was sent; exactly one message box must explain why,
    // naming the stale control's caption.
    QCOMPARE(requests.count(), 0);
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QVERIFY2(F->Boxes.LastText().startsWith(QStringLiteral("Nothing was written: ")),
             qPrintable(F->Boxes.LastText()));
    QVERIFY2(F->Boxes.LastText().contains(k.Caption), qPrintable(F->Boxes.LastText()));

    // Typed over, the value is the user's: the refusal no longer names it.
    TypeOver(k.Controls.first(), kind == "list" ? QStringLiteral("2") : QStringLiteral("3"));
    QCOMPARE(ValueOf(k.Controls.first())->accessibleDescription(), QString());
    F->Boxes.Clear();
    requests.clear();
    k.Write();
    QVERIFY(WaitUntilIdle());
    // Other controls in the group may still be marked, so a refusal can still appear but must not
    // name the edited caption; with no message shown, the write must have sent requests.
    if (!F->Boxes.Shown().isEmpty())
        QVERIFY2(!F->Boxes.LastText().contains(k.Caption), qPrintable(F->Boxes.LastText()));
    else
        QVERIFY(requests.count() > 0);

    // Read again, the marks go and the group may be written.
    k.Read();
    QVERIFY(WaitUntilIdle());
    for (QWidget* control : k.Controls)
        QCOMPARE(ValueOf(control)->accessibleDescription(), QString());
    F->Boxes.Clear();
    requests.clear();
    k.Write();
    QVERIFY(WaitUntilIdle());
    QVERIFY2(F->Boxes.Shown().isEmpty(), qPrintable(F->Boxes.LastText()));
    QVERIFY(requests.count() > 0);
}

// One row for each settings group that has fields to write, named by its caption, plus four rows
// for windows outside the settings tables.
void TestK7290FailedReads::readThenWriteSendsTheDigitsRead_data()
{
    QTest::addColumn<QString>("group");
    for (int id = 0; id < SettingGroupCount; ++id) {
        if (!SettingGroup(TSettingGroupId(id)).WriteFields().isEmpty()) {
            const std::string_view caption = SettingGroup(TSettingGroupId(id)).Caption;
            // The caption is copied into a std::string because a string_view need not end with a
            // null character, while newRow expects a C string.
            QTest::newRow(std::string(caption).c_str())
                << QString::fromLatin1(caption.data(), caption.size());
        }
    }
    QTest::newRow("teach dialog: position") << "teach position";
    QTest::newRow("teach dialog: needle depths") << "teach depths";
    QTest::newRow("Analysis Program") << "program";
    QTest::newRow("Sample Sequence") << "sequence";
}

// Checks that writing right after a read sends back exactly the digits read, even when converting
// the display back would give different digits.
void TestK7290FailedReads::readThenWriteSendsTheDigitsRead()
{
    QFETCH(QString, group);
    Open();
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    // Values whose display is rounded, or shows nothing, so that converting the display back would
    // change them: 241700 steps show "60.0" mm (241662 steps), a speed of 12290 shows 2200 (12291), a step
    // mode of 7 selects no item, a flag of 2 leaves the box unchecked.
    const auto awkward = [](const TSettingRow& row) -> qint64 {
        switch (row.Kind) {
        case TSettingKind::Number:
            switch (row.Conversion) {
            case TConversion::Needle:
                return 241700;
            case TConversion::XY:
                return 10981;
            case TConversion::Tenths:
                // Tenths with no decimals get 15, the others 12345.
                return row.Decimals == 0 ? 15 : 12345;
            default:
                // The available-rack count gets 2 rather than 12345.
                return row.Field == "u16_AvailRackNum" ? 2 : 12345;
            }
        case TSettingKind::Integer:
            return 7;
        case TSettingKind::Speed:
            return 12290;
        case TSettingKind::SyringeVolume:
            return 0x0BB8;
        case TSettingKind::SyringeType:
            return 3;
        case TSettingKind::Flag:
            return 2;
        default:
            return 7;
        }
    };
    // Expected register values, the read and write steps, and writes sent beyond the values
    // themselves.
    QMap<QString, qint64> values;
    std::function<void()> read;
    std::function<void()> write;
    int extraWrites = 0;
    // Finds the settings group whose caption matches the row; rows for the teach dialog, program
    // and sequence match none and are filled in below.
    for (int id = 0; id < SettingGroupCount; ++id) {
        const TSettingGroup& settings = SettingGroup(TSettingGroupId(id));
        if (QString::fromLatin1(settings.Caption.data(), settings.Caption.size()) != group)
            continue;
        // Record-only rows have no control to write from, so they are left out of the expected
        // values and so of the expected write count.
        for (const TSettingRow* row : settings.WriteRows()) {
            if (row->Kind != TSettingKind::RecordOnly)
                values.insert(row->FieldName(), awkward(*row));
        }
        // Settings groups are read and written through the form's functions directly rather than
        // through their actions.
        read = [this, id] { FForm->ReadGroup(TSettingGroupId(id)); };
        write = [this, id] { FForm->WriteGroup(TSettingGroupId(id)); };
    }
    QPointer<TSetPosDlg> dialog;
    // Values are put in the bank before the dialog opens, because opening it reads them. The
    // position row uses the dialog's read and write buttons; the depth row uses BitBtn2 to read
    // and BitBtn1 to write.
    if (group.startsWith("teach")) {
        values = group == "teach position"
                     ? QMap<QString, qint64>{{"u16_Rack1_Start_X", 10981}, {"u16_Rack1_Start_Y", 3333}}
                     : QMap<QString, qint64>{{"u32_Rack1_Depth_NI", 241700}, {"u32_Rack1_Depth_NA", 120001}};
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            bank.Set(value.key(), value.value());
        dialog = OpenTeachDialog(ptStart1);
        QVERIFY(dialog);
        const bool position = group == "teach position";
        read = [dialog, position] { position ? dialog->btnReadClick() : dialog->BitBtn2Click(); };
        write = [dialog, position] { position ? dialog->btnWriteClick() : dialog->BitBtn1Click(); };
    } else if (group == "program") {
        values = {
            {"u32_Depth_NI", 241700},           {"u32_Depth_NA", 120001},         {"u16_WaitTime", 7},
            {"u16_InjectionVolume", 12345},     {"u16_AnalysisTime", 9},          {"u16_WashProgram", 0x2130},
            {"u16_Syringe_Speed_Sample", 8381}, {"u16_Syringe_Speed_Wash", 16759}};
        read = [this] { FForm->Action(QStringLiteral("acReadProgram"))->trigger(); };
        write = [this] { FForm->Action(QStringLiteral("acWriteProgram"))->trigger(); };
        extraWrites = 2; // the program number before, the store command after
    } else if (group == "sequence") {
        values = {
            {"u16_Vial_Start", 10}, {"u16_Vial_End", 20}, {"u16_Injections", 3}, {"u32_SeqProgNumber", -1}};
        read = [this] { FForm->Action(QStringLiteral("acReadSequence"))->trigger(); };
        write = [this] { FForm->Action(QStringLiteral("acWriteSequence"))->trigger(); };
    }
    // Fails the row when no branch supplied values, a read or a write.
    QVERIFY(!values.isEmpty() && read && write);
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        bank.Set(value.key(), value.value());
    // The program page reads a stored program, so the values are first saved on the instrument as
    // program 1.
    if (group == "program") {
        // Stored as program 1, which "Read" loads.
        bank.Set("u32_ProgNumber", 1);
        FForm->SendTxCOMItem(QStringLiteral("K7180CmdsUser_SaveProgram"), QStringLiteral("0000"));
        QVERIFY(WaitUntilIdle());
    }

    read();
    QVERIFY(WaitUntilIdle());
    // The spy starts after the read, so only requests sent by the write are counted.
    QSignalSpy requests(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    write();
    QVERIFY(WaitUntilIdle());
    QVERIFY2(F->Boxes.Shown().isEmpty(), qPrintable(F->Boxes.LastText()));
    // Example: a group with four written rows must send exactly four write frames; the program
    // page sends eight values plus its two extra writes, ten in all.
    QCOMPARE(Writes(requests), int(values.size()) + extraWrites);
    // Each register must hold exactly the value placed earlier: 241700 must come back, not the
    // 241662 that converting "60.0" back would give.
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        QCOMPARE(bank.Get(value.key()), value.value());
}

void TestK7290FailedReads::statusColumnMarksUnansweredPolls()
{
    Open();
    // Polling runs here, because this test is about status polls that go unanswered.
    FForm->GetStatusTimer->start();
    QTRY_COMPARE(FForm->EMS[axX]->Text(), QStringLiteral("IDLE"));
    QVERIFY(WaitUntilIdle());
    const QString temperature = FForm->ETemp->Text();
    const int noAnswer = FForm->NoAnswerCount();
    // A silent simulator answers nothing, so each poll ends in a time-out; the wait needs at least
    // two new ones within five seconds.
    F->Sim->Faults.Silent = true;
    QTRY_VERIFY_WITH_TIMEOUT(FForm->NoAnswerCount() >= noAnswer + 2, 5000);
    // Silence is no state: every motor still shows what was read, marked.
    QCOMPARE(FForm->EMS[axX]->Text(), QStringLiteral("IDLE"));
    QCOMPARE(FForm->ETemp->Text(), temperature);
    QVERIFY(FForm->EMS[axX]->Edit()->accessibleDescription().startsWith(QStringLiteral("No answer at ")));
    QVERIFY(FForm->EPosXAxis->Edit()->accessibleDescription().startsWith(QStringLiteral("No answer at ")));
    // Counted where the user sees it, although the polls stay out of the log.
    QTRY_COMPARE(FForm->StatusBar->PanelText(TDevicePanel::sbSpare),
                 QStringLiteral("<b>%1</b> no answer").arg(FForm->NoAnswerCount()));
    // Unanswered polls are counted but never written to the communication log.
    QCOMPARE(FForm->ComLog->Count(), 0);
    // Once the simulator answers again, the next successful polls clear the marks within five
    // seconds.
    F->Sim->Faults = {};
    QTRY_COMPARE_WITH_TIMEOUT(FForm->EMS[axX]->Edit()->accessibleDescription(), QString(), 5000);
    QTRY_COMPARE(FForm->EPosXAxis->Edit()->accessibleDescription(), QString());
    QVERIFY(F->Boxes.Shown().isEmpty());
}

void TestK7290FailedReads::readAllSaysWhatItCouldNotRead()
{
    Open();
    // The syringe record is emptied and read again, so the steps value checked below comes from
    // the instrument.
    K7180_Data_Syringe = {};
    FForm->ReadGroup(sgSyringe);
    QVERIFY(WaitUntilIdle());
    const QString steps = K7180_Data_Syringe.u32_Syringe_Steps;
    QVERIFY(!steps.isEmpty());
    // Two fields from different groups are refused during "Read All".
    F->Sim->Faults.RefuseReads = {"u32_Syringe_Steps", "u16_VPos_PosX"};
    FForm->acReadAll->trigger();
    // "Read All" reads every group in turn, so it gets up to 30 seconds to finish.
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->IsReadingAll(), 30000);
    // The progress dialog must be gone once reading ends.
    QVERIFY(!FForm->ProgressDialog());
    // Exactly one notice sums up the whole run, naming both unread values by caption; 75 is the
    // total count of values the run reads.
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(F->Boxes.Shown().first().Kind, TMessageKind::Notice);
    QCOMPARE(
        F->Boxes.LastText(),
        QStringLiteral("\"Read All\" is incomplete: 2 of 75 values could not be read (Syringe Steps, Service "
                       "Position Position (X-Axis)). They keep what they showed before and are marked; the "
                       "protocol holds no new value for them."));
    // The refused read left the stored digits as they were.
    QCOMPARE(K7180_Data_Syringe.u32_Syringe_Steps, steps);
    FForm->acPrint->trigger();
    auto* report = FForm->findChild<TPrintPreviewFrm*>();
    QVERIFY(report);
    // QCOMPARE checks order as well, so the report must list the failed registers in exactly this
    // order.
    QCOMPARE(report->FailedRegisters, (QStringList{"u16_VPos_PosX", "u32_Syringe_Steps"}));
    report->close();
}

// Each row names a command, the one field the simulator refuses to write, the exact notice
// expected, and some registers that must never be written.
void TestK7290FailedReads::refusedWriteIsTold_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("message");
    // Example, settings group row: one write before the refused one was stored and three after it
    // were held back, so those three are listed.
    QTest::addColumn<QStringList>("notSent"); // registers whose writes stayed back
    QTest::newRow("settings group") << "acWriteLimits"
                                    << "u16_MaxMotor_Y"
                                    << "\"Limit (Y-Axis)\" was not stored: the instrument refused it "
                                       "(exception 03, illegal data value). The "
                                       "write before it was stored. The 3 writes after it were not sent."
                                    << QStringList{"u32_MaxMotor_Syringe", "u32_MaxMotor_AirNeedle",
                                                   "u32_MaxMotor_InjectionNeedle"};
    QTest::newRow("program page") << "acWriteProgram"
                                  << "u16_WaitTime"
                                  << "\"Wait Time\" was not stored: the instrument refused it (exception 03, "
                                     "illegal data value). The 3 "
                                     "writes before it were stored. The 6 writes after it were not sent."
                                  << QStringList{"u16_InjectionVolume", "K7180CmdsUser_SaveProgram"};
    QTest::newRow("sequence page") << "acWriteSequence"
                                   << "u16_Vial_Start"
                                   << "\"Start Vial\" was not stored: the instrument refused it (exception "
                                      "03, illegal data value). The 3 "
                                      "writes after it were not sent."
                                   << QStringList{"u16_Vial_End", "u32_SeqProgNumber"};
    QTest::newRow("teach dialog") << "btnWrite"
                                  << "u16_Rack1_Start_X"
                                  << "\"Position (X-Axis)\" was not stored: the instrument refused it "
                                     "(exception 03, illegal data value). The "
                                     "write after it was not sent."
                                  << QStringList{"u16_Rack1_Start_Y"};
}

void TestK7290FailedReads::refusedWriteIsTold()
{
    QFETCH(QString, command);
    QFETCH(QString, refused);
    QFETCH(QString, message);
    QFETCH(QStringList, notSent);
    Open();
    // Only the teach dialog row needs the dialog; the other rows trigger a form action.
    TSetPosDlg* dialog = command == "btnWrite" ? OpenTeachDialog(ptStart1) : nullptr;
    // A single refused field; every other write would succeed.
    F->Sim->Faults.RefuseWrites = {refused};
    QStringList written;
    // Records each request's trimmed text, so it can be checked which addresses were written.
    connect(F->Sim.get(), &TSimulatedInstrument::RequestReceived, this,
            [&written](const QByteArray& line) { written << QString::fromLatin1(line).trimmed(); });
    F->Boxes.Clear();
    // The dialog's button is found by the command's object name; otherwise the command names one
    // of the form's actions.
    if (dialog)
        dialog->findChild<QPushButton*>(command)->click();
    else
        FForm->Action(command)->trigger();
    QVERIFY(WaitUntilIdle());
    // Exactly one notice, whose text must match the row's message character for character.
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(F->Boxes.Shown().first().Kind, TMessageKind::Notice);
    QCOMPARE(F->Boxes.LastText(), message);
    // Nothing of the command after the refused write reached the instrument.
    const TModbus& map = F->Sim->Simulator().Bank().Map();
    for (const QString& field : notSent) {
        // The field's address as four hex digits, the form in which it appears at offset 5 of a
        // request line.
        const QString address = Dec2Hex(map.SelectField(field)->FAddress, 4);
        // No line targeting that address may appear, unless its code at offset 3 is "03".
        for (const QString& line : written)
            QVERIFY2(!(line.mid(3, 2) != "03" && line.mid(5, 4) == address), qPrintable(line));
    }
}

// Creates the application object that the windows need and runs every test function with each of
// its data rows.
QTEST_MAIN(TestK7290FailedReads)
#include "tst_K7290FailedReads.moc"
