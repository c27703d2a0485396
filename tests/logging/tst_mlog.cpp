#include <QtTest>

#include "logging/mlog.h"

class TstMLog : public QObject {
    Q_OBJECT
private slots:
    void placeholder() { QVERIFY(MLog::instance()); }
};

QTEST_GUILESS_MAIN(TstMLog)
#include "tst_mlog.moc"
