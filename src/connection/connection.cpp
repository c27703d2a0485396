#include "connection/connection.h"

#include <atomic>
#include <limits>
#include <memory>
#include <utility>

#include <QDebug>
#include <QSemaphore>
#include <QThread>

namespace {
const int g_chartDataType = qRegisterMetaType<ChartData>("ChartData");
// How often a caller waiting for the connection's thread looks whether it has ended.
constexpr int sc_threadEndPollMs = 10;
} // namespace

Connection::Connection(QObject* parent)
    : QObject(parent)
    , m_timerId(PCRConst::nullID()) {
    Q_UNUSED(g_chartDataType)
    qRegisterMetaType<PCRConst::DeviceStatus>("PCRConst::DeviceStatus");
    // The program message has the same type number in every generation.
    static_assert(int(ProtocolV1::PCR_PROTOCOL) == int(ProtocolV4::PCR_PROTOCOL) &&
                  int(ProtocolV3::PCR_PROTOCOL) == int(ProtocolV4::PCR_PROTOCOL));
    connect(
        this, &Connection::messageNotSent, this,
        [this](int messageType) {
            if (messageType == ProtocolV4::PCR_PROTOCOL) {
                programUploadEnded();
            }
        },
        Qt::DirectConnection);
}

Connection::~Connection() {
    releaseInItsThread(std::move(m_program));
}

void Connection::holdProgram(const ProgramPtr& program) {
    releaseInItsThread(std::exchange(m_program, program));
}

void Connection::releaseInItsThread(ProgramPtr program) {
    if (!program || program->thread() == QThread::currentThread())
        return; // the last reference, if it is one, goes here, in the program's thread
    QObject* const home = program.data();
    // The queued functor takes the only reference this side had; it runs, and is
    // destroyed, in the program's thread.
    QMetaObject::invokeMethod(
        home, [held = std::move(program)]() mutable { held.reset(); }, Qt::QueuedConnection);
}

bool Connection::isHandleConnected() const {
    QReadLocker locker(&m_lock);
    return m_isHandleConnected;
}

bool Connection::isDeviceInitialized() const {
    QReadLocker locker(&m_lock);
    return m_isDeviceInitialized;
}

QDateTime Connection::getProgramStartDate() const {
    QReadLocker locker(&m_lock);
    return m_startDate;
}

bool Connection::startDateReceived() const {
    QReadLocker locker(&m_lock);
    return m_startDateReceived;
}

bool Connection::isProgramTypeSupported(Program::ProgramType type) const {
    switch (type) {
    case Program::PT_PCR:
        return supportsPCRProtocol();
    case Program::PT_HEAT_BLOCK:
        return supportsHeatBlockProtocol();
    case Program::PT_LINEAR_RAMP:
        return supportsLinearRampProtocol();
    case Program::PT_FLEX:
        return supportsFlexProtocol();
    default:
        return true;
    }
}

void Connection::sendAction(ProtocolV1::Action*) {}

void Connection::sendAction(ProtocolV3::Action*) {}

void Connection::sendAction(ProtocolV4::Action*) {}

void Connection::setIsDeviceInitialized(bool isDeviceInitialized) {
    {
        QWriteLocker locker(&m_lock);
        if (m_isDeviceInitialized == isDeviceInitialized) {
            return;
        }
        m_isDeviceInitialized = isDeviceInitialized;
    }
    // Emitted after the lock is released: a receiver may read the flags.
    emit deviceInitFinished();
}

void Connection::firstPCRStateReceived() {
    m_firstPCRStateReceived = true;
}

void Connection::setIsHandleConnected(bool isHandleConnected) {
    {
        QWriteLocker locker(&m_lock);
        if (m_isHandleConnected == isHandleConnected) {
            return;
        }
        m_isHandleConnected = isHandleConnected;
    }
    if (!isHandleConnected) {
        // A closed link carries no answer to a read asked on it.
        m_programReads.clear();
        linkClosed();
    }
    emit isHandleConnectedChanged(isHandleConnected);
}

void Connection::programReadAsked() {
    if (m_programReads.size() >= sc_maxProgramReads) {
        m_programReads.removeFirst();
    }
    m_programReads.append(ProgramRead());
}

void Connection::programReadDelivered() {
    for (ProgramRead& read : m_programReads) {
        if (!read.delivered) {
            read.delivered = true;
            return;
        }
    }
}

void Connection::programReadNotSent() {
    // Reads fail in the order they were handed to the link: the oldest undelivered one.
    for (qsizetype i = 0; i < m_programReads.size(); ++i) {
        if (!m_programReads.at(i).delivered) {
            m_programReads.removeAt(i);
            return;
        }
    }
}

void Connection::programAnswersLost() {
    m_programReads.removeIf([](const ProgramRead& read) { return read.delivered; });
}

void Connection::programUploadHandedOver(const QByteArray& message) {
    m_programBeforeUpload = std::exchange(m_knownProgram, message);
    for (ProgramRead& read : m_programReads) {
        // A read marked already awaits the program an earlier upload replaced.
        if (!read.beforeUpload) {
            read.beforeUpload = true;
            read.replaced = m_programBeforeUpload;
        }
    }
}

