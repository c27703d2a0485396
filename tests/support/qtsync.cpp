// Preloaded into the threaded tests of the ThreadSanitizer build. Debian's Qt is
// not built with the sanitizer, so the ordering that its locks and its event
// queues give is invisible to it: a value handed to another thread through a
// queued call, or guarded by a QMutex that was contended, would be reported as a
// race. This library tells the sanitizer about that ordering, and only about it:
//
// - the contended paths of QMutex and every QReadWriteLock call (the uncontended
//   QMutex paths are atomics inlined into our code, which the sanitizer sees);
// - a queued call or posted event: what its sender (or, for invocations, posted
//   events and deferred deletions, its receiver) did before posting happens before
//   its delivery, and a blocking queued invocation returns after the call ran;
// - the references to Qt's shared values that a queued call's event holds;
// - a thread's end, through its last signal.
//
// Calls from our code into Qt go through the dynamic linker, so definitions here
// come first; each passes on to Qt's own function. Deliveries are seen through
// Qt's event-notification callback, and signal emissions, also those made inside
// Qt's library, through its signal-spy callbacks.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QMutex>
#include <QReadWriteLock>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>
#include <QtCore/private/qobject_p.h>
#include <QtCore/private/qthread_p.h>

extern "C" {
void __tsan_acquire(void* address);
void __tsan_release(void* address);
void __tsan_ignore_thread_begin();
void __tsan_ignore_thread_end();
void AnnotateIgnoreSyncBegin(const char* file, int line);
void AnnotateIgnoreSyncEnd(const char* file, int line);
}

namespace {
void tsanAcquire(const void* address) {
    if (address)
        __tsan_acquire(const_cast<void*>(address));
}

void tsanRelease(const void* address) {
    if (address)
        __tsan_release(const_cast<void*>(address));
}

// Qt's own definition of a function that this library replaces.
template <typename Function>
Function next(const char* mangledName) {
    void* symbol = dlvsym(RTLD_NEXT, mangledName, "Qt_6");
    if (!symbol)
        symbol = dlsym(RTLD_NEXT, mangledName);
    if (!symbol)
        qFatal("qtsync: %s not found", mangledName);
    return reinterpret_cast<Function>(symbol);
}

#define QT_NEXT(type, name) static const auto real = next<type>(name)

// Signal emissions under way, by sender. Qt copies a queued signal's arguments
// into its event inside the emission, after the sender's first annotation, and
// may deliver the event (or discard it with its receiver) before the emission
// ends and annotates again. Whoever reads or destroys those copies in another
// thread therefore waits until no emission of that sender is running, and then
// takes the sender's annotation. The wait is exact and concerns that sender
// only: it ends when the last of its emissions ends, whatever other threads do.
//
// An emission whose thread blocks in a call that waits for other threads (a
// contended lock, a semaphore, a condition, a thread's end, a blocking queued
// call, an event loop, or a wait of this kind) is parked: it annotates what it
// did up to there, and no one waits for it until it returns, since a thread
// that waits for it might be the one it is waiting for. Whatever copy its queued
// connections made was made before it blocked, or is made after it returns and
// counts again. A queued signal connection that blocks (BlockingQueuedConnection)
// blocks inside Qt, unseen: none exists here, and a delivery never waits for an
// emission of that kind (its arguments are not copied).
//
// The bookkeeping's own lock orders nothing for the sanitizer: only the
// annotations on the sender do.
class Emissions {
public:
    static Emissions& instance() {
        static Emissions emissions;
        return emissions;
    }

    void begin(const void* sender) {
        const Bookkeeping keeping(*this);
        ++m_running[sender];
        t_thread.emitting.push_back(sender);
    }

    // After the emission's last annotation.
    void end(const void* sender) {
        const Bookkeeping keeping(*this);
        t_thread.emitting.pop_back();
        finishOne(sender);
    }

    // Returns once no emission of sender runs in any thread, with what they did
    // ordered before the caller.
    void await(const void* sender) {
        if (!sender)
            return;
        const Parked parked;
        {
            Bookkeeping keeping(*this);
            if (m_running.count(sender) != 0) {
                ++m_waiters;
                m_changed.wait(keeping.lock, [&] { return m_running.count(sender) == 0; });
                --m_waiters;
            }
        }
        tsanAcquire(sender);
    }

