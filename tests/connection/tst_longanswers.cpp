#include <QTest>

#include "flexprograms.h"
#include "realtimeble.h"

// Long answers at the real times of the Bluetooth LE link (its connecting time, silence
// watchdog and resend period) and at the slowest frame speed of a real cycler: a stored
// program of 8 kB whose transfer the radio interrupts, so that the cycler sends it from
// the start again, still connects. Each row runs for a minute and a half.

using PCR::BleUtils;

class TestLongAnswers : public QObject {
    Q_OBJECT

private slots:
    // The radio is lost for 1.5 s, early or late in the transfer. The data of the
    // transfer started over takes the answer further again, so the step is not asked
    // again while it arrives, and the device connects with the program within the bound
    // of the attempt.
    void generation4StoredProgramThroughFrameLoss_data() {
        QTest::addColumn<int>("lossAfter");
        QTest::newRow("lost after 1 s") << 1000;
        QTest::newRow("lost after 6 s") << 6000;
    }

    void generation4StoredProgramThroughFrameLoss() {
        QFETCH(int, lossAfter);
        auto rig = RealtimeBle::makeRigV4();
        BleTransportChecks::storedProgramThroughFrameLoss(
            *rig, FlexPrograms::storedProgramV4(), lossAfter, 1500,
            [&rig] { RealtimeBle::open(*rig, 60); }, BleUtils::ATTEMPT_TIMEOUT_MS + 10000);
    }
};

QTEST_GUILESS_MAIN(TestLongAnswers)
#include "tst_longanswers.moc"
