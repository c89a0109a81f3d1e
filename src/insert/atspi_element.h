#pragma once

#include <chrono>
#include <optional>

#include "insert/accessible_element.h"

namespace tarnix {

// The application element of the process, read through AT-SPI: its
// "AXMenuBar" is the first menu bar of its windows, a menu item's key
// equivalent comes from the key binding of its "Press" action ("Ctrl+V"),
// "AXPress" does that action. An application that shows nothing on the
// accessibility bus gives an element with no menu bar.
ElementRef applicationElement(int pid);

// From now on a call to another application waits only until the deadline,
// and none starts after it: such a call reads as unanswered. None lifts
// it.
void answerBy(std::optional<std::chrono::steady_clock::time_point> deadline);

// Reads a key binding as the key equivalent it stands for: the key in
// lower case and the mask, 1 Shift, 2 Alt, 4 Meta, 8 when Ctrl is not held
// ("Ctrl+V" is v 0, "Alt+V" v 10, "Ctrl+Alt+V" v 2). No key for an empty
// binding; no mask when a modifier is unknown.
struct KeyEquivalent {
    std::optional<std::string> key;
    std::optional<long> mask;
};
KeyEquivalent keyEquivalent(const std::string& binding);

} // namespace tarnix
