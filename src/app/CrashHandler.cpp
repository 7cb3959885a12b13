/*
 * Writes a crash report when a fatal signal arrives or an exception goes uncaught, then lets the
 * process die in the default way. Install must run first: it copies the settings into static
 * storage and registers OnSignal and OnTerminate. Whichever of them sets g_reported first calls
 * Report, which opens a new file, sends the cause, stack and last log lines through a Writer, and
 * names the file on stderr. The helpers on the signal path keep to static and stack buffers and
 * direct system calls, because the heap may be broken by then.
 */
#include "app/CrashHandler.h"

#define UNW_LOCAL_ONLY
#include <cxxabi.h>
#include <fcntl.h>
#include <libunwind.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>

#include "engine/Log.h"
#include "engine/LogHistory.h"

namespace app {

namespace {

constexpr int Signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT};
// Ends the walk of a runaway recursion or of a damaged stack that loops.
constexpr size_t MaxFrames = 64;

// Everything the signal path reads, prepared by Install.
struct Prepared {
    // An empty directory means that no report file is written.
    char directory[4096] = {};
    char version[64] = {};
    // /proc/self/maps, read at crash time to name each frame's module.
    char maps[64 * 1024] = {};
};
Prepared g_prepared;
// Set by the first crash to report and cleared by Install.
std::atomic<bool> g_reported{false};
std::atomic<bool> g_installed{false};
// The handler runs on this stack, so an overflow of the normal one can still be reported. It must
// hold the locals of the whole report, among them two path buffers of more than 4000 bytes.
alignas(16) char g_altStack[64 * 1024];

// Appends text and numbers into a fixed buffer, flushed to a file descriptor when full.
class Writer {
public:
    // The descriptor stays the caller's to close. A negative one is accepted: the text is then
    // dropped, so Report needs no separate path when no file could be opened.
    explicit Writer(int fd) : m_fd(fd) {}
    ~Writer() { Flush(); }
    Writer& Text(const char* s) { return Bytes(s, std::strlen(s)); }
    Writer& Bytes(const char* s, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (m_used == sizeof m_buffer) {
                Flush();
            }
            m_buffer[m_used++] = s[i];
        }
        return *this;
    }
    // Digits come out lowest first, are padded with zeros up to `width`, and are then written
    // backwards: 7 with width 2 is stored as "7", "0" and printed as "07". A width above 24 would
    // overrun the buffer.
    Writer& Decimal(unsigned long long v, int width = 0) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        for (; n < width; ++n) {
            digits[n] = '0';
        }
        while (n > 0) {
            Bytes(&digits[--n], 1);
        }
        return *this;
    }
    Writer& Hex(unsigned long long v) {
        Text("0x");
        // Sixteen hex digits hold any 64-bit value.
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v & 15];
            v >>= 4;
        } while (v > 0);
        while (n > 0) {
            Bytes(&digits[--n], 1);
        }
        return *this;
    }
    // Continues after a partial write or an interrupted call and gives up on any other error. The
    // buffer is emptied either way, so Bytes has room again.
    void Flush() {
        size_t done = 0;
        while (m_fd >= 0 && done < m_used) {
            ssize_t w = write(m_fd, m_buffer + done, m_used - done);
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w <= 0) {
                break;
            }
            done += static_cast<size_t>(w);
        }
        m_used = 0;
    }

private:
    int m_fd;
    char m_buffer[1024];
    size_t m_used = 0;
};

// Cuts the text to size - 1 bytes so that the terminator fits. `size` must not be 0, which would
// wrap around.
void Copy(char* out, size_t size, const std::string& s) {
    const size_t n = std::min(s.size(), size - 1);
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV (invalid memory access)";
        case SIGBUS:
            return "SIGBUS (bad memory access)";
        case SIGFPE:
            return "SIGFPE (arithmetic error)";
        case SIGABRT:
            return "SIGABRT (aborted)";
    }
    return "a fatal signal";
}

// Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm): gmtime_r is not
// async-signal-safe.
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    // Moves day 0 to 1 March of year 0, so that a leap day is the last day of its year. For
    // 1970-01-01, z becomes 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, which gives day
    // 1, month 1 and year 369 + 1600 + 1 = 1970.
    z += 719468;
    // An era is 400 years, or 146097 days. The shift for negative values makes the division round
    // down instead of towards zero.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February still belong to the year that began the March before, hence the added
    // 1.
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// mkdir -p with mkdir(2) only.
void MakeDirectories(const char* path) {
    char partial[sizeof g_prepared.directory];
    const size_t n = std::strlen(path);
    if (n == 0 || n >= sizeof partial) {
        return;
    }
    // Starts at 1 to pass over a leading slash and includes the terminator, so "/a/b" makes "/a"
    // and then "/a/b".
    for (size_t i = 1; i <= n; ++i) {
        if (path[i] == '/' || path[i] == '\0') {
            std::memcpy(partial, path, i);
            partial[i] = '\0';
            // The result is ignored: the directory usually exists already, and a real failure
            // shows when OpenReport opens the file.
            mkdir(partial, 0700);
        }
    }
}

// Reads /proc/self/maps into the prepared buffer; its length.
size_t ReadMaps() {
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    size_t used = 0;
    // One byte stays free for the terminator. A longer list is cut off, and frames in the missing
    // mappings get no module name.
    while (used + 1 < sizeof g_prepared.maps) {
        ssize_t r = read(fd, g_prepared.maps + used, sizeof g_prepared.maps - 1 - used);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            break;
        }
        used += static_cast<size_t>(r);
    }
    close(fd);
    g_prepared.maps[used] = '\0';
    return used;
}

// Moves `p` past the digits and stops at the first other character, which the terminator of the
// maps buffer guarantees.
unsigned long long ParseHex(const char*& p) {
    unsigned long long v = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            v = v * 16 + static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            v = v * 16 + static_cast<unsigned>(c - 'a' + 10);
        } else {
            return v;
        }
    }
}

// " (module+0xoffset)" for the mapping holding `ip`: the offset in the file, which addr2line
// takes even for a stripped binary with its debug file.
void WriteModule(Writer& w, unsigned long long ip, size_t mapsLength) {
    const char* p = g_prepared.maps;
    const char* end = p + mapsLength;
    while (p < end) {
        const char* line = p;
        // A line begins "start-stop" in hex; the step between the two calls passes the dash.
        const unsigned long long start = ParseHex(p);
        ++p;
        const unsigned long long stop = ParseHex(p);
        // " perms offset dev inode path"
        while (p < end && *p == ' ') {
            ++p;
        }
        while (p < end && *p != ' ') {
            ++p;
        }
        ++p;
        const unsigned long long offset = ParseHex(p);
        const char* nl = static_cast<const char*>(std::memchr(line, '\n', end - line));
        const char* lineEnd = nl ? nl : end;
        // The end address is not part of the mapping.
        if (ip >= start && ip < stop) {
            // Anonymous mappings and names in brackets have no slash, so such a frame gets no
            // module.
            const char* path = static_cast<const char*>(std::memchr(p, '/', lineEnd - p));
            if (path) {
                w.Text(" (").Bytes(path, static_cast<size_t>(lineEnd - path)).Text("+");
                // With a mapping at 0x1000 of file offset 0x2000, an ip of 0x1234 is written as
                // 0x2234.
                w.Hex(ip - start + offset).Text(")");
            }
            return;
        }
        p = lineEnd + 1;
    }
}

void WriteStack(Writer& w, unw_context_t* context, bool signalFrame) {
    w.Text("\nstack:\n");
    const size_t mapsLength = ReadMaps();
    unw_cursor_t cursor;
    // In a signal's context the ip is the faulting instruction itself, while in other frames it is
    // a return address just after a call. The flag tells libunwind which one it has.
    const int init = signalFrame ? unw_init_local2(&cursor, context, UNW_INIT_SIGNAL_FRAME)
                                 : unw_init_local(&cursor, context);
    if (init != 0) {
        w.Text("  (no stack: libunwind could not start)\n");
        return;
    }
    for (size_t frame = 0; frame < MaxFrames; ++frame) {
        unw_word_t ip = 0;
        unw_get_reg(&cursor, UNW_REG_IP, &ip);
        w.Text("  #").Decimal(frame, 2).Text(" ").Hex(ip);
        char name[256];
        unw_word_t offset = 0;
        // Without a symbol the frame still shows its address and module.
        if (unw_get_proc_name(&cursor, name, sizeof name, &offset) == 0) {
            w.Text(" ").Text(name).Text("+").Hex(offset);
        }
        WriteModule(w, ip, mapsLength);
        w.Text("\n");
        // Zero is the outermost frame and a negative value an error; both end the list.
        if (unw_step(&cursor) <= 0) {
            break;
        }
    }
}

