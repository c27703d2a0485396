#pragma once

#include <QString>

// What the checks of the test harness (a held timer never made, a message a view test
// does not allow, a binding loop in a view) need to know of Qt Test's state, so that a
// check that fires fails its test. Once a row has skipped, Qt Test prints a failure
// reported in it but counts none: the run would pass with a FAIL line in its log.
namespace HarnessCheck {
// Whether the row under way has skipped (QSKIP, or skip() in a view test).
bool rowSkipped();

// Fails the row under way with message. A failure in a row that has skipped is counted
// here, since Qt Test counts none; exitCode then makes the run fail.
void fail(const QString& message, const char* file, int line);

// The exit code of a test program whose Qt Test run returned result: the failures Qt
// Test counted and those it left uncounted after a skip, told on the error output.
int exitCode(int result);
} // namespace HarnessCheck