    // While alive, the calling thread's emissions are parked (see above).
    class Parked {
    public:
        Parked()
            : m_from(t_thread.parked) {
            auto& emitting = t_thread.emitting;
            if (m_from == emitting.size())
                return;
            for (std::size_t i = m_from; i < emitting.size(); ++i)
                tsanRelease(emitting[i]);
            Emissions& emissions = instance();
            const Bookkeeping keeping(emissions);
            for (std::size_t i = m_from; i < emitting.size(); ++i)
                emissions.finishOne(emitting[i]);
            t_thread.parked = emitting.size();
        }

        ~Parked() {
            auto& emitting = t_thread.emitting;
            if (t_thread.parked == m_from)
                return;
            Emissions& emissions = instance();
            const Bookkeeping keeping(emissions);
            for (std::size_t i = m_from; i < t_thread.parked; ++i)
                ++emissions.m_running[emitting[i]];
            t_thread.parked = m_from;
        }

        Parked(const Parked&) = delete;
        Parked& operator=(const Parked&) = delete;

    private:
        const std::size_t m_from;
    };

private:
    // Holds the bookkeeping's lock; the sanitizer sees neither the lock nor what
    // it guards.
    struct Bookkeeping {
        explicit Bookkeeping(Emissions& emissions) {
            AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
            __tsan_ignore_thread_begin();
            lock = std::unique_lock<std::mutex>(emissions.m_lock);
        }
        ~Bookkeeping() {
            lock.unlock();
            __tsan_ignore_thread_end();
            AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
        }
        std::unique_lock<std::mutex> lock;
    };

    // Called with the lock held.
    void finishOne(const void* sender) {
        const auto found = m_running.find(sender);
        if (--found->second > 0)
            return;
        m_running.erase(found);
        if (m_waiters > 0)
            m_changed.notify_all();
    }

    // The senders this thread is emitting, innermost last; those below parked
    // are parked.
    struct ThreadEmissions {
        std::vector<const void*> emitting;
        std::size_t parked = 0;
    };
    static thread_local ThreadEmissions t_thread;

