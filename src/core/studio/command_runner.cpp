#include "core/studio/command_runner.h"

#include "core/diagnostics/telemetry_state.h"
#include "core/studio/studio.h"
#include "core/studio/studio_clock.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/text.h"
#include "domain/reports/usage_report.h"
#include "store/usage.h"

namespace tarnix {

std::string commandDetailExcerpt(std::string_view detail) {
    // Cleaned: a detail may quote a caller, and a line break in it would
    // forge a line of the log.
    if (detail.size() <= commandDetailBytes) return cleanedText(detail);
    constexpr std::string_view ellipsis = "\u2026";
    std::size_t cut = commandDetailBytes - ellipsis.size();
    // Back to the start of the character that would be cut in half.
    while (cut > 0 && (static_cast<unsigned char>(detail[cut]) & 0xC0) == 0x80) --cut;
    return cleanedText(detail.substr(0, cut)) + std::string(ellipsis);
}

void finishCommand(Studio& studio, std::chrono::steady_clock::time_point start, std::string_view name,
                   const std::optional<std::string>& detail) noexcept {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    try {
        const std::optional<std::string> kept =
            detail ? std::optional<std::string>(commandDetailExcerpt(*detail)) : std::nullopt;
        studio.log.notice(
            format("%.*s %.*fms %s", static_cast<int>(name.size()), name.data(), 1, ms, kept.value_or("").c_str()));
        // Posted rather than written here so the command returns without
        // waiting for the database; the main queue keeps the rows of nested
        // and successive runs in the order the runs ended, and the task holds
        // only the store and the rows, so it outlives the service safely. A
        // failing write is dropped: the row is diagnostics, never the
        // command's result. A counted command then restarts the wait before
        // the next usage send, if the studio is still there. The row is
        // stamped now, on the studio's clock, by which the usage days are
        // counted.
        const auto unwritten = studio.telemetry.unwrittenTimings;
        unwritten->push_back({std::string(name), ms, kept, wallClock(studio)});
        if (unwritten->size() > 1) return;
        studio.mainQueue.post(
            [store = studio.store, unwritten, alive = std::weak_ptr<bool>(studio.telemetry.alive), owner = &studio] {
                const std::vector<TelemetryState::UnwrittenTiming> rows = std::exchange(*unwritten, {});
                // One transaction: a commit a row made thousands of rows cost
                // seconds.
                dropFailure("record timings", [&] {
                    store->transaction([&] {
                        for (const auto& row : rows)
                            dropFailure("record a timing",
                                        [&] { recordTiming(*store, row.action, row.ms, row.detail, row.at); });
                    });
                });
                for (const auto& row : rows)
                    if (Usage::isCounted(row.action) && alive.lock()) owner->telemetry.afterCountedCommand(*owner);
            });
    } catch (...) {
        // Out of memory while logging: the run's result matters more than
        // its record.
    }
}

} // namespace tarnix