void WriteLog(Writer& w) {
    w.Text("\nlast log lines:\n");
    engine::LogHistory::ForEach([&w](engine::LogLevel level, const char* text, size_t length) {
        w.Text("  [").Text(engine::Log::LevelName(level)).Text("] ").Bytes(text, length);
        w.Text("\n");
    });
}

// Opens DIR/crash-<time>.txt, never over an earlier report of the same second; -1 without a
// directory. `path` receives the name.
int OpenReport(char* path, size_t size) {
    if (g_prepared.directory[0] == '\0') {
        return -1;
    }
    MakeDirectories(g_prepared.directory);
    char name[CrashHandler::FileNameBytes];
    CrashHandler::FileName(time(nullptr), name);
    const size_t dir = std::strlen(g_prepared.directory);
    const size_t base = std::strlen(name) - 4;  // without ".txt"
    // The first try has no number and later ones add "-2" to "-99" before the suffix.
    for (int attempt = 1; attempt < 100; ++attempt) {
        // The 12 covers the slash, up to three characters of number, the suffix and the
        // terminator, 9 bytes in all.
        if (dir + base + 12 >= size) {
            return -1;
        }
        char* p = path;
        std::memcpy(p, g_prepared.directory, dir);
        p += dir;
        *p++ = '/';
        std::memcpy(p, name, base);
        p += base;
        if (attempt > 1) {
            *p++ = '-';
            if (attempt >= 10) {
                *p++ = static_cast<char>('0' + attempt / 10);
            }
            *p++ = static_cast<char>('0' + attempt % 10);
        }
        std::memcpy(p, ".txt", 5);
        // O_EXCL makes an existing name fail with EEXIST, which moves on to the next number. Any
        // other error ends the search.
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// The whole report; `cause` is one line.
void Report(const char* cause, const char* detail, unw_context_t* context, bool signalFrame) {
    char path[sizeof g_prepared.directory + 64];
    const int fd = OpenReport(path, sizeof path);
    {
        // The block ends the writer's life, and so flushes it, before the descriptor is closed
        // below.
        Writer w(fd);
        w.Text("toyfront ").Text(g_prepared.version).Text(" crashed: ").Text(cause);
        if (detail) {
            w.Text(detail);
        }
        char stamp[CrashHandler::FileNameBytes];
        CrashHandler::FileName(time(nullptr), stamp);
        // "crash-YYYYMMDD-HHMMSS.txt" without its prefix and suffix.
        w.Text("\ntime ").Bytes(stamp + 6, std::strlen(stamp) - 10).Text(" UTC, pid ");
        w.Decimal(static_cast<unsigned long long>(getpid())).Text("\n");
        WriteStack(w, context, signalFrame);
        WriteLog(w);
    }
    Writer err(STDERR_FILENO);
    err.Text("toyfront: crashed: ").Text(cause);
    if (fd >= 0) {
        close(fd);
        err.Text("; report written to ").Text(path).Text("\n");
    } else {
        err.Text("; no report written (no state directory)\n");
    }
}

void OnSignal(int sig, siginfo_t* info, void* ucontext) {
    // One report: an abort after an uncaught exception's report, or a second fault inside
    // this handler, goes straight to the default action.
    if (!g_reported.exchange(true)) {
        char detail[48] = {};
        // An abort has no faulting address to show.
        if (sig != SIGABRT && info) {
            // " at 0x..." without snprintf.
            const unsigned long long a = reinterpret_cast<unsigned long long>(info->si_addr);
            std::memcpy(detail, " at 0x", 6);
            int n = 0;
            char digits[16];
            unsigned long long v = a;
            do {
                digits[n++] = "0123456789abcdef"[v & 15];
                v >>= 4;
            } while (v > 0);
            // At most 6 + 16 characters go into the 48 zeroed bytes, so the text stays terminated.
            for (int i = 0; i < n; ++i) {
                detail[6 + i] = digits[n - 1 - i];
            }
        }
        // `ucontext` holds the registers at the fault, so the walk starts there and not in this
        // handler.
        Report(SignalName(sig), detail[0] ? detail : nullptr, static_cast<unw_context_t*>(ucontext),
               true);
    }
    // The signal is blocked while its handler runs, so the raised one takes effect on return and
    // the process ends with the signal's own status.
    signal(sig, SIG_DFL);
    raise(sig);
}

void OnTerminate() {
    if (!g_reported.exchange(true)) {
        // Not a signal handler: the exception's message may be read the usual way.
        std::string cause = "uncaught exception";
        // Null when terminate was called without an exception in flight; the cause then keeps its
        // general wording.
        if (std::exception_ptr e = std::current_exception()) {
            // Names the type even of a thrown value that is not a std::exception, such as an int.
            const std::type_info* type = abi::__cxa_current_exception_type();
            if (type) {
                int status = 0;
                char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
                cause += std::string(" ") + (status == 0 && demangled ? demangled : type->name());
                // The demangled name comes from malloc; after a failure the pointer is null, which
                // free accepts.
                std::free(demangled);
            }
            try {
                // Thrown again only to reach what(); other types are described by their name
                // alone.
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                cause += std::string(": ") + ex.what();
            } catch (...) {
            }
        }
        unw_context_t context;
        unw_getcontext(&context);
        Report(cause.c_str(), nullptr, &context, false);
    }
    // Keeps the abort below from entering OnSignal.
    signal(SIGABRT, SIG_DFL);
    std::abort();
}

}  // namespace

// Builds the name in UTC with arithmetic alone, since the signal path calls it. `out` must have
// room for FileNameBytes.
void CrashHandler::FileName(std::time_t when, char* out) {
    const long long t = static_cast<long long>(when);
    long long days = t / 86400;
    long long rest = t % 86400;
    // Division rounds towards zero, so a time before 1970 needs a correction: -1 gives day 0 and
    // rest -1, which become day -1 and 86399, or 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(days, y, m, d);
    char* p = out;
    auto put = [&p](unsigned long long v, int width) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0 || n < width);
        while (n > 0) {
            *p++ = digits[--n];
        }
    };
    std::memcpy(p, "crash-", 6);
    p += 6;
    put(static_cast<unsigned long long>(y < 0 ? 0 : y), 4);
    put(m, 2);
    put(d, 2);
    *p++ = '-';
    put(static_cast<unsigned long long>(rest / 3600), 2);
    put(static_cast<unsigned long long>(rest / 60 % 60), 2);
    put(static_cast<unsigned long long>(rest % 60), 2);
    // Five bytes, to include the terminator.
    std::memcpy(p, ".txt", 5);
}

