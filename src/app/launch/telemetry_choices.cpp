/*
 * Answers for the two sharing menu items from the last choices read, and changes nothing itself:
 * while read is empty, no item is checked, no flip is offered and nobody counts as consenting.
 */
#include "app/launch/telemetry_choices.h"

namespace tarnix {

namespace {

constexpr std::string_view usageItem = "toggleUsageStatistics";
constexpr std::string_view crashesItem = "toggleCrashReports";

} // namespace

bool TelemetryChoices::toggles(std::string_view selector) { return selector == usageItem || selector == crashesItem; }

bool TelemetryChoices::checked(std::string_view selector) const {
    if (!read || !toggles(selector)) return false;
    // Only the two items get past toggles, so a selector that is not usage is crashes.
    return selector == usageItem ? read->usage : read->crashes;
}

std::optional<TelemetryChoices::Choice> TelemetryChoices::toggled(std::string_view selector) const {
    if (!read || !toggles(selector)) return std::nullopt;
    // Starts from both known values, so the choice that was not clicked comes back as it was.
    Choice choice{read->usage, read->crashes};
    if (selector == usageItem) choice.usage = !choice.usage;
    if (selector == crashesItem) choice.crashes = !choice.crashes;
    return choice;
}

bool TelemetryChoices::consenting() const { return read && read->usage && read->shown; }

bool TelemetryChoices::startsConsenting(bool wasConsenting) const { return !wasConsenting && consenting(); }

} // namespace tarnix
