#include "crashhandler.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <execinfo.h>
#include <sys/time.h>
#include <ucontext.h>
#include <unistd.h>

#include "logging/mlog.h"

CrashHandler* CrashHandler::m_instance = nullptr;

namespace {
constexpr int sc_maxFrames = 64;
// Frames of the handler itself and of the kernel's signal trampoline; skipped
// when the faulting address cannot be found in the stack.
constexpr int sc_handlerFrames = 3;
constexpr size_t sc_demangleBufferSize = 1024;

const int sc_crashSignals[] = {SIGSEGV, SIGABRT, SIGILL, SIGFPE};
const int sc_terminationSignals[] = {SIGTERM, SIGINT};

long g_utcOffsetSeconds = 0;
void* g_faultAddress = nullptr;
char g_alternateStack[64 * 1024];

// Appends text to a fixed buffer without allocating.
struct LineBuffer {
    char data[1024];
    size_t size = 0;

    void append(const char* text) {
        while (*text && size + 1 < sizeof(data))
            data[size++] = *text++;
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

// Splits a glibc frame text "image(symbol+0xoff) [0xaddr]": the image part,
// the symbol name (copied into name) and the offset text from the "+" on.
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
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols) {
        CRASH_LOG("Unable to retrieve adress stack.");
        return;
    }
    size_t bufferSize = sc_demangleBufferSize;
    char* demangled = static_cast<char*>(std::malloc(bufferSize));
    char name[512];
    char line[2048];
    for (int i = first; i < count; ++i) {
        size_t imageLength = 0;
        const char* offset = nullptr;
        size_t offsetLength = 0;
        if (parseFrame(symbols[i], imageLength, name, sizeof(name), offset, offsetLength)) {
            int status = -1;
            char* result = abi::__cxa_demangle(name, demangled, &bufferSize, &status);
            if (status == 0 && result) {
                demangled = result;
                std::snprintf(line, sizeof(line), "%-30.*s %-40s %.*s", int(imageLength),
                              symbols[i], demangled, int(offsetLength), offset);
            } else {
                std::snprintf(line, sizeof(line), "%-30.*s %-38s() %.*s", int(imageLength),
                              symbols[i], name, int(offsetLength), offset);
            }
        } else {
            std::snprintf(line, sizeof(line), "%-40s (Unable to parse)", symbols[i]);
        }
        CRASH_LOG(line);
    }
    std::free(demangled);
    std::free(symbols);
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
