#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace tarnix::testing {

// The two desktop schemas whose contrast and animation keys the theme
// follows, compiled into a folder of the test's own while this lives.
struct DesktopSchemas {
    TempDir folder;
    ScopedVariable schemaFolder{"GSETTINGS_SCHEMA_DIR", compiled(folder.path())};

    static std::string compiled(const std::filesystem::path& folder) {
        std::ofstream(folder / "tarnix.test.gschema.xml") << R"(<schemalist>
  <schema id="org.gnome.desktop.a11y.interface" path="/org/gnome/desktop/a11y/interface/">
    <key name="high-contrast" type="b"><default>false</default></key>
  </schema>
  <schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">
    <key name="enable-animations" type="b"><default>true</default></key>
  </schema>
</schemalist>
)";
        const std::string command = "glib-compile-schemas '" + folder.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return folder.string();
    }
};

} // namespace tarnix::testing
