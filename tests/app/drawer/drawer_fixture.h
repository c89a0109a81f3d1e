#pragma once

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/drawer/drawer_controller.h"
#include "app/keys/keymap_center.h"
#include "app/kit/responder_chain.h"
#include "app/kit/user_defaults.h"
#include "app/main_window_controller.h"
#include "app/pieces/thumbnail_cache.h"
#include "app/shell/loop_menus.h"
#include "app/shell/main_menu.h"
#include "app/studio_on_thread.h"
#include "app/window_menus.h"
#include "core/studio/studio.h"
#include "recording_drawer_host.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "store/usage.h"
#include "support/patience.h"
#include "support/scoped_variable.h"
#include "support/test_adapters.h"
#include "support/work_area_probe.h"

namespace tarnix::testing {

// Pictures at once, in a colour of the clip's own.
class TintSource final : public ThumbnailSource {
public:
    void picture(const Clip& clip, double, std::stop_token, std::function<void(std::optional<Picture>)> done) override {
        const std::int64_t wide = 64;
        const std::int64_t high = 36;
        std::vector<std::uint8_t> bytes(std::size_t(wide * high * 4));
        for (std::size_t at = 0; at < bytes.size(); at += 4) {
            bytes[at] = std::uint8_t(40 + 70 * (clip.id.raw % 3));
            bytes[at + 1] = std::uint8_t(60 + 50 * (clip.id.raw % 4));
            bytes[at + 2] = std::uint8_t(90 + 40 * (clip.id.raw % 2));
            bytes[at + 3] = 255;
        }
        done(Picture(wide, high, std::move(bytes)));
    }
    void levels(const Shot&, const Clip&, std::int64_t, std::stop_token,
                std::function<void(std::vector<float>)> done) override {
        done({});
    }
};

// The keymap the application ships, made once for the run.
inline void loadShippedKeymap() {
    const ScopedVariable resources("TARNIX_RESOURCES", TARNIX_SOURCE_RESOURCES);
    KeymapCenter::shared();
}

// A drawer over a real studio with one project, in a window 1440 × 900
// whose foot holds the drawer's slot, as the work area does.
struct DrawerStudio {
    StudioOnThread service;
    ProjectID project = service.thread.run([this] { return createProject(*service.store, "Shoot", {}, true).id; });
    ThumbnailCache cache{std::make_unique<TintSource>()};
    QWidget window;
    QWidget* slot = new QWidget(&window);
    RecordingDrawerHost host;
    DrawerController* drawer;

    DrawerStudio() {
        loadShippedKeymap();
        userDefaults()->remove("drawerHeight");
        window.resize(1440, 900);
        slot->setGeometry(12, 500, 1416, 40);
        drawer = new DrawerController(*service.link, cache, host, slot);
        drawer->setGeometry(0, 0, 1416, 40);
        window.show();
        QApplication::processEvents();
    }
    ~DrawerStudio() {
        delete drawer;
        service.thread.run([] {});
        userDefaults()->remove("drawerHeight");
    }

    // A clip of the duration and rate with one shot over all of it.
    ShotID shot(const std::string& name, double duration, double fps = 25, MediaKind kind = MediaKind::video) {
        return service.thread.run([&] {
            StudioStore& store = *service.store;
            const ClipID clip = addClip(store, project, "/footage/" + name, std::nullopt, kind, std::nullopt)->id;
            updateClipProbe(store, clip, duration, fps, 1920, 1080, kind, false, std::nullopt, std::nullopt);
            std::vector<NewShot> shots{{{0, duration}, 0, std::vector<float>(StudioStore::vectorValues, 0.0f)}};
            return replaceShots(store, clip, shots).front().id;
        });
    }
    StackID stack(const std::string& name, std::optional<double> target = std::nullopt) {
        return service.thread.run([&] {
            const Stack made = insertStack(*service.store, project, name, std::nullopt);
            if (target) setStackTarget(*service.store, made.id, target);
            return made.id;
        });
    }
    RangeID select(StackID stack, ShotID shot, double in, double out,
                   std::optional<std::string> moment = std::nullopt) {
        return service.thread.run([&] {
            return insertRange(*service.store, stack, shot, {in, out}, std::nullopt, moment, std::nullopt).id;
        });
    }
    // `count` selects of `seconds` each on one clip.
    std::vector<RangeID> fill(StackID stack, int count, double seconds, const std::string& clip = "A001.mov") {
        const ShotID on = shot(clip, std::max(60.0, seconds));
        std::vector<RangeID> made;
        for (int index = 0; index < count; ++index) made.push_back(select(stack, on, 0, seconds));
        return made;
    }
    std::vector<Range> rangesOf(StackID stack) {
        return service.thread.run([&] { return ranges(*service.store, stack); });
    }
    std::vector<Stack> stacksNow() {
        return service.thread.run([&] { return stacks(*service.store, project); });
    }
    std::int64_t commandsRun(const std::string& action) {
        return service.thread.run(
            [&] { return scalarCount(*service.store, "SELECT count(*) FROM timing WHERE action = '" + action + "'"); });
    }

