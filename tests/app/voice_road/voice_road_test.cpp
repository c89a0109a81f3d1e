#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/areas_view_controller.h"
#include "app/drawer/drawer_controller.h"
#include "app/keys/keymap_center.h"
#include "app/kit/status_line.h"
#include "app/launch_fixture.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window_controller.h"
#include "app/one_shot_clip.h"
#include "app/search/results_grid_controller.h"
#include "app/studio_on_thread.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/voice_hud.h"
#include "app/viewer/voice_note_flow.h"
#include "domain/base/cores.h"
#include "media/word_joining.h"
#include "platform/capture_device.h"
#include "serve/serve_fixture.h"
#include "support/logs.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

// Last: Xlib defines macros (None, Status, Bool) that other headers use as names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include "support/patience.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::CaptureDevice;
using testing::processEventsUntil;

// A key of the X server's own keyboard going down or up, as a person's.
void keyOnTheXServer(KeySym key, bool down) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), down ? True : False, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
}

// The X server repeating held keys fast while this lives, as it was after.
struct FastKeyRepeat {
    unsigned delay = 0;
    unsigned interval = 0;
    bool wasOn = false;

    FastKeyRepeat() {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return;
        XKeyboardState state;
        XGetKeyboardControl(display, &state);
        wasOn = state.global_auto_repeat == AutoRepeatModeOn;
        XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &delay, &interval);
        XAutoRepeatOn(display);
        XkbSetAutoRepeatRate(display, XkbUseCoreKbd, 100, 5);
        XCloseDisplay(display);
    }
    ~FastKeyRepeat() {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return;
        XkbSetAutoRepeatRate(display, XkbUseCoreKbd, delay, interval);
        if (!wasOn) XAutoRepeatOff(display);
        XCloseDisplay(display);
    }
};

// A tool of the command layer called as an assistant calls it, its
// structured answer.
nlohmann::json callTool(const testing::LaunchHome& home, std::uint16_t port, const std::string& name,
                        const nlohmann::json& arguments) {
    const nlohmann::json serve = nlohmann::json::parse(std::ifstream(home.database().parent_path() / "serve.json"));
    const std::map<std::string, std::string> bearer{{"authorization", "Bearer " + serve["token"].get<std::string>()}};
    int id = 0;
    const auto rpc = [&](const std::string& method, const nlohmann::json& params) {
        const nlohmann::json request{{"jsonrpc", "2.0"}, {"id", ++id}, {"method", method}, {"params", params}};
        return testing::roundTrip(port, testing::requestText("POST", "/mcp", request.dump(), bearer)).json();
    };
    rpc("initialize", nlohmann::json::object());
    return rpc("tools/call", {{"name", name}, {"arguments", arguments}})["result"]["structuredContent"];
}

TEST(VoiceRoad, TheKeyHeldOnTheKeyboardKeepsTheWordsSpokenAsANoteTheAssistantReads) {
    const std::optional<SpeechModel> model = SpeechLocales(SpeechLocales::defaultModelFolders()).model("en-US");
    if (!model) GTEST_SKIP() << "no en-us model (pocketsphinx-en-us)";
    const CaptureDevice device(testing::spokenPhrase);
    const std::vector<std::string> expected = testing::heardInOneGo(*model, device);
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.windows().main, nullptr);
    ASSERT_NE(launch.delegate.hosting().server, nullptr);
    const std::uint16_t port = launch.port();

    // A clip with one shot, shown in the viewer.
    const ShotResult result =
        launch.delegate.studioThread.run([&] { return testing::oneShotClip(*launch.delegate.studio->store); });
    QMainWindow& window = launch.delegate.windows().main->window();
    MainViewController& main = launch.delegate.windows().main->areas()->main;
    // The shot shown is the test's: the answers of the searches the window
    // runs, which know nothing of it, leave it.
    testing::probe(main).grid()->onSelect = {};
    testing::probe(main).viewer()->showResult(result);
    window.raise();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, testing::patienceMs));
    main.setFocus();
    ASSERT_TRUE(processEventsUntil(
        [&] { return main.hasFocus() && testing::probe(main).voiceNotes()->canDictate.has_value(); }));
    ASSERT_EQ(testing::probe(main).voiceNotes()->canDictate, true);
    ASSERT_TRUE(testing::probe(main).viewer()->state.current());

    // Held for the whole phrase while the server repeats the key some
    // hundred times: a repeat that looked like the key going up and down
    // again would end the note and start another.
    const FastKeyRepeat repeating;
    const CaptureDevice::Clock::time_point pressed = CaptureDevice::Clock::now();
    keyOnTheXServer(XK_v, true);
    ASSERT_TRUE(processEventsUntil([&] { return testing::probe(main).voiceNotes()->voiceHUD->isVisible(); }));
    ASSERT_TRUE(processEventsUntil([&] { return device.lastWordGiven(pressed).has_value(); }));
    const auto release = *device.lastWordGiven(pressed) + std::chrono::milliseconds(800);
    ASSERT_TRUE(processEventsUntil([&] { return CaptureDevice::Clock::now() >= release; }));
    // On a busy machine the dictation may lag behind the device.
    ASSERT_TRUE(processEventsUntil([&] { return testing::probe(main).voiceNotes()->voiceHUD->meter->fill() < 0.05; }));
    keyOnTheXServer(XK_v, false);
    ASSERT_TRUE(processEventsUntil([&] {
        return testing::probe(main).drawer()->views.trailingLabel->status().startsWith("noted: ");
    })) << testing::probe(main).drawer()->views.trailingLabel->status().toStdString();

    const nlohmann::json notes = launch.serving([&] {
        return callTool(launch, port, "notes", {{"shot", result.shot.id.raw}});
    })["notes"];
    ASSERT_EQ(notes.size(), 1u) << notes;
    const std::string text = notes[0]["text"];
    EXPECT_TRUE(testing::heardMostOf(expected, testing::wordsOf(text))) << text << " / " << joinWords(expected);
    EXPECT_EQ(notes[0]["start"], 0) << notes;
    EXPECT_EQ(notes[0]["end"], 4) << notes;
}

} // namespace
} // namespace tarnix

// A real X display, user defaults of the run's own, and the keymap the
// application ships, whose voice note key is V.
int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 1;
    }
    // The indexer's and the recogniser's workers keep their priority: beside
    // other test programs, a worker that stepped down would wait behind all
    // of them.
    tarnix::setThreadPriorityLowering(false);
    const tarnix::testing::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    tarnix::testing::quietLogs();
    QApplication application(argc, argv);
    {
        const tarnix::testing::ScopedVariable resources("TARNIX_RESOURCES", TARNIX_SOURCE_RESOURCES);
        tarnix::KeymapCenter::shared();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
