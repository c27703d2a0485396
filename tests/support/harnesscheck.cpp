#include "harnesscheck.h"

#include <atomic>
#include <cstdio>

#include <QTest>
#include <QtTest/private/qtestresult_p.h>

namespace {
// Qt Test's exit code is its count of failures, kept below 128 so that it never wraps
// to a pass.
constexpr int sc_highestExitCode = 127;

std::atomic<int> s_uncounted{0};
} // namespace

bool HarnessCheck::rowSkipped() {
    return QTestResult::skipCurrentTest();
}

void HarnessCheck::fail(const QString& message, const char* file, int line) {
    if (rowSkipped())
        ++s_uncounted;
    QTest::qFail(qPrintable(message), file, line);
}

int HarnessCheck::exitCode(int result) {
    const int uncounted = s_uncounted.load();
    if (uncounted == 0)
        return result;
    std::fprintf(stderr,
                 "FAIL!  : %d failure(s) of the harness's checks came after their row skipped; "
                 "Qt Test counted none of them\n",
                 uncounted);
    return qMin(result + uncounted, sc_highestExitCode);
}