    // Runs a reload of the project to its end.
    void reload(std::optional<StackID> selecting = std::nullopt) {
        drawer->state.setProject(project);
        bool done = false;
        drawer->reload(selecting, [&] { done = true; });
        ASSERT_TRUE(processEventsUntil([&] { return done; }));
        settle();
    }
    // Every reload, summary and thumbnail load has ended.
    void settle() {
        // Answers already posted to this thread start their reloads first.
        QApplication::processEvents();
        ASSERT_TRUE(
            processEventsUntil([&] { return drawer->running.reloads == 0 && drawer->running.background == 0; }));
        QApplication::processEvents();
    }
    void open() {
        drawer->applyExpanded(true);
        slot->setGeometry(12, 900 - 12 - drawer->heights.drawer, 1416, drawer->heights.drawer);
        QApplication::processEvents();
    }
    std::vector<int> selection() const { return drawer->state.selectedIndices(); }
};

// The main window as the application builds it, menu bar and keymap
// included, over a studio (of the given analyzers) whose one project holds
// the stack "Stack 1" and an empty history: shown, active, its drawer
// loaded, the keys in the work area. Keys and clicks go to the window as
// the desktop sends them.
struct DrawerWindow {
    // Nothing at the end of the chain takes an item.
    struct Nobody final : Responder {
        bool answers(std::string_view) const override { return false; }
        void perform(std::string_view, QAction&) override {}
    };

    StudioOnThread service;
    ProjectID project = service.thread.run([this] { return createProject(*service.store, "Shoot", {}, true).id; });
    StackID stack =
        service.thread.run([this] { return insertStack(*service.store, project, "Stack 1", std::nullopt).id; });
    Nobody nobody;
    ResponderChain chain{nobody};
    MainWindowController controller{*service.link, std::nullopt};
    LoopMenus loops{[this] { return &main(); }};
    MainMenu menus{chain, loops.makeMenus()};
    DrawerController& drawer = *probe(main()).drawer();

    DrawerWindow() : DrawerWindow(plainAdapters()) {}
    explicit DrawerWindow(StudioAdapters adapters) : service(std::move(adapters)) {
        loadShippedKeymap();
        showWithMenus(controller.window(), menus);
        EXPECT_TRUE(processEventsUntil([&] { return main().currentProject().has_value(); }));
        bool reloaded = false;
        drawer.reload(stack, [&] { reloaded = true; });
        EXPECT_TRUE(processEventsUntil([&] { return reloaded && drawer.state.currentStack().has_value(); }));
        // What setting up the studio left to undo is no part of a test.
        service.thread.run([this] { service.studio->undoManager.removeAllActions(); });
        main().QWidget::setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    ~DrawerWindow() { KeymapCenter::shared().setMainMenu(nullptr); }

    MainViewController& main() const { return controller.areas()->main; }
    QWindow& desktop() { return *controller.window().windowHandle(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&desktop(), key, modifiers);
    }
    QPoint centreOf(const QWidget& widget) const { return widget.mapTo(&controller.window(), widget.rect().center()); }
    bool clickable(const QWidget& widget) const { return controller.window().childAt(centreOf(widget)) == &widget; }
    void click(const QWidget& widget) { QTest::mouseClick(&desktop(), Qt::LeftButton, {}, centreOf(widget)); }
    void type(const char* text) {
        for (const char* letter = text; *letter != '\0'; ++letter) QTest::keyClick(&desktop(), *letter);
    }
    std::string undoTitleInTheOpenMenu() { return testing::undoTitleInTheOpenMenu(controller.window(), menus); }
    // What the studio holds once every command sent to it so far has run.
    Stack stored() {
        return service.thread.run([this] { return *tarnix::stack(*service.store, stack); });
    }
    std::string undoStep() {
        return service.thread.run([this] { return service.studio->undoManager.undoActionName(); });
    }
};

} // namespace tarnix::testing
