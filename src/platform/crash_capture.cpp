#include "platform/crash_capture.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/base/reading_now.h"
#include "domain/base/signal_stack.h"

namespace tarnix {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int deepestFrames = 64;

// Set once before any handler can run; the handler reads only these.
char crashFolder[4096];

// Async-signal-safe writers: no allocation, no locks, no stdio.
void writeText(int fd, const char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0) return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

// The number's digits, written at the end of the buffer.
const char* digitsOf(unsigned long long value, unsigned base, char (&digits)[32]) {
    int at = 31;
    digits[at] = '\0';
    do {
        digits[--at] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0 && at > 0);
    return digits + at;
}

void writeNumber(int fd, unsigned long long value, unsigned base) {
    char digits[32];
    writeText(fd, digitsOf(value, base, digits));
}

int createReportFile(const char* prefix, unsigned long long pid, unsigned long long seconds) {
    char path[4200];
    path[0] = '\0';
    std::strncat(path, crashFolder, sizeof path - 1);
    std::strncat(path, "/", sizeof path - std::strlen(path) - 1);
    std::strncat(path, prefix, sizeof path - std::strlen(path) - 1);
    char stamp[64];
    int at = 63;
    stamp[at] = '\0';
    for (unsigned long long value : {pid, seconds}) {
        do {
            stamp[--at] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0 && at > 1);
        stamp[--at] = '-';
    }
    std::strncat(path, stamp + at, sizeof path - std::strlen(path) - 1);
    std::strncat(path, ".json", sizeof path - std::strlen(path) - 1);
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
}

// Appends to a text in a buffer of its own: no allocation.
struct SignalText {
    char text[256];
    std::size_t length = 0;

