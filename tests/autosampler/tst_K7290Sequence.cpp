// "Analysis Program" and "Sample Sequence" against the simulated autosampler: what Read, Write, Start and
// Stop put on the line, how answers are shown, and when the sequence status poll runs.
#include "autosampler/K7290Frm.h"
#include "comm/ComPort.h"
#include "modbus/ModbusCodec.h"
#include "widgets/LabeledEdit.h"

#include "../panels/PanelFixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

// Qt Test class for the K7290 form: each slot except those ending in _data runs between init() and
// cleanup(), so every test starts with a new fixture and, where it builds one, a new form.
class TestK7290Sequence : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void programPageLabels();
    void programReadAndWrite();
    void washFieldsCappedOnLeaving();
    void refusedProgramValueSendsNoStore();
    void sequenceStartAndStop();
    void startCountsOnlyWhenConfirmed_data();
    void startCountsOnlyWhenConfirmed();
    void statusDecoders_data();
    void statusDecoders();
    void vialErrorList();
    void pollEndsWhenTheSequenceIsOver();
    void closingDuringAPoll();

private:
    // Builds, shows and connects a form, waits until "Read All" is enabled, then stops the status
    // timer so its ticks put no frames on the line while a test counts them.
    void Open();
    // The frames logged as sent since `from`: "field" for a read, "field=data" for a write.
    QStringList Sent(int from = 0) const;
    // Fails the test if the named action is missing or never becomes enabled; because QVERIFY2
    // returns only from this helper, the calling test goes on after a failure.
    void Trigger(const char* name);
    // Q_ASSERT is active only in debug builds, so a release build returns null for an unknown
    // name.
    TLabeledEdit* Edit(const char* name) const;

    // Recreated in each init(), so simulator faults and shown message boxes from one test never
    // reach the next.
    std::unique_ptr<TPanelFixture> F;
    // QPointer turns null when the form is deleted, which lets closingDuringAPoll wait for the
    // close to destroy it and lets cleanup() skip a form that is already gone.
    QPointer<TK7290Frm> FForm;
};

void TestK7290Sequence::init()
{
    // With the C locale, numbers use a decimal point, so texts such as "12.3" compare the same on
    // every machine.
    QLocale::setDefault(QLocale::c());
    F = std::make_unique<TPanelFixture>("K7290", usOrvan);
}

void TestK7290Sequence::cleanup()
{
    // Deleting a null pointer does nothing, so this also covers tests that built no form or whose
    // form already deleted itself on close.
    delete FForm.data();
    F.reset();
}

void TestK7290Sequence::Open()
{
    FForm = new TK7290Frm;
    FForm->resize(1280, 900);
    FForm->show();
    FForm->acConnect->trigger();
    // Triggering connect must open the port at once; only the read of the first values is awaited.
    QVERIFY(APPDataModule->ComPort1->Connected());
    QTRY_VERIFY(FForm->acReadAll->isEnabled());
    FForm->GetStatusTimer->stop();
    // Starts each test with an empty send queue, so counting from ComLog->Count() catches only the
    // frames the test causes.
    QVERIFY(WaitUntilIdle());
}

QStringList TestK7290Sequence::Sent(int from) const
{
    QStringList lines;
    // Skips received and other non-Tx rows, so a test sees only requests, in the order they were
    // logged.
    for (int row = from; row < FForm->ComLog->Count(); ++row) {
        const TComLogRow& logged = FForm->ComLog->Row(row);
        if (logged.Kind != TComLogKind::Tx)
            continue;
        // A read has no payload, so the bare field name is enough; a write's data is taken back
        // out of the logged frame as it went out.
        lines << (logged.Access == mbaRead ? logged.Field
                                           : logged.Field + QLatin1Char('=') +
                                                 WriteTokenize(logged.Frame, ttTx, logged.Is32Bit).Data);
    }
    return lines;
}

void TestK7290Sequence::Trigger(const char* name)
{
    QAction* action = FForm->Action(QLatin1String(name));
    QVERIFY2(action, name);
    QTRY_VERIFY2(action->isEnabled(), name);
    action->trigger();
}

