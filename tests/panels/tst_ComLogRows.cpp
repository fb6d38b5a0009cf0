/*
 * Checks how a Modbus frame is split into the cells of one communication log row. Write frames are
 * tokenized by WriteTokenize, and reads and answers by ReadTokenize with their direction.
 * MakeLogCells then places the tokens, the event number, the direction, the field and its
 * description in cells indexed by the lc constants. Each data row lists the eight cells from
 * lcString to lcLRC.
 */
#include "panels/ComLogRows.h"

#include <QTest>

class TestComLogRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cells_data();
    void cells();
};

void TestComLogRows::cells_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("isWrite");
    QTest::addColumn<QStringList>("expected"); // columns 1 to 8
    const QString br = "\r\n";
    // Each field after the address gets a blue note after a line break: the function gets its
    // name, and counts get their decimal, so 000A reads Dec: 10.
    QTest::newRow("read holding request")
        << "Tx" << ":0F030000000A??" << false
        << QStringList{"Tx: [<b> :0F030000000A?? </b>]", "0F", "03" + br + "<FONT color=\"clBlue\">Read Holding Register</FONT>",
                       "0000", "000A" + br + "<FONT color=\"clBlue\">Dec: 10</FONT>", "", "", "??"};
    QTest::newRow("read input request")
        << "Tx" << ":0F0400000002??" << false
        << QStringList{"Tx: [<b> :0F0400000002?? </b>]", "0F", "04" + br + "<FONT color=\"clBlue\">Read Input Registers</FONT>",
                       "0000", "0002" + br + "<FONT color=\"clBlue\">Dec: 2</FONT>", "", "", "??"};
    // A single write puts its value in the data column, read as two characters (codes 0 and 15),
    // and leaves the count and byte count cells empty.
    QTest::newRow("single write")
        << "Tx" << ":0F06002E000F??" << true
        << QStringList{"Tx: [<b> :0F06002E000F?? </b>]", "0F", "06" + br + "<FONT color=\"clBlue\">Write Single Register</FONT>",
                       "002E", "", "", "000F" + br + "<FONT color=\"clBlue\">String: \"" + QChar(0) + QChar(0x0F) + "\"</FONT>", "??"};
    // With 4 registers and 8 bytes, the data 41423132 followed by zeros reads as AB12 and four NUL
    // characters.
    QTest::newRow("multiple write")
        << "Tx" << ":0F1000280004084142313200000000??" << true
        << QStringList{"Tx: [<b> :0F1000280004084142313200000000?? </b>]", "0F",
                       "10" + br + "<FONT color=\"clBlue\">Write Multiple Registers</FONT>", "0028",
                       "0004" + br + "<FONT color=\"clBlue\">Dec: 4</FONT>", "08" + br + "<FONT color=\"clBlue\">Dec: 8</FONT>",
                       "4142313200000000" + br + "<FONT color=\"clBlue\">String: \"AB12" + QString(4, QChar(0)) + "\"</FONT>",
                       "??"};
    // An answer has no start register or count. It has byte count 02, then data 0021, which is the
    // character !, then its checksum CB.
    QTest::newRow("answer")
        << "Rx" << "0F03020021CB" << false
        << QStringList{"Rx: [<b> 0F03020021CB </b>]", "0F", "03" + br + "<FONT color=\"clBlue\">Read Holding Register</FONT>",
                       "", "", "02" + br + "<FONT color=\"clBlue\">Dec: 2</FONT>",
                       "0021" + br + "<FONT color=\"clBlue\">String: \"!\"</FONT>", "CB"};
    // An unknown function such as 83 gets an empty name. After a time-out, an empty frame still
    // writes the line break and an empty note in the function cell.
    QTest::newRow("unknown function")
        << "Rx" << "0F830279" << false
        << QStringList{"Rx: [<b> 0F830279 </b>]", "0F", "83" + br + "<FONT color=\"clBlue\"></FONT>", "", "",
                       "02" + br + "<FONT color=\"clBlue\">Dec: 2</FONT>", "", "79"};
    QTest::newRow("time-out")
        << "Rx" << "" << false
        << QStringList{"Rx: [<b>  </b>]", "", br + "<FONT color=\"clBlue\"></FONT>", "", "", "", "", ""};
}

void TestComLogRows::cells()
{
    QFETCH(QString, direction);
    QFETCH(QString, frame);
    QFETCH(bool, isWrite);
    QFETCH(QStringList, expected);
    const TModBusTokens tokens = isWrite ? WriteTokenize(frame, ttTx, false)
                                         : ReadTokenize(frame, direction == "Tx" ? ttTx : ttRx, false);
    const TComLogCells cells = MakeLogCells(7, direction, frame, tokens, "Serial", "Device´s Serial Number string");
    QCOMPARE(cells[lcEvent], QStringLiteral("7"));
    // lcString to lcLRC are consecutive, so expected[column - lcString] lines up with each of
    // them.
    for (int column = lcString; column <= lcLRC; ++column)
        QCOMPARE(cells[column], expected[column - lcString]);
    QCOMPARE(cells[lcField], QStringLiteral("Serial"));
    QCOMPARE(cells[lcDescription], QStringLiteral("Device´s Serial Number string"));
}

QTEST_APPLESS_MAIN(TestComLogRows)
#include "tst_ComLogRows.moc"
