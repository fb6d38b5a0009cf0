#include <QTest>

class Testtst_InstrumentSearch : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(Testtst_InstrumentSearch)
#include "tst_InstrumentSearch.moc"