TLabeledEdit* TestK7290Sequence::Edit(const char* name) const
{
    auto* edit = FForm->findChild<TLabeledEdit*>(QLatin1String(name));
    Q_ASSERT(edit);
    return edit;
}

// Needs no connection: checks only the form's state straight after construction.
void TestK7290Sequence::programPageLabels()
{
    FForm = new TK7290Frm;
    QCOMPARE(FForm->cbProgNumber->count(), 10);
    QCOMPARE(FForm->cbProgNumber->currentText(), QStringLiteral("#1"));
    QCOMPARE(FForm->cbProgNumber->itemText(9), QStringLiteral("#10"));
    auto* label = FForm->AnalysisProgramPage->findChild<QLabel*>();
    QCOMPARE(label->text(), QStringLiteral("Program-#:"));
    QCOMPARE(label->buddy(), FForm->cbProgNumber);
    QCOMPARE(FForm->EWashBWP->CaptionLabel()->buddy(), FForm->EWashBWP->Edit());
    QCOMPARE(FForm->EAProgInjectionVolume->Suffix(), QStringLiteral(" µl"));
    QCOMPARE(FForm->EAProgSSWash->Suffix(), QStringLiteral(" %"));
    QCOMPARE(FForm->EWashIP->Text(), QStringLiteral("0"));
    QCOMPARE(FForm->EAnalysisProg->Text(), QStringLiteral("1"));
    // Two characters fit the highest entry of the ten-item program list, "#10".
    QCOMPARE(FForm->EAnalysisProg->MaxLength(), 2);
    QVERIFY(FForm->btnStopSequence->isEnabled());
    QVERIFY(!FForm->SequenceTimer->isActive());
    QCOMPARE(FForm->SequenceTimer->interval(), 2000);
}

void TestK7290Sequence::programReadAndWrite()
{
    Open();
    // Index 2 is "#3", so the program number goes out as 00000003.
    FForm->cbProgNumber->setCurrentIndex(2); // "#3"
    FForm->EAProgNI->SetText("41.0");
    FForm->EAProgNA->SetText("20.0");
    FForm->EAProgWaitTime->SetText("0.5");
    FForm->EAProgInjectionVolume->SetText("10.0");
    FForm->EAProgAnalysisTime->SetText("12.3");
    FForm->EWashWP->SetText("2");
    FForm->EWashBWP->SetText("1");
    FForm->EWashIP->SetText("3");
    FForm->EWashBIP->SetText("0");
    FForm->EAProgSSSample->SetText("100.0");
    FForm->EAProgSSWash->SetText("50.0");
    int from = FForm->ComLog->Count();
    Trigger("acWriteProgram");
    QVERIFY(WaitUntilIdle());
    // Traced from the fields: 0.5 is sent as 0005, 10.0 as 0064 (100) and 12.3 as 007B (123), i.e.
    // tenths; the four wash counts become one hex digit each in the order WP, BWP, IP, BIP, so
    // 2,1,3,0 gives 2130; SaveProgram comes last, after every value.
    QCOMPARE(Sent(from),
             (QStringList{"u32_ProgNumber=00000003", "u32_Depth_NI=00028510", "u32_Depth_NA=00013AAA",
                          "u16_WaitTime=0005", "u16_InjectionVolume=0064", "u16_AnalysisTime=007B",
                          "u16_WashProgram=2130", "u16_Syringe_Speed_Sample=4178",
                          "u16_Syringe_Speed_Wash=20BC", "K7180CmdsUser_SaveProgram=0000"}));

    // Another program in between, then program 3 back from the controller.
    FForm->cbProgNumber->setCurrentIndex(0);
    Trigger("acReadProgram");
    QVERIFY(WaitUntilIdle());
    // Program 1 shows other values than those just written, so the later read of program 3 must
    // come from the controller and not from the edits.
    QCOMPARE(FForm->EAProgAnalysisTime->Text(), QStringLiteral("3.0"));
    QCOMPARE(FForm->EWashWP->Text(), QStringLiteral("1"));
    FForm->cbProgNumber->setCurrentIndex(2);
    from = FForm->ComLog->Count();
    Trigger("acReadProgram");
    QVERIFY(WaitUntilIdle());
    // A read first loads the chosen program with its number as data (0003), then reads each value;
    // the program number itself is not read back.
    QCOMPARE(Sent(from),
             (QStringList{"K7180CmdsUser_LoadProgram=0003", "u32_Depth_NI", "u32_Depth_NA", "u16_WaitTime",
                          "u16_InjectionVolume", "u16_AnalysisTime", "u16_WashProgram",
                          "u16_Syringe_Speed_Sample", "u16_Syringe_Speed_Wash"}));
    const std::pair<TLabeledEdit*, const char*> shown[] = {
        {FForm->EAProgNI, "41.0"},
        {FForm->EAProgNA, "20.0"},
        {FForm->EAProgWaitTime, "0.5"},
        {FForm->EAProgInjectionVolume, "10.0"},
        {FForm->EAProgAnalysisTime, "12.3"},
        {FForm->EWashWP, "2"},
        {FForm->EWashBWP, "1"},
        {FForm->EWashIP, "3"},
        {FForm->EWashBIP, "0"},
        {FForm->EAProgSSSample, "100.0"},
        {FForm->EAProgSSWash, "50.0"},
    };
    for (const auto& [edit, text] : shown)
        QCOMPARE(edit->Text(), QLatin1String(text));
    // A full write and read must raise no message box.
    QVERIFY(F->Boxes.Shown().isEmpty());
}

