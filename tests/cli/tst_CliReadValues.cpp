// orvan-cli read prints each register's digits, its value and what a panel shows, as text and as JSON, from
// an instrument on a pseudo-terminal whose registers the test sets.
#include "tests/cli/CliInstrument.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A register preset on the instrument: a number, or a text for a string register.
struct TPreset
{
    // Register name; it is also the argument passed to `read`.
    QString Field;
    // A QString sets text through SetString; any other type is stored as a number.
    QVariant Value;
};

} // namespace

// Lets TPreset be used as a QTest data column.
Q_DECLARE_METATYPE(TPreset)

class TestCliReadValues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textLine_data();
    void textLine();
    void jsonLine_data();
    void jsonLine();

private:
    // Runs `read` for `field` against an instrument of `kind` holding `preset`; stdout, or an empty text
    // when the command failed to end.
    QString Read(const QString& kind, const QString& map, const TPreset& preset, const QStringList& extra,
                 int longestRead = MaxReadRegisters);

    // Settings folder handed to every run as --config-dir.
    QTemporaryDir FConfig;
};

// The instrument kind and the register map are separate arguments, so a K7290 instrument can be
// read through the K7180 map.
QString TestCliReadValues::Read(const QString& kind, const QString& map, const TPreset& preset,
                                const QStringList& extra, int longestRead)
{
    TCliInstrument instrument(kind);
    // If the instrument cannot start, an empty text is returned, which fails the comparison with
    // the expected line.
    if (!instrument.Start())
        return {};
    // Reads longer than this many registers are refused. With 0, every read is refused, which the
    // "refused" JSON row uses.
    instrument.LongestRead = longestRead;
    TRegisterBank& bank = instrument.Simulator().Bank();
    if (preset.Value.typeId() == QMetaType::QString)
        bank.SetString(preset.Field, preset.Value.toString());
    else
        bank.Set(preset.Field, preset.Value.toLongLong());
    QProcess cli;
    cli.start(QStringLiteral(ORVAN_CLI_PATH),
              QStringList{"read", "--port", instrument.Port(), "--map", map, "--config-dir", FConfig.path()} +
                  extra + QStringList{preset.Field});
    // Waits in the event loop, because the instrument answers from this process. A run that has
    // not ended after 15 s gives an empty text.
    if (!QTest::qWaitFor([&cli] { return cli.state() == QProcess::NotRunning; }, 15000))
        return {};
    return QString::fromUtf8(cli.readAllStandardOutput());
}

void TestCliReadValues::textLine_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("map");
    QTest::addColumn<TPreset>("preset");
    QTest::addColumn<QString>("line");

    // Blanks and control characters are not shown, as on the identity page.
    QTest::newRow("text") << "K7290"
                          << "K7180" << TPreset{"Serial", QStringLiteral("AB 12")}
                          << "Serial\t4142203132000000\tAB12\n";
    // 12 is shown as 000C. When the shown text equals the value, the line has only three columns;
    // a fourth appears only where a panel shows something else.
    QTest::newRow("16-bit") << "K7290"
                            << "K7180" << TPreset{"u16_Rack1_NumX", 12} << "u16_Rack1_NumX\t000C\t12\n";
    // The low word comes first on the line: 0x0002 0x0003 read the other way round would be 196610.
    QTest::newRow("32-bit word order")
        << "K7290"
        << "K7180" << TPreset{"u32_SeqProgNumber", 0x00020003} << "u32_SeqProgNumber\t00020003\t131075\n";
    // The 32-bit value is read as signed, so 0xFFFFFFFE gives -2.
    QTest::newRow("32-bit signed") << "K7290"
                                   << "K7180" << TPreset{"u32_SeqProgNumber", 0xFFFFFFFE}
                                   << "u32_SeqProgNumber\tFFFFFFFE\t-2\n";
    QTest::newRow("32-bit in mm") << "K7290"
                                  << "K7180" << TPreset{"u32_MaxMotor_Syringe", 70000}
                                  << "u32_MaxMotor_Syringe\t00011170\t70000\t17.4 mm\n";
    // 12291 (digits 3003) is shown as 2200 steps/sec. The protocol page prints the same value as
    // "2200 step/s".
    QTest::newRow("speed with unit") << "K7290"
                                     << "K7180" << TPreset{"u16_Speed_Motor_X", 12291}
                                     << "u16_Speed_Motor_X\t3003\t12291\t2200 steps/sec.\n";
    // The value picks an entry from a list: 3 shows as "1/16-Step".
    QTest::newRow("list item") << "K7290"
                               << "K7180" << TPreset{"u16_StepMode_Motor_X", 3}
                               << "u16_StepMode_Motor_X\t0003\t3\t1/16-Step\n";
    QTest::newRow("taught position") << "K7290"
                                     << "K7180" << TPreset{"u16_WPort_PosX", 3660}
                                     << "u16_WPort_PosX\t0E4C\t3660\t40.0 mm\n";
    QTest::newRow("pump head") << "K2040"
                               << "K2040" << TPreset{"Pump_Head_Installed", 3}
                               << "Pump_Head_Installed\t0003\t3\tAnalytical - PEEK\n";
    // 1250 is shown in thousandths, as 1.250.
    QTest::newRow("thousandths") << "K2040"
                                 << "K2040" << TPreset{"Pump_Head_Constant", 1250}
                                 << "Pump_Head_Constant\t04E2\t1250\t1.250\n";
    // 125 (007D) is shown in tenths with its unit: 12.5 msec.
    QTest::newRow("integration time")
        << "K6040"
        << "K6040" << TPreset{"u16_Integration_Time", 125} << "u16_Integration_Time\t007D\t125\t12.5 msec.\n";
    QTest::newRow("firmware version") << "K6040"
                                      << "K6040" << TPreset{"Version", 123} << "Version\t007B\t123\t1.23\n";
    QTest::newRow("degasser vacuum") << "K5530"
                                     << "K5530" << TPreset{"u16_VacuumLevel", 800}
                                     << "u16_VacuumLevel\t0320\t800\t800 mbar\n";
    // 1 is shown as the flag text "checked".
    QTest::newRow("oven flag") << "K3370"
                               << "K3370" << TPreset{"u16_GasSensorAlarmEnabled", 1}
                               << "u16_GasSensorAlarmEnabled\t0001\t1\tchecked\n";
}

