/*
 * Lowers a key's count by one, leaving zero and absent keys untouched.
 */
#include "attemptscounter.h"

void AttemptsCounter::decrease(int key) {
    const auto it = m_counts.find(key);
    if (it != m_counts.end() && it.value() > 0)
        --it.value();
}