void TestK7290Sequence::washFieldsCappedOnLeaving()
{
    FForm = new TK7290Frm;
    // Each pair is typed text and the text left afterwards: values above 15 drop to 15, lower ones
    // stay, and text that is not a number is left as typed.
    const std::pair<const char*, const char*> cases[] = {{"20", "15"}, {"15", "15"}, {"3", "3"}, {"x", "x"}};
    for (TLabeledEdit* wash : {FForm->EWashBWP, FForm->EWashBIP, FForm->EWashWP, FForm->EWashIP}) {
        for (const auto& [typed, left] : cases) {
            wash->SetText(QLatin1String(typed));
            // Emitted by hand because the form never gets focus here; the cap runs on
            // editingFinished.
            Q_EMIT wash->Edit()->editingFinished();
            QCOMPARE(wash->Text(), QLatin1String(left));
        }
    }
}

void TestK7290Sequence::refusedProgramValueSendsNoStore()
{
    Open();
    FForm->EAProgSSWash->SetText("abc");
    const int from = FForm->ComLog->Count();
    Trigger("acWriteProgram");
    QVERIFY(WaitUntilIdle());
    QCOMPARE(F->Boxes.LastText(), QStringLiteral("'abc' is not a valid floating point value."));
    const QStringList sent = Sent(from);
    // The values before the bad one still go out: program number, both depths, wait, volume,
    // analysis time, wash word and sample speed make eight; neither the refused wash speed nor
    // SaveProgram is sent.
    QCOMPARE(sent.size(), 8);
    QCOMPARE(sent.last(), QStringLiteral("u16_Syringe_Speed_Sample=0000"));

    // A wash count that does not fit its four bits is refused before the wash word goes out.
    FForm->EAProgSSWash->SetText("50.0");
    // 16 is one more than a single hex digit can hold in the wash word.
    FForm->EWashIP->SetText("16");
    Trigger("acWriteProgram");
    QVERIFY(WaitUntilIdle());
    QVERIFY(F->Boxes.LastText().startsWith(
        QStringLiteral("\"Wash After Injection (IP)\": 16 x is out of range (0 to 15 x).")));
    // Sent(from) covers both failed writes, so neither may have reached SaveProgram.
    QVERIFY(!Sent(from).contains(QStringLiteral("K7180CmdsUser_SaveProgram=0000")));
}