void TestCliReadValues::textLine()
{
    QFETCH(QString, kind);
    QFETCH(QString, map);
    QFETCH(TPreset, preset);
    QFETCH(QString, line);
    QCOMPARE(Read(kind, map, preset, {}), line);
}

void TestCliReadValues::jsonLine_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<TPreset>("preset");
    QTest::addColumn<int>("longestRead");
    QTest::addColumn<QJsonObject>("object");

    // A text register gives strings for both value and text. Numeric registers give a JSON number
    // as value and the shown text separately.
    QTest::newRow("text") << "K7290" << TPreset{"Serial", QStringLiteral("AB12")} << MaxReadRegisters
                          << QJsonObject{{"name", "Serial"},
                                         {"digits", "4142313200000000"},
                                         {"value", "AB12"},
                                         {"text", "AB12"},
                                         {"outcome", "OK"}};
    QTest::newRow("32-bit") << "K7290" << TPreset{"u32_SeqProgNumber", 0x00020003} << MaxReadRegisters
                            << QJsonObject{{"name", "u32_SeqProgNumber"},
                                           {"digits", "00020003"},
                                           {"value", 131075},
                                           {"text", "131075"},
                                           {"outcome", "OK"}};
    QTest::newRow("shown with unit") << "K7290" << TPreset{"u32_MaxMotor_Syringe", 70000} << MaxReadRegisters
                                     << QJsonObject{{"name", "u32_MaxMotor_Syringe"},
                                                    {"digits", "00011170"},
                                                    {"value", 70000},
                                                    {"text", "17.4 mm"},
                                                    {"outcome", "OK"}};
    // A longest read of 0 makes the instrument refuse. Digits, value and text become null instead
    // of a guess, and outcome names the exception.
    QTest::newRow("refused") << "K7290" << TPreset{"u16_Rack1_NumX", 12} << 0
                             << QJsonObject{{"name", "u16_Rack1_NumX"},
                                            {"digits", QJsonValue::Null},
                                            {"value", QJsonValue::Null},
                                            {"text", QJsonValue::Null},
                                            {"outcome", "EXCEPTION 02"}};
}

void TestCliReadValues::jsonLine()
{
    QFETCH(QString, kind);
    QFETCH(TPreset, preset);
    QFETCH(int, longestRead);
    QFETCH(QJsonObject, object);
    const QString out = Read(kind, QStringLiteral("K7180"), preset, {"--json"}, longestRead);
    // --json prints one JSON object per register on a single line.
    QCOMPARE(out.count(QLatin1Char('\n')), 1);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(out.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(document.object(), object);
}

QTEST_GUILESS_MAIN(TestCliReadValues)
#include "tst_CliReadValues.moc"
