#include "platform/crash_capture.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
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

void writeNumber(int fd, unsigned long long value, unsigned base) {
    char digits[32];
    int at = 31;
    digits[at] = '\0';
    do {
        digits[--at] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0 && at > 0);
    writeText(fd, digits + at);
}

// {"kind":"crash","signal":11,"backtrace":["0x...",...]} or the same with
// "kind":"hang" and "seconds".
void writeReport(int fd, const char* kind, const char* key, unsigned long long value) {
    void* frames[deepestFrames];
    const int count = ::backtrace(frames, deepestFrames);
    writeText(fd, "{\"kind\":\"");
    writeText(fd, kind);
    writeText(fd, "\",\"");
    writeText(fd, key);
    writeText(fd, "\":");
    writeNumber(fd, value, 10);
    writeText(fd, ",\"backtrace\":[");
    for (int i = 0; i < count; ++i) {
        writeText(fd, i ? ",\"0x" : "\"0x");
        writeNumber(fd, reinterpret_cast<unsigned long long>(frames[i]), 16);
        writeText(fd, "\"");
    }
    writeText(fd, "]}");
}

int createReportFile(const char* prefix) {
    char path[4200];
    path[0] = '\0';
    std::strncat(path, crashFolder, sizeof path - 1);
    std::strncat(path, "/", sizeof path - std::strlen(path) - 1);
    std::strncat(path, prefix, sizeof path - std::strlen(path) - 1);
    char stamp[64];
    int at = 63;
    stamp[at] = '\0';
    unsigned long long values[] = {static_cast<unsigned long long>(::getpid()),
                                   static_cast<unsigned long long>(::time(nullptr))};
    for (unsigned long long value : values) {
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

void onFatalSignal(int signal) {
    const int fd = createReportFile("crash");
    if (fd >= 0) {
        writeReport(fd, "crash", "signal", static_cast<unsigned long long>(signal));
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

std::filesystem::path CrashCapture::folder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        return std::filesystem::path(state) / "tarnix" / "Crashes";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/tmp") / ".local" / "state" / "tarnix" / "Crashes";
}

void CrashCapture::install(const std::filesystem::path& folder) {
    static std::once_flag installed;
    std::call_once(installed, [&] {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        std::strncat(crashFolder, folder.c_str(), sizeof crashFolder - 1);
        // The first backtrace loads the unwinder, which a handler must not.
        void* frame[1];
        ::backtrace(frame, 1);
        for (int signal : fatalSignals) {
            struct sigaction action {};
            action.sa_handler = onFatalSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

std::vector<std::string> CrashCapture::collect(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        std::error_code ignored;
        return std::filesystem::last_write_time(a, ignored) < std::filesystem::last_write_time(b, ignored);
    });
    std::vector<std::string> payloads;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        payloads.push_back(text.str());
        std::filesystem::remove(file, error);
    }
    return payloads;
}

std::vector<CrashRecord> CrashCapture::records(const std::filesystem::path& folder) {
    std::vector<CrashRecord> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // crash-<seconds>-<pid>.json, as the handler names it.
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("crash-") || !name.ends_with(".json")) continue;
        const char* at = name.data() + 6;
        const char* end = name.data() + name.size() - 5;
        long long seconds = 0;
        std::int32_t pid = 0;
        const auto stamp = std::from_chars(at, end, seconds);
        if (stamp.ec != std::errc() || stamp.ptr == end || *stamp.ptr != '-') continue;
        const auto process = std::from_chars(stamp.ptr + 1, end, pid);
        if (process.ec != std::errc() || process.ptr != end || pid <= 0) continue;
        found.push_back(CrashRecord{pid, Date{static_cast<double>(seconds)}});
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
