/*
 * Reads attributes of interface elements by kind and searches a menu bar's tree with them. The
 * typed readers give none for a value of another kind, so an absent attribute and one of the wrong
 * kind look alike to callers. The search relies on attribute reads alone, so it works on whatever
 * implements the interface.
 */
#include "insert/accessible_element.h"

#include <algorithm>
#include <cctype>
#include <deque>

namespace tarnix {

ElementRef axElementAttribute(const AccessibleElement& element, const std::string& name) {
    AXValue value = element.attribute(name);
    if (auto* found = std::get_if<ElementRef>(&value)) return std::move(*found);
    return nullptr;
}

std::optional<bool> axBoolAttribute(const AccessibleElement& element, const std::string& name) {
    const AXValue value = element.attribute(name);
    if (const auto* found = std::get_if<bool>(&value)) return *found;
    return std::nullopt;
}

ElementRef findMenuItem(const AccessibleElement& application, const std::string& key, long mask) {
    ElementRef menuBar = axElementAttribute(application, "AXMenuBar");
    if (!menuBar) return nullptr;
    std::deque<ElementRef> work{std::move(menuBar)};
    while (!work.empty()) {
        ElementRef element = std::move(work.front());
        work.pop_front();
        AXValue character = element->attribute("AXMenuItemCmdChar");
        if (auto* text = std::get_if<std::string>(&character)) {
            // Lowers just the item's text; the key is compared as given, so a key passed as "V"
            // would match nothing.
            std::transform(text->begin(), text->end(), text->begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (*text == key) {
                const AXValue modifiers = element->attribute("AXMenuItemCmdModifiers");
                // An item whose mask cannot be read does not match, not even for mask 0.
                if (const auto* found = std::get_if<long>(&modifiers); found != nullptr && *found == mask)
                    return element;
            }
        }
        // Null children are dropped, so whatever leaves the queue can be dereferenced.
        AXValue children = element->attribute("AXChildren");
        if (auto* list = std::get_if<std::vector<ElementRef>>(&children))
            for (ElementRef& child : *list)
                if (child) work.push_back(std::move(child));
    }
    return nullptr;
}

} // namespace tarnix