void TestK7290Sequence::sequenceStartAndStop()
{
    Open();
    FForm->OperationTabs->setCurrentWidget(FForm->SampleSequencePage);
    FForm->EStartVial->SetText("10");
    FForm->EEndVial->SetText("20");
    FForm->ENumInjections->SetText("3");
    FForm->EAnalysisProg->SetText("2");
    // A leftover vial-error list, which a start must clear.
    FForm->SVialError->SetText("4 ");
    int from = FForm->ComLog->Count();
    Trigger("acStartSequence");
    // Started once the instrument confirmed the start command; no second "Start" meanwhile.
    QVERIFY(!FForm->FSequenceStarted);
    QVERIFY(!FForm->SequenceTimer->isActive());
    QTRY_VERIFY(!FForm->Action(QStringLiteral("acStartSequence"))->isEnabled());
    QCOMPARE(FForm->SVialError->Text(), QString());
    QTRY_VERIFY(FForm->FSequenceStarted);
    QVERIFY(FForm->SequenceTimer->isActive());
    QVERIFY(WaitUntilIdle());
    // The start writes the program number from EAnalysisProg (2) and the range 10 to 20 (000A,
    // 0014), reads the three range values back, and only then sends StartProgram.
    QCOMPARE(Sent(from).mid(0, 8),
             (QStringList{"u32_ProgNumber=00000002", "u16_Vial_Start=000A", "u16_Vial_End=0014",
                          "u16_Injections=0003", "u16_Vial_Start", "u16_Vial_End", "u16_Injections",
                          "K7180CmdsUser_StartProgram=0000"}));
    // Built from the range the start sent, these suffixes are what the status fields show, as in
    // "10 (10-20)" and "1/3" below.
    QCOMPARE(FForm->FVialStr, QStringLiteral(" (10-20)"));
    QCOMPARE(FForm->FInjStr, QStringLiteral("/3"));
    QTRY_VERIFY(!FForm->Action(QStringLiteral("acStartSequence"))->isEnabled());

    // The poll shows the running sequence and stays out of the log.
    QTRY_COMPARE_WITH_TIMEOUT(FForm->SSeqState->Text(), QStringLiteral("BUSY"), 8000);
    QTRY_COMPARE(FForm->SVolume->Text(), QStringLiteral("10.0")); // the round's last but one
    QCOMPARE(FForm->SVial->Text(), QStringLiteral("10 (10-20)"));
    QCOMPARE(FForm->SInjection->Text(), QStringLiteral("1/3"));
    QVERIFY(FForm->STime->Text().endsWith(QStringLiteral(" / 3.0")));
    QCOMPARE(FForm->SRackTemp->Text(), QStringLiteral("4.0"));
    // Poll requests go out without being logged, so the status fields change while the log holds
    // none of them.
    QVERIFY(!Sent(from).contains(QStringLiteral("u16_ProgramState")));

    // "Stop" in "Inject Vial" is the same stop.
    from = FForm->ComLog->Count();
    FForm->btnStopSequence->click();
    // Stopping is synchronous: the timer and the flag drop before any answer comes back.
    QVERIFY(!FForm->SequenceTimer->isActive());
    QVERIFY(!FForm->FSequenceStarted);
    QVERIFY(WaitUntilIdle());
    // The stop command carries 0001, unlike the 0000 sent with StartProgram.
    QCOMPARE(Sent(from), QStringList{"K7180CmdsUser_StopProgram=0001"});
    QTRY_VERIFY(FForm->Action(QStringLiteral("acStartSequence"))->isEnabled());

    // "Write" and "Read" of the sequence page.
    from = FForm->ComLog->Count();
    FForm->EAnalysisProg->SetText("4");
    Trigger("acWriteSequence");
    QVERIFY(WaitUntilIdle());
    FForm->EStartVial->SetText("0");
    FForm->EAnalysisProg->SetText("0");
    Trigger("acReadSequence");
    QVERIFY(WaitUntilIdle());
    // Write sends the range plus u32_SeqProgNumber (not u32_ProgNumber); Read then overwrites the
    // zeros typed in between with 10 and 4 from the controller.
    QCOMPARE(Sent(from), (QStringList{"u16_Vial_Start=000A", "u16_Vial_End=0014", "u16_Injections=0003",
                                      "u32_SeqProgNumber=00000004", "u16_Vial_Start", "u16_Vial_End",
                                      "u16_Injections", "u32_SeqProgNumber"}));
    QCOMPARE(FForm->EStartVial->Text(), QStringLiteral("10"));
    QCOMPARE(FForm->EAnalysisProg->Text(), QStringLiteral("4"));

    // A refused value starts nothing and leaves "Start" enabled.
    FForm->EEndVial->SetText("x");
    // The value is refused before anything is sent, so the box text is there at once, with no
    // wait.
    Trigger("acStartSequence");
    QCOMPARE(F->Boxes.LastText(), QStringLiteral("'x' is not a valid integer value."));
    QVERIFY(!FForm->FSequenceStarted);
    QVERIFY(!FForm->SequenceTimer->isActive());
    QVERIFY(WaitUntilIdle());
}

