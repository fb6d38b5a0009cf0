/*
 * Tests the serial port settings kept in an INI file: the defaults a fresh TComPortSettings holds,
 * loading keys from the ComPort1 section over those defaults, and refusing files that cannot be
 * used. LoadComPortSettings fills the settings it is given and returns a list of notes, which is
 * empty when all went well. StoreComPortSettings returns an empty string on success and a message
 * otherwise. An unusable file yields exactly one single-line note, leaves the settings at their
 * defaults and is left unchanged. Storing and then loading must agree, including for a custom baud
 * rate.
 */
#include "comm/ComPortSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestComPortSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaults();
    void load_data();
    void load();
    void unusableFiles_data();
    void unusableFiles();
    void storeWritesTheFileFormat();
    void roundTripCustomRate();
};

void TestComPortSettings::defaults()
{
    const TComPortSettings s;
    QCOMPARE(s.Port, QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(s.BaudRate, 115200);
    QCOMPARE(s.DataBits, QSerialPort::Data8);
    QCOMPARE(s.Parity, QSerialPort::NoParity);
    QCOMPARE(s.StopBits, QSerialPort::OneStop);
    // Flow control is read through QtFlowControl(), which gives hardware handshaking by default.
    QCOMPARE(s.QtFlowControl(), QSerialPort::HardwareControl);
}

void TestComPortSettings::load_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("stopBits");
    // notes is the number of messages LoadComPortSettings is expected to return.
    QTest::addColumn<int>("notes");
    // An empty ini means no file is written, so a missing file is not an error and gives no note.
    QTest::newRow("missing file keeps defaults") << QByteArray() << "/dev/ttyUSB0" << 115200 << "None"
                                                 << "1" << 0;
    QTest::newRow("all keys") << QByteArray(
                                     "[ComPort1]\nPort=/dev/ttyS1\nBaudRate=9600\nStopBits=2\nDataBits=7\n"
                                     "Parity=Even\nFlowControl=None\n")
                              << "/dev/ttyS1" << 9600 << "Even"
                              << "2" << 0;
    QTest::newRow("one key") << QByteArray("[ComPort1]\nBaudRate=57600\n") << "/dev/ttyUSB0" << 57600
                             << "None"
                             << "1" << 0;
    QTest::newRow("other section ignored")
        << QByteArray("[ComPort2]\nPort=/dev/ttyS9\n") << "/dev/ttyUSB0" << 115200 << "None"
        << "1" << 0;
    // BaudRate and Parity cannot be parsed, so they keep their defaults, while StopBits=1.5 is
    // taken. The expected count is one note even though two values are rejected.
    QTest::newRow("bad values keep the setting")
        << QByteArray("[ComPort1]\nBaudRate=fast\nParity=Sometimes\nStopBits=1.5\n") << "/dev/ttyUSB0"
        << 115200 << "None"
        << "1.5" << 1;
    // BaudRate=Custom makes the rate come from CustomBaudRate.
    QTest::newRow("custom rate") << QByteArray("[ComPort1]\nBaudRate=Custom\nCustomBaudRate=250000\n")
                                 << "/dev/ttyUSB0" << 250000 << "None"
                                 << "1" << 0;
}

void TestComPortSettings::load()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, port);
    QFETCH(int, baud);
    QFETCH(QString, parity);
    QFETCH(QString, stopBits);
    QFETCH(int, notes);
    QTemporaryDir dir;
    const QString path = dir.filePath("ComPort.ini");
    if (!ini.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    TComPortSettings s;
    QCOMPARE(LoadComPortSettings(path, s).size(), notes);
    QCOMPARE(s.Port, port);
    QCOMPARE(s.BaudRate, baud);
    QCOMPARE(ParityText(s.Parity), parity);
    QCOMPARE(StopBitsText(s.StopBits), stopBits);
}

