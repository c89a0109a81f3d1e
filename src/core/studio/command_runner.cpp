#include "core/studio/command_runner.h"

#include "core/diagnostics/usage_sending.h"
#include "domain/base/text.h"
#include "domain/usage_report.h"
#include "store/usage.h"

namespace tarnix {

void finishCommand(Studio& studio, std::chrono::steady_clock::time_point start, std::string_view name,
                   const std::optional<std::string>& detail) noexcept {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    try {
        studio.log.notice(
            format("%.*s %.*fms %s", static_cast<int>(name.size()), name.data(), 1, ms, detail.value_or("").c_str()));
        // Posted rather than written here so the command returns without
        // waiting for the database; the main queue keeps the rows of nested
        // and successive runs in the order the runs ended, and the task holds
        // only the store, so it outlives the service safely. A failing write
        // is dropped: the row is diagnostics, never the command's result.
        // A counted command then restarts the wait before the next usage
        // send, if the studio is still there.
        studio.mainQueue.post([store = studio.store, action = std::string(name), ms, detail,
                               alive = std::weak_ptr<bool>(studio.telemetry.alive), owner = &studio] {
            try {
                recordTiming(*store, action, ms, detail);
            } catch (...) {}
            if (Usage::isCounted(action) && alive.lock()) sendTelemetrySoon(*owner);
        });
    } catch (...) {
        // Out of memory while logging: the run's result matters more than
        // its record.
    }
}

} // namespace tarnix
