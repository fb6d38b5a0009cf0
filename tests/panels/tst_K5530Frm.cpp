#include <QTest>

class Testtst_K5530Frm : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(Testtst_K5530Frm)
#include "tst_K5530Frm.moc"
