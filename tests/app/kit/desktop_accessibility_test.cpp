/*
 * Follows the desktop's contrast and animation settings from GSettings into the shared Theme. The
 * test writes keys through its own GSettings handles, and the follower under test turns them into
 * Theme flags, at once when it is constructed and through the event loop afterwards.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include "app/desktop_schemas.h"
#include "app/kit/desktop_accessibility.h"
#include "app/kit/theme.h"
#include "app/studio_on_thread.h"
#include "support/scoped_variable.h"

namespace tarnix {
namespace {

struct Settings {
    GSettings* settings;
    explicit Settings(const char* schema) : settings(g_settings_new(schema)) {}
    ~Settings() { g_object_unref(settings); }
    void set(const char* key, bool on) { g_settings_set_boolean(settings, key, on ? TRUE : FALSE); }
};

// What the desktop says at launch is taken up, a change while running is
// followed, and once the follower is gone the theme is left alone.
TEST(DesktopAccessibility, TheThemeFollowsTheDesktopsContrastAndAnimations) {
    testing::DesktopSchemas schemas;
    // The memory backend keeps the writes inside this process, away from the user's settings. It
    // and the schemas must be in place before the first g_settings_new, which aborts on a schema
    // it can't find.
    testing::ScopedVariable backend{"GSETTINGS_BACKEND", "memory"};
    Settings a11y("org.gnome.desktop.a11y.interface");
    Settings interface("org.gnome.desktop.interface");
    a11y.set("high-contrast", true);
    interface.set("enable-animations", false);
    {
        DesktopAccessibility follower;
        EXPECT_TRUE(Theme::increaseContrast());
        EXPECT_TRUE(Theme::reduceMotion());

        a11y.set("high-contrast", false);
        EXPECT_TRUE(testing::processEventsUntil([] { return !Theme::increaseContrast(); }));
        interface.set("enable-animations", true);
        EXPECT_TRUE(testing::processEventsUntil([] { return !Theme::reduceMotion(); }));
        interface.set("enable-animations", false);
        EXPECT_TRUE(testing::processEventsUntil([] { return Theme::reduceMotion(); }));
    }
    a11y.set("high-contrast", true);
    // That nothing happens can't be polled for, so a late change gets time to arrive.
    testing::settle(50);
    EXPECT_FALSE(Theme::increaseContrast());
    // Theme outlives the follower, whose last change left reduced motion on.
    Theme::setReduceMotion(false);
}

} // namespace
} // namespace tarnix
