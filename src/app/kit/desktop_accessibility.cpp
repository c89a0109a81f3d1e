/*
 * Carries two boolean desktop settings into the theme. For each row of a table the constructor
 * opens a settings object, connects a change handler and then calls that same handler once by hand
 * for the starting value. The destructor undoes both the connection and the reference.
 */
#include "app/kit/desktop_accessibility.h"

#include <gio/gio.h>

#include <string>

#include "app/kit/theme.h"

namespace tarnix {

namespace {

struct Setting {
    const char* schema;
    const char* key;
    void (*apply)(bool value);
};

// The second row is inverted: enable-animations false gives reduced motion true.
constexpr Setting settings[] = {
    {"org.gnome.desktop.a11y.interface", "high-contrast", [](bool on) { Theme::setIncreaseContrast(on); }},
    {"org.gnome.desktop.interface", "enable-animations", [](bool on) { Theme::setReduceMotion(!on); }},
};

// None where the schema is not installed or its key is not a boolean:
// GSettings aborts the process on an unknown schema.
GSettings* settingsHolding(const Setting& setting) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) return nullptr;
    // TRUE also searches the parent sources. The lookup returns a reference, which is released
    // below on the path with a key and the one without.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, setting.schema, TRUE);
    if (schema == nullptr) return nullptr;
    GSettings* made = nullptr;
    if (g_settings_schema_has_key(schema, setting.key)) {
        GSettingsSchemaKey* key = g_settings_schema_get_key(schema, setting.key);
        if (g_variant_type_equal(g_settings_schema_key_get_value_type(key), G_VARIANT_TYPE_BOOLEAN))
            made = g_settings_new_full(schema, nullptr, nullptr);
        g_settings_schema_key_unref(key);
    }
    // The settings object holds its own reference to the schema, so this one can go even when an
    // object was made.
    g_settings_schema_unref(schema);
    return made;
}

void changed(GSettings* holder, const gchar* key, gpointer setting) {
    static_cast<const Setting*>(setting)->apply(g_settings_get_boolean(holder, key) != FALSE);
}

} // namespace

DesktopAccessibility::DesktopAccessibility() {
    for (const Setting& setting : settings) {
        GSettings* holder = settingsHolding(setting);
        if (holder == nullptr) continue;
        // Connected before the first read: GSettings tells changes only of
        // keys read with a handler in place.
        const std::string signal = std::string("changed::") + setting.key;
        // The handler keeps a pointer to the table row, which has static storage and so outlasts
        // every connection.
        const gulong handler =
            g_signal_connect(holder, signal.c_str(), G_CALLBACK(changed), const_cast<Setting*>(&setting));
        watches_.push_back({holder, handler});
        changed(holder, setting.key, const_cast<Setting*>(&setting));
    }
}

DesktopAccessibility::~DesktopAccessibility() {
    for (const Watch& watch : watches_) {
        // Disconnected first, because the object would go on calling the handler if something else
        // still held a reference to it.
        g_signal_handler_disconnect(watch.settings, watch.handler);
        g_object_unref(watch.settings);
    }
}

} // namespace tarnix
