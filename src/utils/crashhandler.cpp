#include "crashhandler.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/time.h>
#include <ucontext.h>
#include <unistd.h>

#include "logging/mlog.h"

#if defined(__GLIBCXX__)
// The C++ runtime's demangler that reports through a callback instead of
// allocating (GNU libstdc++, linked from its static support library).
extern "C" int __gcclibcxx_demangle_callback(const char* mangled,
                                             void (*callback)(const char*, size_t, void*),
                                             void* opaque);
#endif

CrashHandler* CrashHandler::m_instance = nullptr;

namespace {
constexpr int sc_maxFrames = 64;
// Frames of the handler itself and of the kernel's signal trampoline; skipped
// when the faulting address cannot be found in the stack.
constexpr int sc_handlerFrames = 3;
// Longer names are listed raw: the demangler's work space on the stack grows
// with the name's length.
constexpr size_t sc_maxNameLength = 512;

const int sc_crashSignals[] = {SIGSEGV, SIGABRT, SIGILL, SIGFPE};
const int sc_terminationSignals[] = {SIGTERM, SIGINT};

long g_utcOffsetSeconds = 0;
void* g_faultAddress = nullptr;
char g_alternateStack[256 * 1024];

// Appends text to a fixed buffer without allocating; what does not fit is cut.
struct LineBuffer {
    char data[2048];
    size_t size = 0;

    void append(const char* text) {
        while (*text && size + 1 < sizeof(data))
            data[size++] = *text++;
    }
    void append(const char* text, size_t length) {
        for (size_t i = 0; i < length && size + 1 < sizeof(data); ++i)
            data[size++] = text[i];
    }
    // Left-aligned in a field of at least width characters, as printf's "%-*s".
    void appendPadded(const char* text, size_t length, size_t width) {
        append(text, length);
        for (; length < width && size + 1 < sizeof(data); ++length)
            data[size++] = ' ';
    }
    void appendHex(uintptr_t value) {
        char digits[2 * sizeof(value)];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % 16];
            value /= 16;
        } while (value > 0);
        while (n > 0 && size + 1 < sizeof(data))
            data[size++] = digits[--n];
    }
    const char* c_str() {
        data[size] = '\0';
        return data;
    }
    void appendNumber(long value, int width) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0 && n < 20);
        while (n < width && n < 20)
            digits[n++] = '0';
        while (n > 0 && size + 1 < sizeof(data))
            data[size++] = digits[--n];
    }
};

// Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
void civilFromDays(long days, long& year, long& month, long& day) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// Writes one log line in the application's pattern, with write(2) only.
void writeLogLine(const char* type, const char* text, int line) {
    timeval now{};
    gettimeofday(&now, nullptr);
    const long local = long(now.tv_sec) + g_utcOffsetSeconds;
    long year = 0, month = 0, day = 0;
    civilFromDays(local / 86400 - (local % 86400 < 0 ? 1 : 0), year, month, day);
    const long secondOfDay = ((local % 86400) + 86400) % 86400;

    LineBuffer buffer;
    buffer.append("[");
    buffer.append(type);
    buffer.append("][");
    buffer.appendNumber(year, 4);
    buffer.append("-");
    buffer.appendNumber(month, 2);
    buffer.append("-");
    buffer.appendNumber(day, 2);
    buffer.append(" ");
    buffer.appendNumber(secondOfDay / 3600, 2);
    buffer.append(":");
    buffer.appendNumber(secondOfDay / 60 % 60, 2);
    buffer.append(":");
    buffer.appendNumber(secondOfDay % 60, 2);
    buffer.append(".");
    buffer.appendNumber(long(now.tv_usec / 1000), 3);
    buffer.append("][default][" __FILE__ ":");
    buffer.appendNumber(line, 1);
    buffer.append("] ");
    buffer.append(text);
    buffer.append("\n");

    const int fd = MLog::instance()->fileDescriptor();
    if (fd >= 0)
        (void)!::write(fd, buffer.data, buffer.size);
    (void)!::write(STDERR_FILENO, buffer.data, buffer.size);
}

#define CRASH_LOG(text) writeLogLine("critical", (text), __LINE__)

void* faultingAddress(void* context) {
    if (!context)
        return nullptr;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<void*>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return nullptr;
#endif
}

void onCrashSignal(int signalNumber, siginfo_t*, void* context) {
    g_faultAddress = faultingAddress(context);
    CrashHandler::crashHandler(signalNumber);
}

void onTerminationSignal(int signalNumber) {
    LineBuffer text;
    text.append("Termination requested by signal ");
    text.appendNumber(signalNumber, 1);
    writeLogLine("info", text.c_str(), __LINE__);
    // The handler was installed with SA_RESETHAND: raising again takes the
    // default action and ends the process.
    ::raise(signalNumber);
}

