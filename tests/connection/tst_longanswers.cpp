#include <algorithm>
#include <iterator>

#include <QTest>

#include "flexprograms.h"
#include "realtimeble.h"

// Long answers at the real times of the Bluetooth LE link (its connecting time, silence
// watchdog and resend period) and at the slowest frame speed of a real cycler: a stored
// program of 8 kB whose transfer the radio interrupts, so that the cycler sends it from
// the start again, still connects. Each row runs for a minute and a half, up to the
// bound of the attempt.

using PCR::BleUtils;

namespace {
// The radio is lost lossAfter milliseconds after the answer was announced.
struct Row {
    const char* name;
    int lossAfter;
};
constexpr Row sc_rows[] = {{"lost after 1 s", 1000}, {"lost after 6 s", 6000}};

// Every row, or the one named by QUORVIN_LONG_ANSWER: CTest runs each row as an entry of
// its own, so that the rows run side by side, each within its own time.
bool chosen(const Row& row) {
    const QString only = qEnvironmentVariable("QUORVIN_LONG_ANSWER");
    return only.isEmpty() || only == QLatin1String(row.name);
}
} // namespace

class TestLongAnswers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(std::any_of(std::begin(sc_rows), std::end(sc_rows), chosen),
                 "QUORVIN_LONG_ANSWER names no row");
    }

    // The radio is lost for 1.5 s, early or late in the transfer. The data of the
    // transfer started over takes the answer further again, so the step is not asked
    // again while it arrives, and the device connects with the program within the bound
    // of the attempt.
    void generation4StoredProgramThroughFrameLoss_data() {
        QTest::addColumn<int>("lossAfter");
        for (const Row& row : sc_rows) {
            if (chosen(row)) {
                QTest::newRow(row.name) << row.lossAfter;
            }
        }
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
