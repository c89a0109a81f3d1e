#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarnix {

class AccessibleElement;
using ElementRef = std::shared_ptr<AccessibleElement>;

// What reading an attribute gives: nothing (unreadable or absent), a
// boolean, an integer, a text, an element or a list of elements.
using AXValue = std::variant<std::monostate, bool, long, std::string, ElementRef, std::vector<ElementRef>>;

// One element of another application's interface, as the accessibility
// interface shows it, read by attribute name ("AXMenuBar", "AXChildren",
// "AXMenuItemCmdChar", "AXMenuItemCmdModifiers", "AXEnabled").
class AccessibleElement {
public:
    virtual ~AccessibleElement() = default;
    virtual AXValue attribute(const std::string& name) const = 0;
    // Performs the action ("AXPress"); true when the application did it.
    virtual bool performAction(const std::string& action) = 0;
};

// The attribute when it reads as an element, else none.
ElementRef axElementAttribute(const AccessibleElement& element, const std::string& name);
// The attribute when it reads as a boolean, else none; callers take none
// for false.
std::optional<bool> axBoolAttribute(const AccessibleElement& element, const std::string& name);

// The menu item of the application whose key equivalent is the key (given
// in lower case) with exactly the modifier mask, first in breadth-first
// order of the menu bar's tree; none when there is no such item or no menu
// bar. Mask bits: 1 Shift, 2 Option (Alt), 4 Control (Meta), 8 without the
// Command key (Ctrl); 0 is Command alone.
ElementRef findMenuItem(const AccessibleElement& application, const std::string& key, long mask);

} // namespace tarnix
