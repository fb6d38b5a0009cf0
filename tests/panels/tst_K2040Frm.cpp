#include <QTest>

class Testtst_K2040Frm : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(Testtst_K2040Frm)
#include "tst_K2040Frm.moc"