void TestK7290Sequence::startCountsOnlyWhenConfirmed_data()
{
    QTest::addColumn<QString>("refused");
    // Each row names a field the simulator refuses to store: the start command itself, or a range
    // value written before it.
    QTest::newRow("start command refused") << "K7180CmdsUser_StartProgram";
    QTest::newRow("a value before it refused") << "u16_Vial_End";
}

void TestK7290Sequence::startCountsOnlyWhenConfirmed()
{
    QFETCH(QString, refused);
    Open();
    FForm->EStartVial->SetText("1");
    FForm->EEndVial->SetText("3");
    FForm->ENumInjections->SetText("1");
    F->Sim->Faults.RefuseWrites = {refused};
    Trigger("acStartSequence");
    QVERIFY(WaitUntilIdle());
    // Gives late answers time to arrive, so a start confirmed late or a second message box would
    // still be caught.
    QTest::qWait(100);
    // Nothing started: nothing polled, "Start" there to try again, and the user told once.
    QVERIFY(!FForm->FSequenceStarted);
    QVERIFY(!FForm->SequenceTimer->isActive());
    QTRY_VERIFY(FForm->Action(QStringLiteral("acStartSequence"))->isEnabled());
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QVERIFY(F->Boxes.LastText().contains(QStringLiteral("was not stored")));
    // If a range value is refused, the start command is never sent; only the row refusing the
    // start command itself may show it in the log.
    QVERIFY(!Sent().contains(QStringLiteral("K7180CmdsUser_StartProgram=0000")) ||
            refused == "K7180CmdsUser_StartProgram");
}

void TestK7290Sequence::statusDecoders_data()
{
    // A data part that is empty stands for a request that timed out.
    QTest::addColumn<QStringList>("answers"); // "field=data"; "field=" a time-out
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    const QStringList range{"u16_Vial_Start=000A", "u16_Vial_End=0014", "u16_Injections=0003"};
    QTest::newRow("idle") << QStringList{"u16_ProgramState=0000"} << "SSeqState"
                          << "IDLE";
    QTest::newRow("busy") << QStringList{"u16_ProgramState=0001"} << "SSeqState"
                          << "BUSY";
    QTest::newRow("2") << QStringList{"u16_ProgramState=0002"} << "SSeqState"
                       << "???";
    QTest::newRow("error") << QStringList{"u16_ProgramState=0003"} << "SSeqState"
                           << "ERROR";
    // A time-out keeps the last state shown rather than clearing it.
    QTest::newRow("state timed out") << QStringList{"u16_ProgramState=0001", "u16_ProgramState="}
                                     << "SSeqState"
                                     << "BUSY";
    QTest::newRow("vial in range") << range + QStringList{"u16_CurrentVial=000C"} << "SVial"
                                   << "12 (10-20)";
    QTest::newRow("injection of") << range + QStringList{"u16_CurrentInjection=0002"} << "SInjection"
                                  << "2/3";
    QTest::newRow("vial timed out") << range + QStringList{"u16_CurrentVial=000C", "u16_CurrentVial="}
                                    << "SVial"
                                    << "12 (10-20)";
    // The end vial is updated to 0016 (22) while the start vial's time-out keeps 10, giving "12
    // (10-22)".
    QTest::newRow("start vial timed out")
        << QStringList{"u16_Vial_Start=000A", "u16_Vial_End=0014", "u16_Vial_Start=", "u16_Vial_End=0016",
                       "u16_CurrentVial=000C"}
        << "SVial"
        << "12 (10-22)";
    // The current time updates to 0014, shown as 2.0, while the total's time-out keeps 3.0.
    QTest::newRow("total time timed out")
        << QStringList{"u16_CurrentAnalysisTime=0012", "u16_AP_AnalysisTime=001E",
                       "u16_CurrentAnalysisTime=0014", "u16_AP_AnalysisTime="}
        << "STime"
        << "2.0 / 3.0";
    QTest::newRow("wash cycle") << QStringList{"u16_CurrentWashCycle=0002"} << "SWashCycle"
                                << "2";
    QTest::newRow("current / total time")
        << QStringList{"u16_CurrentAnalysisTime=0012", "u16_AP_AnalysisTime=001E"} << "STime"
        << "1.8 / 3.0";
    // 00E1 is 225 and 0028 is 40, shown in tenths as 22.5 and 4.0.
    QTest::newRow("actual / set temperature")
        << QStringList{"u16_Temperature=00E1", "u16_SetTemp=0028"} << "STemp"
        << "22.5 / 4.0";
    QTest::newRow("rack temperature") << QStringList{"u16_AP_RackTemperature=0028"} << "SRackTemp"
                                      << "4.0";
    QTest::newRow("volume") << QStringList{"u16_AP_InjectionVolume=0064"} << "SVolume"
                            << "10.0";
}