std::string CrashHandler::DefaultDirectory() {
    // Relative values are invalid and ignored, as for the save's data directory.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
        return std::string(state) + "/toyfront";
    }
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        return std::string(home) + "/.local/state/toyfront";
    }
    // With neither variable usable, the empty result leaves the report on stderr only.
    return "";
}

// May be called again: the new settings replace the old ones and one more report is allowed, while
// the handlers are registered only once.
void CrashHandler::Install(const Settings& settings) {
    Copy(g_prepared.directory, sizeof g_prepared.directory, settings.directory);
    Copy(g_prepared.version, sizeof g_prepared.version, settings.version);
    g_reported = false;
    if (g_installed.exchange(true)) {
        return;
    }
    // libunwind finds its tables lazily: a first walk now, so that the crash path does not
    // set them up on a broken heap.
    unw_context_t context;
    unw_getcontext(&context);
    unw_cursor_t cursor;
    if (unw_init_local(&cursor, &context) == 0) {
        unw_step(&cursor);
    }
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    // An alternate stack belongs to the calling thread alone.
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    // SA_SIGINFO selects the handler form with the fault address and registers; SA_ONSTACK moves
    // it to the stack set above.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : Signals) {
        sigaction(sig, &action, nullptr);
    }
    std::set_terminate(OnTerminate);
}

}  // namespace app
