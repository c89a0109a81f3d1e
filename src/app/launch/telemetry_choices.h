#pragma once

#include <optional>
#include <string_view>

#include "domain/reports/telemetry_settings.h"

namespace tarnix {

// The two sharing choices as the menus show and toggle them, and what an
// answer means for the updater; as last read from the studio.
class TelemetryChoices {
public:
    struct Choice {
        bool usage = false;
        bool crashes = false;
    };

    // None until the launch has read them, and after a read that failed.
    std::optional<TelemetrySettings> read;

    // Whether the selector is one of the two menu items that toggle a
    // choice.
    static bool toggles(std::string_view selector);
    // The item's check mark: unchecked while the choices are unknown.
    bool checked(std::string_view selector) const;
    // Both choices once the selector's is flipped; none while they are
    // unknown or for another selector.
    std::optional<Choice> toggled(std::string_view selector) const;
    // Known choices that share usage and were answered.
    bool consenting() const;
    // An answer that turns sharing on, when it was off before it: the
    // updater then checks at once instead of at its next turn.
    bool startsConsenting(bool wasConsenting) const;
};

} // namespace tarnix