void TestK7290Sequence::statusDecoders()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, control);
    QFETCH(QString, text);
    // The form is never connected; answers are handed straight to ReceivePacket, as the comm
    // engine would hand them over.
    FForm = new TK7290Frm;
    for (const QString& answer : answers) {
        // Through the panel's own report, as the engine gives it: a time-out reaches no decoder.
        auto item = std::make_shared<TComQueueItem>(answer.section(QLatin1Char('='), 0, 0), QString());
        const QString data = answer.section(QLatin1Char('='), 1);
        item->Outcome = data.isEmpty() ? TComOutcome::TimedOut : TComOutcome::Answered;
        item->IsTimeout = data.isEmpty();
        // The data word is put inside a Modbus read-answer header (function 03, byte count 02); a
        // time-out leaves the buffer empty.
        item->RxBuffer = data.isEmpty() ? QString() : QStringLiteral("0F0302") + data + QStringLiteral("??");
        FForm->ReceivePacket(item);
    }
    QCOMPARE(FForm->findChild<TLabeledEdit*>(control)->Text(), text);
}

void TestK7290Sequence::vialErrorList()
{
    FForm = new TK7290Frm;
    // The last vial is kept outside the form, so it is reset here to make the test independent of
    // earlier ones.
    sOldVial = 0;
    auto answer = [this](const QString& data) {
        TComQueueItem item(QStringLiteral("u16_VialError"), QString());
        item.Outcome = data.isEmpty() ? TComOutcome::TimedOut : TComOutcome::Answered;
        TModBusTokens tokens;
        tokens.Data = data;
        FForm->Dispatcher().Dispatch(item, tokens);
    };
    // Trace: 5 is added, the repeated 5 is skipped, the time-out and the zero add nothing, 7 is
    // added, and 5 is added again because it differs from 7, giving "5 7 5 ".
    for (const char* data : {"0005", "0005", "", "0000", "0007", "0005"})
        answer(QLatin1String(data));
    QCOMPARE(FForm->SVialError->Text(), QStringLiteral("5 7 5 "));
    // Clearing empties the list but keeps the last vial.
    FForm->Button4->click();
    QCOMPARE(FForm->SVialError->Text(), QString());
    // 5 matches the vial kept from before the clear, so it counts as a repeat and adds nothing.
    answer(QStringLiteral("0005"));
    QCOMPARE(FForm->SVialError->Text(), QString());
    QCOMPARE(sOldVial, 5);
}

