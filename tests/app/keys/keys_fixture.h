#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/keys/keymap_center.h"
#include "app/kit/responder_chain.h"
#include "app/kit/user_defaults.h"
#include "app/main_window_controller.h"
#include "app/studio_on_thread.h"
#include "support/patience.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace tarnix::testing {

// The end of a responder chain: it answers no action.
struct Nobody final : Responder {
    bool answers(std::string_view) const override { return false; }
    void perform(std::string_view, QAction&) override {}
};

// The presets the application ships, with two of them standing for presets
// that put "stack.pick" on Super and the digits or on no key, which no
// override of the user may do: "final-cut" and "resolve" (only the shipped
// preset names are read).
inline const std::filesystem::path& presetsWithStackKeys() {
    static const TempDir resources;
    static const bool written = [] {
        const std::filesystem::path keymaps = resources / "Keymaps";
        std::filesystem::create_directories(keymaps);
        std::filesystem::copy_file(std::filesystem::path(TARNIX_SOURCE_RESOURCES) / "Keymaps" / "tarnix.json",
                                   keymaps / "tarnix.json");
        std::filesystem::copy_file(std::filesystem::path(TARNIX_SOURCE_RESOURCES) / "Keymaps" / "premiere.json",
                                   keymaps / "premiere.json");
        std::ofstream(keymaps / "final-cut.json")
            << R"({"format": 1, "id": "final-cut", "name": "Super Digits", "inherits": "tarnix",
                  "bindings": {"stack.pick": ["ctrl+1", "ctrl+2", "ctrl+3", "ctrl+4", "ctrl+5", "ctrl+6",
                                              "ctrl+7", "ctrl+8", "ctrl+9"]}})";
        std::ofstream(keymaps / "resolve.json")
            << R"({"format": 1, "id": "resolve", "name": "No Stack Keys", "inherits": "tarnix",
                  "bindings": {"stack.pick": []}})";
        return true;
    }();
    (void)written;
    return resources.path();
}
inline constexpr char superDigitsPreset[] = "final-cut";
inline constexpr char noStackKeysPreset[] = "resolve";

// The application's keymap center, made from the presets the application
// ships, back on the plain "tarnix" preset and tied to no menu once the
// test is over.
struct TarnixKeymap {
    TarnixKeymap() {
        const ScopedVariable resources("TARNIX_RESOURCES", presetsWithStackKeys().string());
        center().selectPreset("tarnix");
    }
    ~TarnixKeymap() {
        center().setMainMenu(nullptr);
        center().selectPreset("tarnix");
    }
    TarnixKeymap(const TarnixKeymap&) = delete;
    TarnixKeymap& operator=(const TarnixKeymap&) = delete;

    static KeymapCenter& center() { return KeymapCenter::shared(); }

    // Replaces the action's chords ("i@viewer", "ctrl+1"); none leaves it
    // unbound.
    void bind(const std::string& action, const std::vector<std::string>& texts) {
        std::vector<KeyBinding> bindings;
        for (const std::string& text : texts) bindings.push_back(*KeyBinding::parse(text));
        EXPECT_TRUE(center().bind(bindings, action).empty()) << action << " takes a chord another holds";
    }
};

// A main window on a real studio, shown and active, its work area holding
// the keyboard.
struct ShownMainWindow {
    TarnixKeymap keymap;
    StudioOnThread service;
    MainWindowController controller{*service.link, std::nullopt};

    ShownMainWindow() {
        QMainWindow& window = controller.window();
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window, testing::patienceMs))
            ADD_FAILURE() << "the window never became active";
        main().setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    MainViewController& main() const { return controller.areas()->main; }
};

} // namespace tarnix::testing
