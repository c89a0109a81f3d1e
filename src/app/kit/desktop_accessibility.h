#pragma once

#include <vector>

namespace tarnix {

// The desktop's high contrast and animation settings, read where the
// desktop keeps them (the GNOME interface schemas, through GSettings) and
// followed while it lives: the theme takes their values. Where a schema is
// not installed its setting keeps the theme's default. On the GUI thread,
// whose loop is GLib's.
class DesktopAccessibility {
public:
    DesktopAccessibility();
    ~DesktopAccessibility();
    DesktopAccessibility(const DesktopAccessibility&) = delete;
    DesktopAccessibility& operator=(const DesktopAccessibility&) = delete;

private:
    // One setting's settings object and its change handler.
    struct Watch {
        void* settings = nullptr;
        unsigned long handler = 0;
    };
    std::vector<Watch> watches_;
};

} // namespace tarnix