    std::mutex m_lock;
    std::condition_variable m_changed;
    // Running emissions that are not parked, by sender.
    std::unordered_map<const void*, int> m_running;
    int m_waiters = 0;
};

thread_local Emissions::ThreadEmissions Emissions::t_thread;

void awaitEmissions(const void* sender) {
    Emissions::instance().await(sender);
}

using Parked = Emissions::Parked;

// The fields of a queued call's event, laid out as Qt's own (which keeps them
// private): a blocking call carries the semaphore its caller waits on.
struct MetaCallEventFields : QEvent {
    int signalId;
    const QObject* sender;
    QSemaphore* semaphore;
};
static_assert(sizeof(MetaCallEventFields) == sizeof(QAbstractMetaCallEvent));

bool isBlockingCall(const QAbstractMetaCallEvent* event) {
    const auto* const fields = reinterpret_cast<const MetaCallEventFields*>(event);
    if (fields->sender != event->sender())
        qFatal("qtsync: Qt's queued call event is laid out differently");
    return fields->semaphore != nullptr;
}

// A queued call's copies of Qt's own implicitly shared values (strings, byte
// arrays, JSON objects and arrays) hold a reference on data that the sending
// thread may share. Qt drops those references inside its own code, where the
// sanitizer does not see the count, and so misses the order it gives: the slot's
// reads before the sender frees the data, or the sender's last use before Qt
// frees it. Values of our own types are destroyed by code compiled into our
// programs, which the sanitizer sees.
//
// Each such value starts with a pointer to its shared data, whose first member is
// the reference count, and a value of all zero bytes is empty. The reference is
// dropped here, by an atomic operation the sanitizer sees: a value that still has
// other holders is then emptied, so that Qt drops nothing more; the last holder's
// value gets its count back and Qt frees it as before, after this thread took
// what every other holder did.
struct SharedArgument {
    void* value;
    int size;
};

bool isQtSharedValue(const QMetaType type) {
    switch (type.id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
        return true;
    default:
        return false;
    }
}

// The shared values that a queued call's event holds; none for a call that blocks
// its caller, who keeps its arguments. Called while the sanitizer ignores the
// thread: Qt filled the event in.
std::vector<SharedArgument> sharedArguments(QEvent* event) {
    std::vector<SharedArgument> shared;
    auto* const call = dynamic_cast<QMetaCallEvent*>(event);
    if (!call || isBlockingCall(call) || !call->args())
        return shared;
    void** const args = call->args();
    const QMetaType* const types = call->types();
    const auto count = reinterpret_cast<void**>(const_cast<QMetaType*>(types)) - args;
    // The first place is the return value's.
    for (std::ptrdiff_t i = 1; i < count; ++i) {
        if (args[i] && isQtSharedValue(types[i]) && *static_cast<void**>(args[i]))
            shared.push_back({args[i], int(types[i].sizeOf())});
    }
    return shared;
}

void dropReferences(const std::vector<SharedArgument>& shared) {
    for (const SharedArgument& argument : shared) {
        auto* const count = *static_cast<std::atomic<int>**>(argument.value);
        if (count->fetch_sub(1, std::memory_order_acq_rel) == 1) {
            count->store(1, std::memory_order_relaxed);
            continue;
        }
        __tsan_ignore_thread_begin();
        std::memset(argument.value, 0, std::size_t(argument.size));
        __tsan_ignore_thread_end();
    }
}

// The queued calls still waiting for an object, whose arguments destroying it
// discards in this thread: their senders, and the shared values they hold.
struct WaitingCalls {
    std::vector<const QObject*> senders;
    std::vector<SharedArgument> shared;
};

WaitingCalls callsWaitingFor(QObject* object) {
    WaitingCalls waiting;
    QObjectPrivate* const d = QObjectPrivate::get(object);
    if (d->postedEvents.loadRelaxed() == 0)
        return waiting;
    QThreadData* const data = d->threadData.loadRelaxed();
    if (!data)
        return waiting;
    // Qt's list, read under its lock; only Qt writes it. A blocking call's
    // caller keeps its arguments (and waits for the event's end).
    AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
    __tsan_ignore_thread_begin();
    {
        const QMutexLocker locker(&data->postEventList.mutex);
        for (const QPostEvent& posted : std::as_const(data->postEventList)) {
            if (posted.receiver == object && posted.event &&
                posted.event->type() == QEvent::MetaCall) {
                const auto* const call = static_cast<QAbstractMetaCallEvent*>(posted.event);
                const QObject* const sender = call->sender();
                if (sender && !isBlockingCall(call))
                    waiting.senders.push_back(sender);
                const std::vector<SharedArgument> shared = sharedArguments(posted.event);
                waiting.shared.insert(waiting.shared.end(), shared.begin(), shared.end());
            }
        }
    }
    __tsan_ignore_thread_end();
    AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
    return waiting;
}

// Called before QObject's destructor discards what waits for the object.
void awaitSendersWaitingFor(QObject* object) {
    const WaitingCalls waiting = callsWaitingFor(object);
    for (const QObject* const sender : waiting.senders)
        awaitEmissions(sender);
    dropReferences(waiting.shared);
}

// A functor handed to Qt (an invocation, a single shot) may run in one thread and
// be destroyed in another, where Qt's reference count on it drops to zero. That
// count lives in Qt, so the wrapper tells the sanitizer what it orders: each run
// of the functor happens before its destruction.
class OrderedSlot : public QtPrivate::QSlotObjectBase {
public:
    explicit OrderedSlot(QtPrivate::QSlotObjectBase* inner)
        : QSlotObjectBase(&impl)
        , m_inner(inner) {}

private:
    static void impl(int which, QSlotObjectBase* self, QObject* receiver, void** args,
                     bool* result) {
        auto* const slot = static_cast<OrderedSlot*>(self);
        switch (which) {
        case Call:
            slot->m_inner->call(receiver, args);
            tsanRelease(slot);
            break;
        case Compare:
            *result = slot->m_inner->compare(args);
            break;
        case Destroy:
            tsanAcquire(slot);
            slot->m_inner->destroyIfLastRef();
            delete slot;
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase* const m_inner;
};

QtPrivate::QSlotObjectBase* ordered(QtPrivate::QSlotObjectBase* slot) {
    return slot ? new OrderedSlot(slot) : nullptr;
}

// A call queued by invokeMethod has its event and its copies of the arguments made
// inside Qt, after the caller's first annotation, and the receiving thread may
// deliver it before the second. Those writes are Qt's own, ordered by its posting;
// memory that Qt allocates for them while the sanitizer ignores this thread has no
// history, so the receiving thread's reads of it are not taken for races. Nothing
// of ours runs inside a queued call. A blocking call returns after the other thread
// ran it.
template <typename Call>
bool invokeOrdered(QObject* object, Qt::ConnectionType type, Call&& call) {
    const bool queued =
        type == Qt::QueuedConnection ||
        (type == Qt::AutoConnection && object && object->thread() != QThread::currentThread());
    tsanRelease(object);
    if (queued)
        __tsan_ignore_thread_begin();
    const bool invoked = [&] {
        if (type != Qt::BlockingQueuedConnection)
            return call();
        const Parked parked;
        return call();
    }();
    if (queued)
        __tsan_ignore_thread_end();
    tsanRelease(object);
    if (type == Qt::BlockingQueuedConnection)
        tsanAcquire(object);
    return invoked;
}

// The event being handed on to Qt's delivery by deliver() below; any other event
// that reaches the callback is wrapped.
thread_local QEvent* t_passing = nullptr;

bool deliver(void** data) {
    auto* receiver = static_cast<QObject*>(data[0]);
    auto* event = static_cast<QEvent*>(data[1]);
    auto* result = static_cast<bool*>(data[2]);
    if (event == t_passing) {
        t_passing = nullptr;
        return false; // Qt delivers it now
    }
    QThread* const thread = receiver->thread();
    tsanAcquire(receiver);
    tsanAcquire(thread);
    // The event was filled in by Qt after the poster's last annotation. Its
    // arguments were copied by an emission of its sender, unless the call blocks
    // its caller, who keeps them.
    __tsan_ignore_thread_begin();
    const QObject* sender = nullptr;
    std::vector<SharedArgument> shared;
    if (event->type() == QEvent::MetaCall) {
        const auto* const call = static_cast<QAbstractMetaCallEvent*>(event);
        if (!isBlockingCall(call))
            sender = call->sender();
        shared = sharedArguments(event);
    }
    __tsan_ignore_thread_end();
    awaitEmissions(sender);
    QEvent* const outer = t_passing;
    t_passing = event;
    using Notify = bool (*)(QObject*, QEvent*);
    static const auto notify =
        next<Notify>("_ZN16QCoreApplication15notifyInternal2EP7QObjectP6QEvent");
    *result = notify(receiver, event);
    t_passing = outer;
    dropReferences(shared);
    // A blocking queued invocation, and whoever waits for this thread, waits for this.
    tsanRelease(receiver);
    tsanRelease(thread);
    return true;
}

// Signal emissions, also those that Qt makes inside its own library (a thread's
// started and finished, a timer's timeout), which do not pass through the dynamic
// linker: what a sender did before and during an emission happens before what
// follows from it. A thread's finished signal is its last emission, so waiting for
// the thread takes all it did.
void emissionBegins(QObject* sender, int, void**) {
    Emissions::instance().begin(sender);
    tsanRelease(sender);
}

void emissionEnds(QObject* sender, int) {
    tsanRelease(sender);
    Emissions::instance().end(sender);
}

QSignalSpyCallbackSet g_emissionCallbacks{&emissionBegins, nullptr, &emissionEnds, nullptr};

__attribute__((constructor)) void registerHooks() {
    QInternal::registerCallback(QInternal::EventNotifyCallback, &deliver);
    qt_register_signal_spy_callbacks(&g_emissionCallbacks);
}
} // namespace

// Locks.

void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT {
    using Fn = void (*)(QBasicMutex*);
    QT_NEXT(Fn, "_ZN11QBasicMutex12lockInternalEv");
    {
        const Parked parked;
        real(this);
    }
    tsanAcquire(this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT {
    using Fn = bool (*)(QBasicMutex*, int);
    QT_NEXT(Fn, "_ZN11QBasicMutex12lockInternalEi");
    const bool locked = [&] {
        const Parked parked;
        return real(this, timeout);
    }();
    if (locked)
        tsanAcquire(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept {
    using Fn = void (*)(QBasicMutex*);
    QT_NEXT(Fn, "_ZN11QBasicMutex14unlockInternalEv");
    tsanRelease(this);
    real(this);
}

void QReadWriteLock::lockForRead() {
    using Fn = void (*)(QReadWriteLock*);
    QT_NEXT(Fn, "_ZN14QReadWriteLock11lockForReadEv");
    {
        const Parked parked;
        real(this);
    }
    tsanAcquire(this);
}

void QReadWriteLock::lockForWrite() {
    using Fn = void (*)(QReadWriteLock*);
    QT_NEXT(Fn, "_ZN14QReadWriteLock12lockForWriteEv");
    {
        const Parked parked;
        real(this);
    }
    tsanAcquire(this);
}

bool QReadWriteLock::tryLockForRead() {
    using Fn = bool (*)(QReadWriteLock*);
    QT_NEXT(Fn, "_ZN14QReadWriteLock14tryLockForReadEv");
    const bool locked = real(this);
    if (locked)
        tsanAcquire(this);
    return locked;
}

bool QReadWriteLock::tryLockForRead(int timeout) {
    using Fn = bool (*)(QReadWriteLock*, int);
    QT_NEXT(Fn, "_ZN14QReadWriteLock14tryLockForReadEi");
    const bool locked = [&] {
        const Parked parked;
        return real(this, timeout);
    }();
    if (locked)
        tsanAcquire(this);
    return locked;
}

bool QReadWriteLock::tryLockForWrite() {
    using Fn = bool (*)(QReadWriteLock*);
    QT_NEXT(Fn, "_ZN14QReadWriteLock15tryLockForWriteEv");
    const bool locked = real(this);
    if (locked)
        tsanAcquire(this);
    return locked;
}

bool QReadWriteLock::tryLockForWrite(int timeout) {
    using Fn = bool (*)(QReadWriteLock*, int);
    QT_NEXT(Fn, "_ZN14QReadWriteLock15tryLockForWriteEi");
    const bool locked = [&] {
        const Parked parked;
        return real(this, timeout);
    }();
    if (locked)
        tsanAcquire(this);
    return locked;
}

void QReadWriteLock::unlock() {
    using Fn = void (*)(QReadWriteLock*);
    QT_NEXT(Fn, "_ZN14QReadWriteLock6unlockEv");
    tsanRelease(this);
    real(this);
}

// Semaphores: a release happens before the acquire that takes it.

void QSemaphore::acquire(int n) {
    using Fn = void (*)(QSemaphore*, int);
    QT_NEXT(Fn, "_ZN10QSemaphore7acquireEi");
    {
        const Parked parked;
        real(this, n);
    }
    tsanAcquire(this);
}

bool QSemaphore::tryAcquire(int n) {
    using Fn = bool (*)(QSemaphore*, int);
    QT_NEXT(Fn, "_ZN10QSemaphore10tryAcquireEi");
    const bool taken = real(this, n);
    if (taken)
        tsanAcquire(this);
    return taken;
}

bool QSemaphore::tryAcquire(int n, int timeout) {
    using Fn = bool (*)(QSemaphore*, int, int);
    QT_NEXT(Fn, "_ZN10QSemaphore10tryAcquireEii");
    const bool taken = [&] {
        const Parked parked;
        return real(this, n, timeout);
    }();
    if (taken)
        tsanAcquire(this);
    return taken;
}

void QSemaphore::release(int n) {
    using Fn = void (*)(QSemaphore*, int);
    QT_NEXT(Fn, "_ZN10QSemaphore7releaseEi");
    tsanRelease(this);
    real(this, n);
}

// Waiting on a condition gives the lock up and takes it again inside Qt.

bool QWaitCondition::wait(QMutex* mutex, QDeadlineTimer deadline) {
    using Fn = bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer);
    QT_NEXT(Fn, "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    tsanRelease(mutex);
    const bool woken = [&] {
        const Parked parked;
        return real(this, mutex, deadline);
    }();
    tsanAcquire(mutex);
    return woken;
}

bool QWaitCondition::wait(QMutex* mutex, unsigned long time) {
    using Fn = bool (*)(QWaitCondition*, QMutex*, unsigned long);
    QT_NEXT(Fn, "_ZN14QWaitCondition4waitEP6QMutexm");
    tsanRelease(mutex);
    const bool woken = [&] {
        const Parked parked;
        return real(this, mutex, time);
    }();
    tsanAcquire(mutex);
    return woken;
}

// Threads: what was done before asking a thread's event loop to end happens
// before the deliveries that follow in that thread; a finished wait, or a
// thread seen finished, follows everything the thread delivered.

void QThread::exit(int returnCode) {
    using Fn = void (*)(QThread*, int);
    QT_NEXT(Fn, "_ZN7QThread4exitEi");
    tsanRelease(this);
    real(this, returnCode);
    tsanRelease(this);
}

void QThread::quit() {
    using Fn = void (*)(QThread*);
    QT_NEXT(Fn, "_ZN7QThread4quitEv");
    tsanRelease(this);
    real(this);
    tsanRelease(this);
}

bool QThread::isFinished() const {
    using Fn = bool (*)(const QThread*);
    QT_NEXT(Fn, "_ZNK7QThread10isFinishedEv");
    const bool finished = real(this);
    if (finished)
        tsanAcquire(this);
    return finished;
}

bool QThread::isRunning() const {
    using Fn = bool (*)(const QThread*);
    QT_NEXT(Fn, "_ZNK7QThread9isRunningEv");
    const bool running = real(this);
    if (!running)
        tsanAcquire(this);
    return running;
}

bool QThread::wait(QDeadlineTimer deadline) {
    using Fn = bool (*)(QThread*, QDeadlineTimer);
    QT_NEXT(Fn, "_ZN7QThread4waitE14QDeadlineTimer");
    const bool finished = [&] {
        const Parked parked;
        return real(this, deadline);
    }();
    if (finished)
        tsanAcquire(this);
    return finished;
}

// Event loops: a thread in one waits for others, and its deliveries may wait.

int QEventLoop::exec(ProcessEventsFlags flags) {
    using Fn = int (*)(QEventLoop*, ProcessEventsFlags);
    QT_NEXT(Fn, "_ZN10QEventLoop4execE6QFlagsINS_17ProcessEventsFlagEE");
    const Parked parked;
    return real(this, flags);
}

bool QEventLoop::processEvents(ProcessEventsFlags flags) {
    using Fn = bool (*)(QEventLoop*, ProcessEventsFlags);
    QT_NEXT(Fn, "_ZN10QEventLoop13processEventsE6QFlagsINS_17ProcessEventsFlagEE");
    const Parked parked;
    return real(this, flags);
}

void QEventLoop::processEvents(ProcessEventsFlags flags, int maximumTime) {
    using Fn = void (*)(QEventLoop*, ProcessEventsFlags, int);
    QT_NEXT(Fn, "_ZN10QEventLoop13processEventsE6QFlagsINS_17ProcessEventsFlagEEi");
    const Parked parked;
    real(this, flags, maximumTime);
}

void QCoreApplication::processEvents(QEventLoop::ProcessEventsFlags flags) {
    using Fn = void (*)(QEventLoop::ProcessEventsFlags);
    QT_NEXT(Fn, "_ZN16QCoreApplication13processEventsE6QFlagsIN10QEventLoop17ProcessEventsFlagEE");
    const Parked parked;
    real(flags);
}

void QCoreApplication::processEvents(QEventLoop::ProcessEventsFlags flags, int maximumTime) {
    using Fn = void (*)(QEventLoop::ProcessEventsFlags, int);
    QT_NEXT(Fn, "_ZN16QCoreApplication13processEventsE6QFlagsIN10QEventLoop17ProcessEventsFlagEEi");
    const Parked parked;
    real(flags, maximumTime);
}

// Queued calls and posted events.

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot,
                                   Qt::ConnectionType type, void* ret) {
    using Fn = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    QT_NEXT(Fn, "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt"
                "14ConnectionTypeEPv");
    QtPrivate::QSlotObjectBase* const wrapped = ordered(slot);
    return invokeOrdered(object, type, [&] { return real(object, wrapped, type, ret); });
}

bool QMetaObject::invokeMethod(QObject* object, const char* member, Qt::ConnectionType type,
                               QGenericReturnArgument ret, QGenericArgument a0, QGenericArgument a1,
                               QGenericArgument a2, QGenericArgument a3, QGenericArgument a4,
                               QGenericArgument a5, QGenericArgument a6, QGenericArgument a7,
                               QGenericArgument a8, QGenericArgument a9) {
    using Fn = bool (*)(QObject*, const char*, Qt::ConnectionType, QGenericReturnArgument,
                        QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                        QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                        QGenericArgument, QGenericArgument);
    QT_NEXT(Fn, "_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGeneric"
                "ReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_");
    return invokeOrdered(object, type, [&] {
        return real(object, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
    });
}

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority) {
    using Fn = void (*)(QObject*, QEvent*, int);
    QT_NEXT(Fn, "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    tsanRelease(receiver);
    real(receiver, event, priority);
    tsanRelease(receiver);
}

// Disconnecting may destroy a functor that the receiver's thread ran in a queued
// call; Qt's own reference count on it orders the two, and every delivery to the
// receiver is annotated as done before this.
bool QObject::disconnect(const QObject* sender, const char* signal, const QObject* receiver,
                         const char* method) {
    using Fn = bool (*)(const QObject*, const char*, const QObject*, const char*);
    QT_NEXT(Fn, "_ZN7QObject10disconnectEPKS_PKcS1_S3_");
    if (receiver)
        tsanAcquire(receiver);
    return real(sender, signal, receiver, method);
}

void QObject::deleteLater() {
    using Fn = void (*)(QObject*);
    QT_NEXT(Fn, "_ZN7QObject11deleteLaterEv");
    tsanRelease(this);
    real(this);
    tsanRelease(this);
}

void QTimer::singleShotImpl(int msec, Qt::TimerType timerType, const QObject* receiver,
                            QtPrivate::QSlotObjectBase* slot) {
    using Fn = void (*)(int, Qt::TimerType, const QObject*, QtPrivate::QSlotObjectBase*);
    QT_NEXT(Fn,
            "_ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE");
    QtPrivate::QSlotObjectBase* const wrapped = ordered(slot);
    tsanRelease(receiver);
    real(msec, timerType, receiver, wrapped);
    tsanRelease(receiver);
}

// Destroying an object discards the events still waiting for it, arguments and
// all, in this thread: it waits for the emissions of their senders only, and for
// nothing when none waits. Defined under the destructors' symbol names, since a
// destructor defined in C++ here would destroy QObject's members a second time.
extern "C" void qtsyncObjectDestructor(QObject* object) __asm__("_ZN7QObjectD2Ev");
extern "C" void qtsyncObjectCompleteDestructor(QObject* object) __asm__("_ZN7QObjectD1Ev");

void qtsyncObjectDestructor(QObject* object) {
    using Fn = void (*)(QObject*);
    QT_NEXT(Fn, "_ZN7QObjectD2Ev");
    awaitSendersWaitingFor(object);
    real(object);
}

void qtsyncObjectCompleteDestructor(QObject* object) {
    using Fn = void (*)(QObject*);
    QT_NEXT(Fn, "_ZN7QObjectD1Ev");
    awaitSendersWaitingFor(object);
    real(object);
}
