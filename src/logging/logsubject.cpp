/*
 * Keeps a per-thread subject that scopes set and restore in nested order, and which the logger
 * reads for each line.
 */
#include "logging/logsubject.h"

namespace {
thread_local QByteArray t_subject;
} // namespace

LogSubject::LogSubject(const QString& subject)
    : m_previous(t_subject) {
    t_subject = subject.toUtf8();
}

LogSubject::~LogSubject() {
    t_subject = m_previous;
}

const QByteArray& LogSubject::current() {
    return t_subject;
}

void LogSubject::setForThread(const QString& subject) {
    t_subject = subject.toUtf8();
}
