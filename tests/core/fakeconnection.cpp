/*
 * A test double for Connection: the slots the device calls append their names to a call list, the
 * script methods drive it as a device would, and the getters read the state it holds. Script steps
 * called from another thread run on the object's own thread through a blocking queued call, so the
 * caller waits for each. Held state sits under the read-write lock m_lock, the call list under its
 * own mutex, and the static members count live instances and off-thread calls and keep the last
 * destroyed object's calls.
 */
#include "fakeconnection.h"

#include <QThread>

// Raised by the constructor and lowered by the destructor, so it counts instances still alive.
std::atomic<int> FakeConnection::s_live{0};
// Counts recorded calls made off the object's thread, and destructions made off it while that
// thread still ran.
std::atomic<int> FakeConnection::s_outsideTotal{0};
QMutex FakeConnection::s_destroyedMutex;
QStringList FakeConnection::s_lastDestroyedCalls;

QStringList FakeConnection::lastDestroyedCalls() {
    QMutexLocker locker(&s_destroyedMutex);
    return s_lastDestroyedCalls;
}

FakeConnection::FakeConnection(PCRConst::ConnectionType type)
    : m_type(type) {
    ++s_live;
}

FakeConnection::~FakeConnection() {
    if (!inOwnThread() && thread()->isRunning()) {
        ++s_outsideTotal;
    }
    {
        QMutexLocker locker(&s_destroyedMutex);
        // Saved under the static mutex, since lastDestroyedCalls may read it from another thread.
        s_lastDestroyedCalls = calls();
    }
    --s_live;
}

template <typename Step>
bool FakeConnection::carried(Step step) {
    // A blocking queued call from the object's own thread would never return, and one into a
    // thread that is not running would wait forever; in both cases false lets the caller run the
    // step itself.
    if (inOwnThread() || !thread()->isRunning()) {
        return false;
    }
    // Waits until the step has run on the object's thread; there the step finds itself in its own
    // thread and runs its body.
    QMetaObject::invokeMethod(this, step, Qt::BlockingQueuedConnection);
    return true;
}

void FakeConnection::record(const QString& call) {
    if (!inOwnThread()) {
        ++m_outsideCalls;
        ++s_outsideTotal;
    }
    QMutexLocker locker(&m_callsMutex);
    m_calls.append(call);
}

QStringList FakeConnection::calls() const {
    // A list of its own, not a shared copy: the recording thread grows the original
    // in place once the copy's reference is dropped, outside this lock.
    QMutexLocker locker(&m_callsMutex);
    QStringList copy;
    copy.reserve(m_calls.size());
    for (const QString& call : m_calls)
        copy.append(call);
    return copy;
}

ProgramPtr FakeConnection::heldProgram() const {
    QReadLocker locker(&m_lock);
    return m_program;
}

QString FakeConnection::heldMachineName() const {
    QReadLocker locker(&m_lock);
    return m_machineName;
}

// ---- Script ----

void FakeConnection::finishInit(const QString& machineName) {
    if (carried([this, machineName] { finishInit(machineName); })) {
        return;
    }
    {
        QWriteLocker locker(&m_lock);
        m_machineName = machineName;
    }
    m_connected = true;
    setIsHandleConnected(true);
    // The base setter is called directly, so the override's record is skipped and the script
    // leaves no entry in the call list; the handle is connected before the device is marked
    // initialised.
    Connection::setIsDeviceInitialized(true);
}

void FakeConnection::pushState(const State& state) {
    if (carried([this, state] { pushState(state); })) {
        return;
    }
    {
        QWriteLocker locker(&m_lock);
        m_state = state;
    }
    // The write lock is already released here, since calculateStartTime takes the read lock on the
    // same lock.
    calculateStartTime();
    // Each pushed state adds one chart point of elapsed seconds and block temperature, then sets
    // the status, then emits dataUpdated.
    emit chartDataReceived(ChartData(double(state.timeInSec), double(state.blockTemp)));
    setCurrentState(state.status);
    emit dataUpdated();
}

void FakeConnection::pushProgram(const QByteArray& message, int generation) {
    if (carried([this, message, generation] { pushProgram(message, generation); })) {
        return;
    }
    emit programReceived(message, generation);
}

void FakeConnection::dropHandle() {
    if (carried([this] { dropHandle(); })) {
        return;
    }
    m_connected = false;
    // Undoes finishInit in the reverse order, again without recording.
    Connection::setIsDeviceInitialized(false);
    setIsHandleConnected(false);
    emit dataUpdated();
}