// The frame text glibc's backtrace_symbols() gives, "image(symbol+0xoff) [0xaddr]",
// built with dladdr() into a fixed buffer: backtrace_symbols() itself allocates,
// which hangs when the signal interrupted the allocator (heap corruption).
void describeFrame(void* address, LineBuffer& text) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) {
        text.append("[0x");
        text.appendHex(reinterpret_cast<uintptr_t>(address));
        text.append("]");
        return;
    }
    const auto at = reinterpret_cast<uintptr_t>(address);
    const auto base = reinterpret_cast<uintptr_t>(info.dli_sname ? info.dli_saddr : info.dli_fbase);
    text.append(info.dli_fname);
    text.append("(");
    if (info.dli_sname)
        text.append(info.dli_sname);
    text.append(at >= base ? "+0x" : "-0x");
    text.appendHex(at >= base ? at - base : base - at);
    text.append(") [0x");
    text.appendHex(at);
    text.append("]");
}

// Splits a frame text "image(symbol+0xoff) [0xaddr]": the image part, the
// symbol name (copied into name) and the offset text from the "+" on.
bool parseFrame(const char* frame, size_t& imageLength, char* name, size_t nameSize,
                const char*& offset, size_t& offsetLength) {
    const char* open = std::strchr(frame, '(');
    const char* plus = open ? std::strchr(open, '+') : nullptr;
    const char* close = plus ? std::strchr(plus, ')') : nullptr;
    if (!open || !plus || !close || plus == open + 1 || size_t(plus - open - 1) >= nameSize)
        return false;
    imageLength = size_t(open - frame);
    std::memcpy(name, open + 1, size_t(plus - open - 1));
    name[plus - open - 1] = '\0';
    offset = plus;
    offsetLength = size_t(close - plus);
    return true;
}

// Demangles into a fixed buffer through the C++ runtime's callback demangler,
// which works on the stack only (__cxa_demangle allocates). Where the runtime
// lacks it, names stay raw.
bool demangle(const char* name, LineBuffer& out) {
#if defined(__GLIBCXX__)
    const auto append = [](const char* text, size_t length, void* buffer) {
        static_cast<LineBuffer*>(buffer)->append(text, length);
    };
    return __gcclibcxx_demangle_callback(name, append, &out) == 0;
#else
    (void)name;
    (void)out;
    return false;
#endif
}

void writeBacktrace() {
    void* frames[sc_maxFrames];
    const int count = backtrace(frames, sc_maxFrames);
    if (count <= 0) {
        CRASH_LOG("Unable to retrieve adress stack.");
        return;
    }
    // Start at the frame that faulted, so the report shows the crash site first.
    int first = sc_handlerFrames;
    for (int i = 0; i < count && g_faultAddress; ++i) {
        if (frames[i] == g_faultAddress) {
            first = i;
            break;
        }
    }
    char name[sc_maxNameLength];
    for (int i = first; i < count; ++i) {
        LineBuffer frame;
        describeFrame(frames[i], frame);
        const char* text = frame.c_str();
        size_t imageLength = 0;
        const char* offset = nullptr;
        size_t offsetLength = 0;
        LineBuffer line;
        if (parseFrame(text, imageLength, name, sizeof(name), offset, offsetLength)) {
            LineBuffer demangled;
            const bool readable = demangle(name, demangled);
            line.appendPadded(text, imageLength, 30);
            line.append(" ");
            if (readable) {
                line.appendPadded(demangled.c_str(), demangled.size, 40);
            } else {
                line.appendPadded(name, std::strlen(name), 38);
                line.append("()");
            }
            line.append(" ");
            line.append(offset, offsetLength);
        } else {
            line.appendPadded(text, frame.size, 40);
            line.append(" (Unable to parse)");
        }
        CRASH_LOG(line.c_str());
    }
}
} // namespace

CrashHandler* CrashHandler::instance(QObject* parent) {
    if (!m_instance) {
        m_instance = new CrashHandler(parent);
        installSignalHandlers();
    }
    return m_instance;
}

CrashHandler::CrashHandler(QObject* parent)
    : QObject(parent) {}

CrashHandler::~CrashHandler() {
    // The signal handlers stay installed; they must not use this object any more.
    if (m_instance == this)
        m_instance = nullptr;
}

void CrashHandler::installSignalHandlers() {
    // Load the unwinder now: its first use may allocate, which a signal handler must not.
    void* warmUp[2];
    backtrace(warmUp, 2);

    tm localTime{};
    const time_t now = time(nullptr);
    localtime_r(&now, &localTime);
    g_utcOffsetSeconds = localTime.tm_gmtoff;

    // A separate stack lets the report be written after a stack overflow too.
    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof(g_alternateStack);
    sigaltstack(&stack, nullptr);

    struct sigaction crash {};
    crash.sa_sigaction = &onCrashSignal;
    crash.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&crash.sa_mask);
    for (const int sig : sc_crashSignals)
        sigaction(sig, &crash, nullptr);

    struct sigaction termination {};
    termination.sa_handler = &onTerminationSignal;
    termination.sa_flags = SA_RESETHAND;
    sigemptyset(&termination.sa_mask);
    for (const int sig : sc_terminationSignals)
        sigaction(sig, &termination, nullptr);
}

void CrashHandler::crashHandler(int signalNumber) {
    CRASH_LOG("Crash detected");
    if (m_instance)
        emit m_instance->crashDetected();
    CRASH_LOG(".Backtrace begin");
    writeBacktrace();
    CRASH_LOG(".Backtrace end");
    // The default action takes over and ends the process, also when the signal
    // was sent from outside rather than raised by a faulting instruction.
    signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

void CrashHandler::dumpBacktrace() {
    writeBacktrace();
}