void TestComPortSettings::unusableFiles_data()
{
    QTest::addColumn<QByteArray>("ini"); // "<folder>": a folder of that name
    QTest::addColumn<QString>("reason");
    // A fixed byte sequence, so the random-bytes case is the same on every run.
    QByteArray random;
    for (int i = 0; i < 256; ++i)
        random += char((i * 151 + 7) & 0xFF);
    QTest::newRow("random bytes") << random << "not a text file";
    // The explicit length keeps the embedded NUL bytes, which would otherwise end the literal
    // early.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE[\0C\0o\0m\0P\0o\0r\0t\0001\0]\0\n\0", 24)
                            << "not a text file";
    QTest::newRow("Latin-1 text") << QByteArray("[ComPort1]\nPort=/dev/tty\xE4\n") << "not UTF-8";
    QTest::newRow("broken syntax") << QByteArray("[ComPort1\nPort=/dev/ttyS1\n\"=\n") << "broken syntax";
    QTest::newRow("folder") << QByteArray("<folder>") << "a folder";
    // The INI escapes put a NUL or a newline into the value. The note must show such characters as
    // the text \x00 or \x0a, so it stays one printable line.
    QTest::newRow("NUL in the port name") << QByteArray("[ComPort1]\nPort=/dev/tty\\0S1\n") << "\\x00";
    QTest::newRow("newline in the port name") << QByteArray("[ComPort1]\nPort=/dev/tty\\nS1\n") << "\\x0a";
    QTest::newRow("newline in the parity") << QByteArray("[ComPort1]\nParity=Odd\\n\n") << "Parity";
}

void TestComPortSettings::unusableFiles()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath("ComPort.ini");
    // The "<folder>" sentinel creates a directory where the settings file would be, instead of
    // writing bytes.
    if (ini == "<folder>") {
        QVERIFY(QDir(dir.path()).mkdir("ComPort.ini"));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    TComPortSettings s;
    const QStringList notes = LoadComPortSettings(path, s);
    QCOMPARE(notes.size(), 1); // one message, one line, naming the file and the settings used instead
    QVERIFY2(notes[0].contains(reason), qPrintable(notes[0]));
    QVERIFY(notes[0].startsWith(path));
    QVERIFY(notes[0].contains("Using /dev/ttyUSB0, 115200 baud"));
    QVERIFY(!notes[0].contains('\n') && !notes[0].contains(QChar(0)));
    // Nothing from a refused file is kept: the settings stay equal to a default-constructed value.
    QCOMPARE(s, TComPortSettings());
    if (ini != "<folder>") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), ini); // reported, never replaced
    }
}

void TestComPortSettings::storeWritesTheFileFormat()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ComPort.ini");
    TComPortSettings s;
    s.Port = "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0";
    s.Parity = QSerialPort::OddParity;
    QCOMPARE(StoreComPortSettings(path, s), QString());
    // Reads the file back with QSettings rather than LoadComPortSettings, so the key names and
    // their text values are checked directly.
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup("ComPort1");
    QCOMPARE(ini.value("Port").toString(), s.Port);
    QCOMPARE(ini.value("BaudRate").toString(), QStringLiteral("115200"));
    QCOMPARE(ini.value("StopBits").toString(), QStringLiteral("1"));
    QCOMPARE(ini.value("DataBits").toString(), QStringLiteral("8"));
    QCOMPARE(ini.value("Parity").toString(), QStringLiteral("Odd"));
    QCOMPARE(ini.value("FlowControl").toString(), QStringLiteral("Hardware"));
    // A standard rate such as 115200 is written as BaudRate alone, with no CustomBaudRate key.
    QVERIFY(!ini.contains("CustomBaudRate"));

    // A folder that cannot exist, because a file stands in its place.
    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent path is an ordinary file, so no folder can be created there and storing must
    // report a non-empty message.
    QVERIFY(!StoreComPortSettings(dir.filePath("blocker/ComPort.ini"), s).isEmpty());
}

void TestComPortSettings::roundTripCustomRate()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ComPort.ini");
    TComPortSettings s;
    s.BaudRate = 250000;
    s.StopBits = QSerialPort::TwoStop;
    QCOMPARE(StoreComPortSettings(path, s), QString());
    TComPortSettings back;
    // A rate of 250000 and two stop bits must survive storing and loading with no notes and
    // compare equal.
    QVERIFY(LoadComPortSettings(path, back).isEmpty());
    QCOMPARE(back, s);
}

QTEST_GUILESS_MAIN(TestComPortSettings)
#include "tst_ComPortSettings.moc"
