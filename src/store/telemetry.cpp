/*
 * Offers the telemetry settings, the install identifier and the crash report queue as free
 * functions over a StudioStore. Each one takes a connection guard first and holds it until it
 * returns, so its statements run without another user of the guard in between. Settings live in
 * the studio row with id 1, and without that row the setters change nothing and the getters fall
 * back to defaults. Crash reports are held, listed oldest first, and dropped by id.
 */
#include "store/telemetry.h"

#include <tuple>
#include <utility>

#include "domain/base/random_uuid.h"

namespace tarnix {

// Creates and stores an install identifier if there is none yet, so this getter may write to the
// database.
TelemetrySettings telemetry(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    TelemetrySettings settings;
    // A missing studio row reads as the defaults of a new studio.
    settings.usage = true;
    settings.crashes = true;
    std::optional<std::string> install;
    // The identifier travels beside the settings and not inside them, so that a NULL column can
    // still be told from a stored value.
    auto stored = conn->row("SELECT install_id, share_usage, share_crashes, telemetry_shown, usage_sent_through "
                            "FROM studio WHERE id = 1",
                            {}, [](const Statement& row) {
                                TelemetrySettings read;
                                read.usage = row.int64(1) != 0;
                                read.crashes = row.int64(2) != 0;
                                read.shown = row.int64(3) != 0;
                                read.sentThrough = row.optionalText(4);
                                return std::pair{row.optionalText(0), read};
                            });
    // Replaces both variables at once. If there is no row, the defaults above stay and the
    // identifier is still empty.
    if (stored) std::tie(install, settings) = std::move(*stored);
    if (install) {
        settings.install = *install;
        return settings;
    }
    const std::string made = randomUUID();
    // Only a still-empty column is filled: an identifier another process
    // stored meanwhile wins, and it is the one read back.
    conn->run("UPDATE studio SET install_id = ? WHERE id = 1 AND install_id IS NULL", {made});
    // Falls back to the new identifier when there is no row to read. Nothing was stored in that
    // case, so the next call returns a different one.
    settings.install =
        conn->row("SELECT install_id FROM studio WHERE id = 1", {}, [](const Statement& row) { return row.text(0); })
            .value_or(made);
    return settings;
}

// Both choices are written together, so a caller changing one must pass the current value of the
// other. The notice counts as shown from then on.
void setTelemetry(StudioStore& store, bool usage, bool crashes) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE studio SET share_usage = ?, share_crashes = ?, telemetry_shown = 1 WHERE id = 1",
              {usage, crashes});
}

std::optional<std::string> telemetryPending(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->value<std::string>("SELECT telemetry_pending FROM studio WHERE id = 1");
}

// An empty optional stores NULL and so clears the pending text.
void setTelemetryPending(StudioStore& store, const std::optional<std::string>& text) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE studio SET telemetry_pending = ? WHERE id = 1", {text});
}

bool installReported(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    // No studio row reads as not yet reported.
    return conn->value<bool>("SELECT install_reported FROM studio WHERE id = 1").value_or(false);
}

// Sets the flag one way; nothing here clears it again.
void setInstallReported(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE studio SET install_reported = 1 WHERE id = 1");
}

void setUsageSentThrough(StudioStore& store, const std::optional<std::string>& text) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE studio SET usage_sent_through = ? WHERE id = 1", {text});
}

void holdCrash(StudioStore& store, const Bytes& body, Date received) {
    StudioStore::Guard conn = store.connection();
    // Inserted before the trim so that the new report counts towards the limit. With room for 2
    // and ids 3 and 4 held, adding 5 removes 3.
    conn->run("INSERT INTO crash_pending (received_at, body) VALUES (?, ?)", {received, body});
    // Older reports are dropped unsent; a failure here leaves the new one
    // stored and is thrown.
    conn->run("DELETE FROM crash_pending WHERE id NOT IN (SELECT id FROM crash_pending ORDER BY id DESC LIMIT ?)",
              {crashesHeld});
}

std::vector<HeldCrash> heldCrashes(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    // The id is returned with the body so that the caller can drop exactly the report it has dealt
    // with, even if others arrive meanwhile.
    return conn->rows("SELECT id, body FROM crash_pending ORDER BY id", {}, [](const Statement& row) {
        return HeldCrash{row.int64(0), row.bytes(1)};
    });
}

void dropHeldCrash(StudioStore& store, std::optional<std::int64_t> id) {
    StudioStore::Guard conn = store.connection();
    if (id) {
        conn->run("DELETE FROM crash_pending WHERE id = ?", {*id});
    } else {
        // No id means all reports, including any that were added after the caller last listed
        // them.
        conn->run("DELETE FROM crash_pending");
    }
}

} // namespace tarnix
