#include <QTest>

class Testtst_InstrumentSearchDlg : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(Testtst_InstrumentSearchDlg)
#include "tst_InstrumentSearchDlg.moc"