    void add(const char* piece) {
        while (*piece && length + 1 < sizeof text) text[length++] = *piece++;
        text[length] = '\0';
    }
    void add(unsigned long long value) {
        char digits[32];
        add(digitsOf(value, 10, digits));
    }
};

// What ends a report's first part, where its backtrace begins.
constexpr char backtraceKey[] = ",\"backtrace\":[";

// Writes the text as the inside of a JSON string, a few bytes at a time
// from a buffer on the stack.
void writeEscaped(int fd, const char* text) {
    char chunk[64];
    std::size_t length = 0;
    const auto flush = [&] {
        chunk[length] = '\0';
        writeText(fd, chunk);
        length = 0;
    };
    for (; *text; ++text) {
        if (length + 8 >= sizeof chunk) flush();
        const auto byte = static_cast<unsigned char>(*text);
        if (byte == '"' || byte == '\\') {
            chunk[length++] = '\\';
            chunk[length++] = static_cast<char>(byte);
        } else if (byte < 0x20) {
            for (const char c : {'\\', 'u', '0', '0'}) chunk[length++] = c;
            chunk[length++] = "0123456789abcdef"[byte >> 4];
            chunk[length++] = "0123456789abcdef"[byte & 15];
        } else {
            chunk[length++] = static_cast<char>(byte);
        }
    }
    flush();
}

// {"kind":"crash","signal":11,"pid":4242,"at":1700000000,"backtrace":["0x...",...]}
void onFatalSignal(int signal) {
    const auto pid = static_cast<unsigned long long>(::getpid());
    const auto seconds = static_cast<unsigned long long>(::time(nullptr));
    const int fd = createReportFile("crash", pid, seconds);
    if (fd >= 0) {
        // Which process ended, how and when, in one write before the
        // backtrace, which may fault on a damaged heap: a report cut short
        // there still tells the next launch what it needs.
        SignalText first;
        first.add("{\"kind\":\"crash\",\"signal\":");
        first.add(static_cast<unsigned long long>(signal));
        first.add(",\"pid\":");
        first.add(pid);
        first.add(",\"at\":");
        first.add(seconds);
        writeText(fd, first.text);
        // The file the crashing thread was reading, which the next launch
        // counts the crash against: before the backtrace too.
        if (*readingNow()) {
            writeText(fd, ",\"reader\":\"");
            writeEscaped(fd, readerNow());
            writeText(fd, "\",\"reading\":\"");
            writeEscaped(fd, readingNow());
            writeText(fd, "\"");
        }
        void* frames[deepestFrames];
        const int count = ::backtrace(frames, deepestFrames);
        writeText(fd, backtraceKey);
        for (int i = 0; i < count; ++i) {
            writeText(fd, i ? ",\"0x" : "\"0x");
            writeNumber(fd, reinterpret_cast<unsigned long long>(frames[i]), 16);
            writeText(fd, "\"");
        }
        writeText(fd, "]}");
        ::close(fd);
    }
    // Back to the default action, so the process ends as the signal says.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// The main thread's frames, taken by that thread in the handler of
// `hangProbe` when the watchdog asks; -1 until it has answered.
const int hangProbe = SIGRTMIN + 3;
void* hangFrames[deepestFrames];
std::atomic<int> hangFrameCount{-1};

void onHangProbe(int) { hangFrameCount.store(::backtrace(hangFrames, deepestFrames), std::memory_order_release); }

// The frames of a thread stuck in work, or none when it does not answer
// within a second (blocked with the signal masked, say).
std::vector<void*> framesOf(pthread_t thread) {
    hangFrameCount.store(-1);
    if (::pthread_kill(thread, hangProbe) != 0) return {};
    for (int waited = 0; waited < 100; ++waited) {
        const int count = hangFrameCount.load(std::memory_order_acquire);
        if (count >= 0) return std::vector<void*>(hangFrames, hangFrames + count);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

std::string hangReport(std::int64_t seconds, const std::vector<void*>& frames) {
    std::ostringstream text;
    text << "{\"kind\":\"hang\",\"seconds\":" << seconds << ",\"backtrace\":[";
    for (std::size_t i = 0; i < frames.size(); ++i)
        text << (i ? "," : "") << "\"0x" << std::hex << reinterpret_cast<std::uintptr_t>(frames[i]) << std::dec << "\"";
    text << "]}";
    return text.str();
}

} // namespace

namespace {

std::filesystem::path sharedFallback() {
    return std::filesystem::temp_directory_path() / ("tarnix-crashes-" + std::to_string(::getuid()));
}

// The folder in the shared temporary folder is used, written or read, only
// as this user's own, no link and closed to others: no one else may read
// the reports, nor place records that would count crashes against clips.
bool trusted(const std::filesystem::path& folder) {
    if (folder != sharedFallback()) return true;
    struct stat found {};
    return ::lstat(folder.c_str(), &found) == 0 && S_ISDIR(found.st_mode) && found.st_uid == ::getuid() &&
           (found.st_mode & 077) == 0;
}

// Whether reports can be made in the folder, made first when missing.
bool writable(const std::filesystem::path& folder) {
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (folder == sharedFallback()) {
        struct stat found {};
        if (::lstat(folder.c_str(), &found) == 0 && S_ISDIR(found.st_mode) && found.st_uid == ::getuid())
            ::chmod(folder.c_str(), 0700);
    }
    if (!trusted(folder)) return false;
    const std::filesystem::path probe = folder / (".probe-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return ::unlink(probe.c_str()) == 0;
}

// The report files in the folders, each once.
std::vector<std::filesystem::path> reportFiles(const std::vector<std::filesystem::path>& folders) {
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> seen;
    for (const std::filesystem::path& folder : folders) {
        std::error_code error;
        const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
        if (std::find(seen.begin(), seen.end(), canonical) != seen.end() || !trusted(folder)) continue;
        seen.push_back(canonical);
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    return files;
}

// A crash report whose handler faulted after the first part: that part,
// closed, so that it reads as a report.
std::string mended(std::string payload) {
    if (!payload.starts_with("{\"kind\":\"crash\"") || payload.ends_with("]}")) return payload;
    const std::size_t backtrace = payload.find(backtraceKey);
    if (backtrace == std::string::npos) return payload;
    payload.resize(backtrace);
    return payload + "}";
}

// The payload of a report file, mended.
std::string payloadOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return mended(text.str());
}

// The file a crashing thread was reading is for this computer's next
// launch: the reports handed on never carry the user's file names.
std::string withoutReading(std::string payload) {
    if (payload.find("\"reading\":") == std::string::npos) return payload;
    nlohmann::json report = nlohmann::json::parse(payload, nullptr, false);
    if (!report.is_object()) return payload.substr(0, payload.find(",\"reader\":")) + "}";
    report.erase("reader");
    report.erase("reading");
    return report.dump();
}

} // namespace

std::vector<std::filesystem::path> CrashCapture::folders() {
    std::vector<std::filesystem::path> found;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        found.push_back(std::filesystem::path(state) / "tarnix" / "Crashes");
    else
        found.push_back(std::filesystem::path(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") / ".local" / "state" /
                        "tarnix" / "Crashes");
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        found.push_back(std::filesystem::path(runtime) / "tarnix" / "Crashes");
    found.push_back(sharedFallback());
    return found;
}

std::filesystem::path CrashCapture::install(const std::vector<std::filesystem::path>& folders) {
    static std::filesystem::path chosen;
    static std::once_flag installed;
    std::call_once(installed, [&] {
        for (const std::filesystem::path& folder : folders)
            if (writable(folder)) {
                chosen = folder;
                break;
            }
        // None writable: the handler still ends the process as the signal
        // says, and the next launch counts the end as one without a record.
        if (chosen.empty() && !folders.empty()) chosen = folders.front();
        std::strncat(crashFolder, chosen.c_str(), sizeof crashFolder - 1);
        ensureSignalStack();
        // The first backtrace loads the unwinder, which a handler must not.
        void* frame[1];
        ::backtrace(frame, 1);
        for (int signal : fatalSignals) {
            struct sigaction action {};
            action.sa_handler = onFatalSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND | SA_ONSTACK;
            ::sigaction(signal, &action, nullptr);
        }
    });
    return chosen;
}

std::vector<std::string> CrashCapture::collect(const std::vector<std::filesystem::path>& folders) {
    std::vector<std::filesystem::path> files = reportFiles(folders);
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        std::error_code ignored;
        return std::filesystem::last_write_time(a, ignored) < std::filesystem::last_write_time(b, ignored);
    });
    std::vector<std::string> payloads;
    for (const auto& file : files) {
        payloads.push_back(withoutReading(payloadOf(file)));
        std::error_code error;
        std::filesystem::remove(file, error);
    }
    return payloads;
}

std::vector<CrashRecord> CrashCapture::records(const std::vector<std::filesystem::path>& folders) {
    std::vector<CrashRecord> found;
    for (const std::filesystem::path& file : reportFiles(folders)) {
        // crash-<seconds>-<pid>.json, as the handler names it.
        const std::string name = file.filename().string();
        if (!name.starts_with("crash-")) continue;
        const char* at = name.data() + 6;
        const char* end = name.data() + name.size() - 5;
        long long seconds = 0;
        std::int32_t pid = 0;
        const auto stamp = std::from_chars(at, end, seconds);
        if (stamp.ec != std::errc() || stamp.ptr == end || *stamp.ptr != '-') continue;
        const auto process = std::from_chars(stamp.ptr + 1, end, pid);
        if (process.ec != std::errc() || process.ptr != end || pid <= 0) continue;
        CrashRecord record{pid, Date{static_cast<double>(seconds)}, "", ""};
        // The file read is told by a report whose handler got that far.
        const nlohmann::json report = nlohmann::json::parse(payloadOf(file), nullptr, false);
        if (report.is_object() && report.contains("reading") && report["reading"].is_string() &&
            report.contains("reader") && report["reader"].is_string()) {
            record.reader = report["reader"].get<std::string>();
            record.reading = report["reading"].get<std::string>();
        }
        found.push_back(std::move(record));
    }
    return found;
}

HangWatchdog::HangWatchdog(MainQueue& queue, std::filesystem::path folder, std::chrono::steady_clock::duration limit,
                           std::chrono::steady_clock::duration poll) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    static std::once_flag probing;
    std::call_once(probing, [] {
        // The first backtrace loads the unwinder, which a handler must not.
        void* frame[1];
        ::backtrace(frame, 1);
        struct sigaction action {};
        action.sa_handler = onHangProbe;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(hangProbe, &action, nullptr);
    });
    watching_ = std::jthread([&queue, folder = std::move(folder), limit, poll](std::stop_token stop) {
        auto answered = std::make_shared<std::atomic<std::int64_t>>(0);
        // The thread that runs the queue's work, known from its first answer.
        auto mainThread = std::make_shared<std::atomic<pthread_t>>();
        auto known = std::make_shared<std::atomic<bool>>(false);
        std::int64_t asked = 0;
        auto askedAt = std::chrono::steady_clock::now();
        bool reported = false;
        std::mutex mutex;
        std::condition_variable_any wake;
        while (!stop.stop_requested()) {
            if (answered->load() == asked) {
                ++asked;
                askedAt = std::chrono::steady_clock::now();
                reported = false;
                queue.post([answered, asked, mainThread, known] {
                    mainThread->store(::pthread_self());
                    known->store(true);
                    answered->store(asked);
                });
            } else if (!reported && std::chrono::steady_clock::now() - askedAt >= limit) {
                reported = true;
                const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
                const std::vector<void*> frames = known->load() ? framesOf(mainThread->load()) : std::vector<void*>{};
                std::ofstream(folder /
                              ("hang-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(asked) + ".json"))
                    << hangReport(seconds, frames);
            }
            std::unique_lock lock(mutex);
            wake.wait_for(lock, stop, poll, [] { return false; });
        }
    });
}

HangWatchdog::~HangWatchdog() = default;

} // namespace tarnix