void Connection::programUploadEnded() {
    // The program did not reach the device: it holds the one before, and the reads asked
    // before this upload are ordinary reads again. A read asked before an earlier upload
    // the device took still awaits an answer that tells of the program that one replaced.
    for (ProgramRead& read : m_programReads) {
        if (read.beforeUpload && read.replaced == m_programBeforeUpload) {
            read.beforeUpload = false;
            read.replaced.clear();
        }
    }
    m_knownProgram = m_programBeforeUpload;
}

qsizetype Connection::firstDeliveredReadAfterUpload() const {
    for (qsizetype i = 0; i < m_programReads.size(); ++i) {
        const ProgramRead& read = m_programReads.at(i);
        if (!read.beforeUpload && read.delivered) {
            return i;
        }
    }
    return -1;
}

qsizetype Connection::readAnsweredLate(const QByteArray& message, qsizetype count) const {
    for (qsizetype i = 0; i < qMin(count, m_programReads.size()); ++i) {
        const ProgramRead& read = m_programReads.at(i);
        if (read.beforeUpload && !read.replaced.isEmpty() && read.replaced == message) {
            return i;
        }
    }
    return -1;
}

void Connection::programAnswerDropped() {
    if (!m_programReads.isEmpty()) {
        m_programReads.removeFirst();
    }
}

void Connection::relayProgramAnswer(const QByteArray& message, int protocolVersion) {
    // Once the device has a read asked after the upload, an answer may be the one to it.
    // The device answers in order and its answer does not say which read it answers: one
    // that reports the program the upload replaced is the late answer to a read asked
    // before the upload, and is dropped. Any other answer (the program sent, or one taken
    // at the device since) is taken, as the answer to the read asked after the upload, and
    // the reads asked before it that are still awaited were left unanswered. Taking it as
    // a late answer to one of those would drop the answer to every later read by one, and
    // after every later upload.
    const qsizetype after = firstDeliveredReadAfterUpload();
    const qsizetype late = after > 0 ? readAnsweredLate(message, after) : -1;
    if (late >= 0) {
        m_programReads.remove(0, late + 1);
        qInfo() << "The program received is the one the program sent replaced: it answers a"
                   " read asked before the program was sent and is not taken";
        return;
    }
    if (after > 0) {
        qInfo() << "The device answered a read of its program asked after the program was"
                   " sent;"
                << after << "read(s) asked before it were left unanswered";
    }
    if (after >= 0) {
        m_programReads.remove(0, after + 1);
    } else if (!m_programReads.isEmpty() && m_programReads.takeFirst().beforeUpload) {
        qInfo() << "The program received answers a read asked before the program was sent;"
                   " it is not taken as the device's answer to that upload";
        return;
    }
    // A program the device sends unasked is its answer to no read.
    m_knownProgram = message;
    emit programReceived(message, protocolVersion);
}

void Connection::setCurrentState(PCRConst::DeviceStatus state) {
    m_currentState = state;
    emit currentStateChanged(state);
}

void Connection::updateStartTime(int seconds) {
    bool first = false;
    {
        QWriteLocker locker(&m_lock);
        m_startDate = QDateTime::currentDateTimeUtc().addSecs(-seconds);
        first = !m_startDateReceived;
        m_startDateReceived = true;
    }
    if (first) {
        emit startDateChanged();
    }
}

void Connection::clearStartDate() {
    QWriteLocker locker(&m_lock);
    m_startDate = QDateTime();
}

bool Connection::isStartDateNull() const {
    QReadLocker locker(&m_lock);
    return m_startDate.isNull();
}

void Connection::applyStartDateRule(quint32 elapsedSeconds, quint32 recomputeBelow) {
    if (isStartDateNull() || elapsedSeconds < recomputeBelow) {
        updateStartTime(
            int(qMin<quint32>(elapsedSeconds, quint32(std::numeric_limits<int>::max()))));
    }
}

bool Connection::hasFirstPCRStateReceived() const {
    return m_firstPCRStateReceived;
}

void Connection::clearFirstPCRStateReceived() {
    m_firstPCRStateReceived = false;
}

bool Connection::inOwnThread() const {
    return QThread::currentThread() == thread();
}

void Connection::runInOwnThread(const std::function<void()>& call) {
    QThread* const own = thread();
    if (inOwnThread() || !own || !own->isRunning()) {
        call();
        return;
    }
    // Whichever side claims the call first runs it, so it never runs twice.
    struct Handover {
        std::atomic<bool> claimed{false};
        QSemaphore done;
    };
    const auto handover = std::make_shared<Handover>();
    QMetaObject::invokeMethod(
        this,
        [handover, call] {
            if (!handover->claimed.exchange(true)) {
                call();
            }
            handover->done.release();
        },
        Qt::QueuedConnection);
    while (!handover->done.tryAcquire(1, sc_threadEndPollMs)) {
        // A finished wait also orders everything that thread did before this call.
        if (own->isFinished() && own->wait() && !handover->claimed.exchange(true)) {
            call();
            return;
        }
    }
}
