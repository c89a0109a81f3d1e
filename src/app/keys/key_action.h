#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

// Where in the main window a binding applies. No action of the table has
// grid or viewer as its own context: bindings get those from their text.
enum class KeyContext { any, grid, viewer, stack };
inline constexpr std::array<KeyContext, 4> allKeyContexts{KeyContext::any, KeyContext::grid, KeyContext::viewer,
                                                          KeyContext::stack};
std::string_view toText(KeyContext context);
std::optional<KeyContext> keyContextFromText(std::string_view text);

// One thing the application can bind to keys.
struct KeyAction {
    std::string id;
    std::string title;
    // "Find", "Keep", "Watch", "Arrange", "Mark" or "Window".
    std::string group;
    // The context of the action's bindings that name none.
    KeyContext context = KeyContext::any;
    // False: the user's overrides may not rebind it; presets may.
    bool customizable = true;
    // Performed by holding its key down.
    bool held = false;

    bool operator==(const KeyAction&) const = default;

    // The 85 actions in the order lists show them, group by group.
    static const std::vector<KeyAction>& all();
    // The groups in the order lists show them.
    static const std::vector<std::string>& groups();
    // Nothing for an id that is not in the table.
    static const KeyAction* byID(std::string_view id);
};

} // namespace tarnix
