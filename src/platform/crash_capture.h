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

// Where reports are written and looked for: $XDG_STATE_HOME/tarnix/Crashes
// (else ~/.local/state/tarnix/Crashes), then, for when that cannot be made
// or written, $XDG_RUNTIME_DIR/tarnix/Crashes and a folder of this user's
// own in the temporary folder.
std::vector<std::filesystem::path> folders();

// Handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT, run on a stack
// of their own, that write "crash-<seconds>-<pid>.json" into the first of
// the folders that can be made and written, and then let the signal end the
// process as it would have. The report's first part (signal, process, time)
// is written before anything that could fault in the handler. Once per
// process, before anything reads footage; answers the folder written into,
// the first one found at the first call.
std::filesystem::path install(const std::vector<std::filesystem::path>& folders);

// The payloads left in the folders, oldest first, each file removed once
// read; a crash report cut short after its first part is handed on as that
// part.
std::vector<std::string> collect(const std::vector<std::filesystem::path>& folders);

// The processes whose handler left a crash payload in the folders, read
// from the files' names (so a report cut short still counts); the files
// stay for collect.
std::vector<CrashRecord> records(const std::vector<std::filesystem::path>& folders);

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
