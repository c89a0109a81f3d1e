#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "domain/base/main_queue.h"
#include "domain/reports/crash_record.h"

namespace tarnix {

// What stands in for the system's crash and hang diagnostics: a fatal
// signal, or a main thread stuck past a limit, leaves a small JSON file
// (the signal or the hang's length, and a backtrace) in a folder; the next
// launch collects them and hands each to the crash-report path.
namespace CrashCapture {

// $XDG_STATE_HOME/tarnix/Crashes (else ~/.local/state/tarnix/Crashes).
std::filesystem::path folder();

// Handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT that write
// "crash-<seconds>-<pid>.json" into the folder and then let the signal end
// the process as it would have. Once per process.
void install(const std::filesystem::path& folder);

// The payloads left in the folder, oldest first, each file removed once read.
std::vector<std::string> collect(const std::filesystem::path& folder);

// The processes whose handler left a crash payload in the folder, read from
// the files' names; the files stay for collect.
std::vector<CrashRecord> records(const std::filesystem::path& folder);

} // namespace CrashCapture

// Asks the main queue every second whether it still runs work; a main thread
// that has not answered for `limit` leaves one "hang-<seconds>.json" per hang,
// with the backtrace that thread is stuck in (taken by the thread itself on a
// real-time signal; empty when it never ran the queue's work or does not
// answer the signal).
class HangWatchdog {
public:
    HangWatchdog(MainQueue& queue, std::filesystem::path folder,
                 std::chrono::steady_clock::duration limit = std::chrono::seconds(10),
                 std::chrono::steady_clock::duration poll = std::chrono::seconds(1));
    ~HangWatchdog();

private:
    std::jthread watching_;
};

} // namespace tarnix
