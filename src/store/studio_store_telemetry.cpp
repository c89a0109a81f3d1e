/*
 * Keeps the telemetry choices, the install identifier and a small queue of crash reports in the
 * studio database. Settings live in the single studio row with id 1, so the setters are plain
 * UPDATEs that change nothing while that row is missing. Crash reports sit in crash_pending, are
 * read oldest first and leave by id once the caller is done with them. Each method takes the
 * store's mutex before it touches the shared connection.
 */
#include "domain/base/random_uuid.h"
#include "store/studio_store.h"

namespace tarnix {

// Reading can also write: the first call on a studio without an install identifier creates and
// stores one, so callers need a writable database.
TelemetrySettings StudioStore::telemetry() {
    Lock lock(mutex_);
    TelemetrySettings settings;
    // A missing studio row reads as the defaults of a new studio.
    settings.usage = true;
    settings.crashes = true;
    std::optional<std::string> install;
    {
        Statement statement = conn_.prepare(
            "SELECT install_id, share_usage, share_crashes, telemetry_shown, usage_sent_through FROM studio WHERE id = 1");
        statement.bind({});
        if (statement.step()) {
            install = statement.optionalText(0);
            settings.usage = statement.int64(1) != 0;
            settings.crashes = statement.int64(2) != 0;
            settings.shown = statement.int64(3) != 0;
            settings.sentThrough = statement.optionalText(4);
        }
    }
    if (install) {
        settings.install = *install;
        return settings;
    }
    const std::string made = randomUUID();
    // Only a still-empty column is filled: an identifier another process
    // stored meanwhile wins, and it is the one read back.
    conn_.run("UPDATE studio SET install_id = ? WHERE id = 1 AND install_id IS NULL", {made});
    Statement statement = conn_.prepare("SELECT install_id FROM studio WHERE id = 1");
    statement.bind({});
    // With no studio row the UPDATE matches nothing, so the fresh identifier is returned without
    // being stored and the next call makes another.
    settings.install = statement.step() ? statement.text(0) : made;
    return settings;
}

void StudioStore::setTelemetry(bool usage, bool crashes) {
    Lock lock(mutex_);
    // Saving a choice also marks the telemetry notice as shown, whichever values were picked.
    conn_.run("UPDATE studio SET share_usage = ?, share_crashes = ?, telemetry_shown = 1 WHERE id = 1", {usage, crashes});
}

std::optional<std::string> StudioStore::telemetryPending() {
    Lock lock(mutex_);
    Statement statement = conn_.prepare("SELECT telemetry_pending FROM studio WHERE id = 1");
    statement.bind({});
    // A missing row and a NULL column give the same answer, no pending text.
    if (!statement.step()) return std::nullopt;
    return statement.optionalText(0);
}

void StudioStore::setTelemetryPending(const std::optional<std::string>& text) {
    Lock lock(mutex_);
    conn_.run("UPDATE studio SET telemetry_pending = ? WHERE id = 1", {text});
}

bool StudioStore::installReported() {
    Lock lock(mutex_);
    const std::vector<bool> reported = conn_.firstColumnBools("SELECT install_reported FROM studio WHERE id = 1");
    // An empty list means there is no studio row, which counts as not reported.
    return !reported.empty() && reported.front();
}

void StudioStore::setInstallReported() {
    Lock lock(mutex_);
    conn_.run("UPDATE studio SET install_reported = 1 WHERE id = 1");
}

void StudioStore::setUsageSentThrough(const std::optional<std::string>& text) {
    Lock lock(mutex_);
    conn_.run("UPDATE studio SET usage_sent_through = ? WHERE id = 1", {text});
}

void StudioStore::holdCrash(const Bytes& body, Date received) {
    Lock lock(mutex_);
    // The trim below ranks by id and not by received_at. With a limit of 3 and ids 5 to 8 stored,
    // ids 8, 7 and 6 stay and 5 goes.
    conn_.run("INSERT INTO crash_pending (received_at, body) VALUES (?, ?)", {received, body});
    // Older reports are dropped unsent; a failure here leaves the new one
    // stored and is thrown.
    conn_.run("DELETE FROM crash_pending WHERE id NOT IN (SELECT id FROM crash_pending ORDER BY id DESC LIMIT ?)",
              {crashesHeld});
}

std::vector<StudioStore::HeldCrash> StudioStore::heldCrashes() {
    Lock lock(mutex_);
    Statement statement = conn_.prepare("SELECT id, body FROM crash_pending ORDER BY id");
    statement.bind({});
    std::vector<HeldCrash> crashes;
    while (statement.step()) crashes.push_back(HeldCrash{statement.int64(0), statement.bytes(1)});
    return crashes;
}

// Without an id the whole queue is emptied, so an absent id must not be passed to mean "nothing to
// drop".
void StudioStore::dropHeldCrash(std::optional<std::int64_t> id) {
    Lock lock(mutex_);
    if (id) {
        conn_.run("DELETE FROM crash_pending WHERE id = ?", {*id});
    } else {
        conn_.run("DELETE FROM crash_pending");
    }
}

} // namespace tarnix
