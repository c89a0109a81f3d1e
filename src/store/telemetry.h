/*
 * Declares the calls that keep sharing settings, install identity and held crash reports in a
 * StudioStore. The store is passed to each call, and these declarations hold no state of their
 * own.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/date.h"
#include "domain/reports/telemetry_settings.h"
#include "store/studio_store.h"
#include "store/value.h"

namespace tarnix {

// The queue keeps only this many of the newest reports.
inline constexpr std::int64_t crashesHeld = 10;

// Sharing settings, install identity and crash-report queue.
struct HeldCrash {
    std::int64_t id = 0;
    Bytes body;

    // Compares the id as well as the body, so two reports with the same bytes but different ids
    // are unequal.
    bool operator==(const HeldCrash&) const = default;
};

TelemetrySettings telemetry(StudioStore& store);
void setTelemetry(StudioStore& store, bool usage, bool crashes);
std::optional<std::string> telemetryPending(StudioStore& store);
void setTelemetryPending(StudioStore& store, const std::optional<std::string>& text);
bool installReported(StudioStore& store);
void setInstallReported(StudioStore& store);
void setUsageSentThrough(StudioStore& store, const std::optional<std::string>& text);
void holdCrash(StudioStore& store, const Bytes& body, Date received);
std::vector<HeldCrash> heldCrashes(StudioStore& store);
// The id has the type of HeldCrash::id, which ties this call to the entries that heldCrashes
// returns.
void dropHeldCrash(StudioStore& store, std::optional<std::int64_t> id);

} // namespace tarnix
