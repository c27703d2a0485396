#pragma once

#include <QMap>

// Counts attempts per key (here: failed program read-backs per device id). A key
// that is absent counts 0.
class AttemptsCounter {
public:
    void increase(int key) { m_counts[key] = value(key) + 1; }
    int value(int key) const { return m_counts.value(key, 0); }
    // One less, never below 0; an absent key stays absent.
    void decrease(int key);
    void reset(int key) { m_counts.remove(key); }

private:
    QMap<int, int> m_counts;
};