// Not carried to the object's thread: it only writes under the lock.
void FakeConnection::setSupports(bool flex, bool autoStart) {
    QWriteLocker locker(&m_lock);
    m_supportsFlex = flex;
    m_supportsAutoStart = autoStart;
}

// ---- Getters ----

int FakeConnection::step() const {
    QReadLocker locker(&m_lock);
    return m_state.step;
}

int FakeConnection::cycle() const {
    QReadLocker locker(&m_lock);
    return m_state.cycle;
}

int FakeConnection::timeInSec() const {
    QReadLocker locker(&m_lock);
    return m_state.timeInSec;
}

float FakeConnection::blockTemp() const {
    QReadLocker locker(&m_lock);
    return m_state.blockTemp;
}

float FakeConnection::lidTemp() const {
    QReadLocker locker(&m_lock);
    return m_state.lidTemp;
}

int FakeConnection::status() const {
    QReadLocker locker(&m_lock);
    return m_state.status;
}

int FakeConnection::error() const {
    QReadLocker locker(&m_lock);
    return m_state.error;
}

int FakeConnection::remainingTimeInSec() const {
    QReadLocker locker(&m_lock);
    return m_state.remaining;
}

bool FakeConnection::isPowerSupply() const {
    QReadLocker locker(&m_lock);
    // Power counts as present for every error except DE_NO_POWER.
    return m_state.error != PCRConst::DE_NO_POWER;
}

bool FakeConnection::autoStartOn() const {
    QReadLocker locker(&m_lock);
    return m_autoStart;
}

QString FakeConnection::machineName() const {
    return heldMachineName();
}

bool FakeConnection::supportsFlexProtocol() const {
    QReadLocker locker(&m_lock);
    return m_supportsFlex;
}

bool FakeConnection::supportsAutoStart() const {
    QReadLocker locker(&m_lock);
    return m_supportsAutoStart;
}

// ---- Slots the device calls ----

void FakeConnection::connectionInit() {
    record(QStringLiteral("connectionInit"));
    // Clears the start date, as sendCurrentProgram and initStartProgram do; getProgramFromDevice
    // and connectDevice only record.
    clearStartDate();
}

void FakeConnection::sendCurrentProgram() {
    record(QStringLiteral("sendCurrentProgram"));
    clearStartDate();
}

void FakeConnection::getProgramFromDevice() {
    record(QStringLiteral("getProgramFromDevice"));
}

void FakeConnection::connectDevice() {
    record(QStringLiteral("connectDevice"));
}

void FakeConnection::setMachineName(const QString& newMachineName) {
    record(QStringLiteral("setMachineName ") + newMachineName);
    QWriteLocker locker(&m_lock);
    m_machineName = newMachineName;
}

void FakeConnection::setProgram(ProgramPtr program) {
    record(QStringLiteral("setProgram"));
    QWriteLocker locker(&m_lock);
    m_program = program;
}

void FakeConnection::initStartProgram() {
    record(QStringLiteral("initStartProgram"));
    clearStartDate();
}

void FakeConnection::setState(const int& state) {
    // Only recorded: the held state changes through pushState alone.
    record(QStringLiteral("setState %1").arg(state));
}

void FakeConnection::setAutoStartOn(const bool& on) {
    record(QStringLiteral("setAutoStartOn %1").arg(on));
    QWriteLocker locker(&m_lock);
    m_autoStart = on;
}

void FakeConnection::setIsDeviceInitialized(bool isDeviceInitialized) {
    record(QStringLiteral("setIsDeviceInitialized %1").arg(isDeviceInitialized));
    Connection::setIsDeviceInitialized(isDeviceInitialized);
}

// Unlike dropHandle, this runs on the caller's thread and is recorded.
void FakeConnection::disconnectHandle() {
    record(QStringLiteral("disconnectHandle"));
    m_connected = false;
    Connection::setIsDeviceInitialized(false);
    setIsHandleConnected(false);
}

void FakeConnection::calculateStartTime() {
    constexpr int justStarted = 5;
    int elapsed = 0;
    {
        QReadLocker locker(&m_lock);
        elapsed = m_state.timeInSec;
    }
    // The start time follows the elapsed time while no start date is held or during the first five
    // seconds: a state at 3 s updates it even with a date set, while one at 12 s with a date set
    // leaves it.
    if (isStartDateNull() || elapsed < justStarted) {
        updateStartTime(elapsed);
    }
}