void TestK7290Sequence::pollEndsWhenTheSequenceIsOver()
{
    Open();
    // A short program: no wait, no washes, 1.0 min analysis (a second on the simulator's clock).
    FForm->cbProgNumber->setCurrentIndex(0);
    // Loads program 1's current values first, so the write below changes only the fields set here.
    Trigger("acReadProgram");
    QVERIFY(WaitUntilIdle());
    FForm->EAProgWaitTime->SetText("0.0");
    FForm->EAProgAnalysisTime->SetText("1.0");
    for (TLabeledEdit* wash : {FForm->EWashBWP, FForm->EWashBIP, FForm->EWashWP, FForm->EWashIP})
        wash->SetText("0");
    Trigger("acWriteProgram");
    FForm->EStartVial->SetText("1");
    FForm->EEndVial->SetText("3");
    FForm->ENumInjections->SetText("1");
    FForm->EAnalysisProg->SetText("1");
    Trigger("acStartSequence");
    QTRY_COMPARE_WITH_TIMEOUT(FForm->SSeqState->Text(), QStringLiteral("BUSY"), 8000);
    // The whole three-vial run must end within 20 seconds, and the timer stops when it does.
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->SequenceTimer->isActive(), 20000);
    // The round already sent when the poll stopped still gets answered and shown.
    QVERIFY(WaitUntilIdle()); // the rest of the last round
    QCOMPARE(FForm->SSeqState->Text(), QStringLiteral("IDLE"));
    QCOMPARE(FForm->SVial->Text(), QStringLiteral("3 (1-3)"));
    QCOMPARE(FForm->SInjection->Text(), QStringLiteral("1/1"));
    QCOMPARE(FForm->STime->Text(), QStringLiteral("1.0 / 1.0"));
    // The sequence ended by itself: "Start" waits for "Stop".
    QVERIFY(!FForm->Action(QStringLiteral("acStartSequence"))->isEnabled());
    const QStringList sent = Sent();
    // Neither the state nor the current vial was ever logged, though the poll read both.
    QVERIFY(!sent.contains(QStringLiteral("u16_ProgramState")));
    QVERIFY(!sent.contains(QStringLiteral("u16_CurrentVial")));

    // "Stop Timer" ends the poll at once.
    Trigger("acStopSequence");
    Trigger("acStartSequence");
    QTRY_VERIFY(FForm->SequenceTimer->isActive());
    FForm->Button3->click();
    // Button3 stops the poll synchronously, without waiting for a round to finish.
    QVERIFY(!FForm->SequenceTimer->isActive());

    // So does a disconnect.
    Trigger("acStopSequence");
    Trigger("acStartSequence");
    QTRY_VERIFY(FForm->SequenceTimer->isActive());
    FForm->acDisconnect->trigger();
    // A disconnect stops the poll too, before any answer comes back.
    QVERIFY(!FForm->SequenceTimer->isActive());
    // At most the one notice of the reads the disconnect left unsent.
    QVERIFY(F->Boxes.Shown().size() <= 1);
    for (const TShownMessage& shown : F->Boxes.Shown())
        QCOMPARE(shown.Kind, TMessageKind::Notice);
}

void TestK7290Sequence::closingDuringAPoll()
{
    Open();
    FForm->EStartVial->SetText("1");
    FForm->EEndVial->SetText("3");
    FForm->ENumInjections->SetText("2");
    Trigger("acStartSequence");
    QVERIFY(WaitUntilIdle());
    // A round on the line, and a second tick while it is outstanding adds nothing.
    FForm->SequenceTimerTimer();
    const int queued = APPDataModule->ComQueueCount();
    QVERIFY(queued > 0);
    // The queue count stays the same, so a tick while a round is outstanding queues nothing more.
    FForm->SequenceTimerTimer();
    QCOMPARE(APPDataModule->ComQueueCount(), queued);
    FForm->close();
    // The form deletes itself on close, which nulls the QPointer.
    QTRY_VERIFY(!FForm);
    QVERIFY(WaitUntilIdle());
    // Longer than the 2000 ms poll interval, so a leftover tick or late answer reaching the
    // deleted form would show up here as a crash.
    QTest::qWait(2500);
}

QTEST_MAIN(TestK7290Sequence)
#include "tst_K7290Sequence.moc"
