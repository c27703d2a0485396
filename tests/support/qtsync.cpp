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
//   its delivery, and a blocking queued invocation returns after the call ran.
//
// Calls from our code into Qt go through the dynamic linker, so definitions here
// come first; each passes on to Qt's own function. Deliveries are seen through
// Qt's event-notification callback.
#include <atomic>
#include <dlfcn.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMetaObject>
#include <QMutex>
#include <QReadWriteLock>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>
#include <QtCore/private/qobject_p.h>

extern "C" {
void __tsan_acquire(void* address);
void __tsan_release(void* address);
void __tsan_ignore_thread_begin();
void __tsan_ignore_thread_end();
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

// Queued signals under way, by sender: Qt copies a signal's arguments into the
// event after the sender's first annotation and may deliver it before the
// second. A delivery waits (boundedly: a blocking connection waits for the
// delivery itself) until its sender's activations are done.
std::atomic<int> g_activations[1024];
// Every activation, for events that are never delivered: a receiver destroyed
// with events still waiting destroys their arguments without a delivery.
std::atomic<int> g_allActivations{0};
char g_anyActivation;

std::atomic<int>& activations(const void* sender) {
    const auto key = reinterpret_cast<quintptr>(sender);
    return g_activations[(key >> 4) % (sizeof(g_activations) / sizeof(g_activations[0]))];
}

void awaitAllActivations() {
    for (int round = 0; g_allActivations.load() > 0 && round < 100000; ++round)
        QThread::yieldCurrentThread();
    tsanAcquire(&g_anyActivation);
}

void awaitActivations(const void* sender) {
    if (!sender)
        return;
    const auto& counter = activations(sender);
    for (int round = 0; counter.load() > 0 && round < 100000; ++round)
        QThread::yieldCurrentThread();
    tsanAcquire(sender);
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
    const bool invoked = call();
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
    // The event was filled in by Qt after the poster's last annotation.
    __tsan_ignore_thread_begin();
    const QObject* const sender = event->type() == QEvent::MetaCall
                                      ? static_cast<QAbstractMetaCallEvent*>(event)->sender()
                                      : nullptr;
    __tsan_ignore_thread_end();
    awaitActivations(sender);
    QEvent* const outer = t_passing;
    t_passing = event;
    using Notify = bool (*)(QObject*, QEvent*);
    static const auto notify =
        next<Notify>("_ZN16QCoreApplication15notifyInternal2EP7QObjectP6QEvent");
    *result = notify(receiver, event);
    t_passing = outer;
    // Qt destroys the event's copies of the arguments after this.
    awaitActivations(sender);
    // A blocking queued invocation, and whoever waits for this thread, waits for this.
    tsanRelease(receiver);
    tsanRelease(thread);
    return true;
}

__attribute__((constructor)) void registerDeliveryHook() {
    QInternal::registerCallback(QInternal::EventNotifyCallback, &deliver);
}
} // namespace

// Locks.

void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT {
    using Fn = void (*)(QBasicMutex*);
    QT_NEXT(Fn, "_ZN11QBasicMutex12lockInternalEv");
    real(this);
    tsanAcquire(this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT {
    using Fn = bool (*)(QBasicMutex*, int);
    QT_NEXT(Fn, "_ZN11QBasicMutex12lockInternalEi");
    const bool locked = real(this, timeout);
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
    real(this);
    tsanAcquire(this);
}

void QReadWriteLock::lockForWrite() {
    using Fn = void (*)(QReadWriteLock*);
    QT_NEXT(Fn, "_ZN14QReadWriteLock12lockForWriteEv");
    real(this);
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
    const bool locked = real(this, timeout);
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
    const bool locked = real(this, timeout);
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
    real(this, n);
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
    const bool taken = real(this, n, timeout);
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
    const bool woken = real(this, mutex, deadline);
    tsanAcquire(mutex);
    return woken;
}

bool QWaitCondition::wait(QMutex* mutex, unsigned long time) {
    using Fn = bool (*)(QWaitCondition*, QMutex*, unsigned long);
    QT_NEXT(Fn, "_ZN14QWaitCondition4waitEP6QMutexm");
    tsanRelease(mutex);
    const bool woken = real(this, mutex, time);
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
    const bool finished = real(this, deadline);
    if (finished)
        tsanAcquire(this);
    return finished;
}

// Queued calls and posted events.

void QMetaObject::activate(QObject* sender, const QMetaObject* meta, int index, void** argv) {
    using Fn = void (*)(QObject*, const QMetaObject*, int, void**);
    QT_NEXT(Fn, "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    ++activations(sender);
    ++g_allActivations;
    tsanRelease(sender);
    real(sender, meta, index, argv);
    tsanRelease(sender);
    tsanRelease(&g_anyActivation);
    --g_allActivations;
    --activations(sender);
}

void QMetaObject::activate(QObject* sender, int signalOffset, int index, void** argv) {
    using Fn = void (*)(QObject*, int, int, void**);
    QT_NEXT(Fn, "_ZN11QMetaObject8activateEP7QObjectiiPPv");
    ++activations(sender);
    ++g_allActivations;
    tsanRelease(sender);
    real(sender, signalOffset, index, argv);
    tsanRelease(sender);
    tsanRelease(&g_anyActivation);
    --g_allActivations;
    --activations(sender);
}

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
// all, in this thread. Defined under the destructors' symbol names, since a
// destructor defined in C++ here would destroy QObject's members a second time.
extern "C" void qtsyncObjectDestructor(QObject* object) __asm__("_ZN7QObjectD2Ev");
extern "C" void qtsyncObjectCompleteDestructor(QObject* object) __asm__("_ZN7QObjectD1Ev");

void qtsyncObjectDestructor(QObject* object) {
    using Fn = void (*)(QObject*);
    QT_NEXT(Fn, "_ZN7QObjectD2Ev");
    awaitAllActivations();
    real(object);
}

void qtsyncObjectCompleteDestructor(QObject* object) {
    using Fn = void (*)(QObject*);
    QT_NEXT(Fn, "_ZN7QObjectD1Ev");
    awaitAllActivations();
    real(object);
}
