#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>
#include <optional>
#include <vector>

#include "app/areas_view_controller.h"
#include "app/kit/area.h"
#include "app/kit/user_defaults.h"
#include "app/library/project_list_controller.h"
#include "app/library_view_controller.h"
#include "app/studio_on_thread.h"
#include "store/clips.h"
#include "store/projects.h"

namespace tarnix {
namespace {

// The library and the work area of a main window over a real studio.
struct Window {
    bool noneRemembered = [] {
        userDefaults()->remove("currentProject");
        return true;
    }();
    testing::StudioOnThread service;
    QMainWindow window;
    AreasViewController& areas = *new AreasViewController(*service.link);

    Window() {
        window.setCentralWidget(&areas);
        window.resize(1440, 860);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~Window() { userDefaults()->remove("currentProject"); }
};

// A project with clips still to index says so on its row of the library.
TEST(LibraryWiring, AProjectsRowTellsWhatIsLeftToIndex) {
    Window shown;
    const ProjectID project = shown.service.thread.run([&] {
        StudioStore& store = *shown.service.store;
        const ProjectID made = createProject(store, "Harbour", {}, true).id;
        for (const char* path : {"/footage/A.mov", "/footage/B.mov"})
            insertClip(store, made, path, std::nullopt, MediaKind::video, 10);
        return made;
    });
    shown.areas.main.openProject(project);
    shown.areas.setArea(Area::library);
    ProjectListController& list = shown.areas.library.list;
    ASSERT_TRUE(list.facts);
    const auto status = [&]() -> QString {
        const std::optional<ProjectFacts> facts = list.facts(project);
        if (!facts) return {};
        const auto* busy = std::get_if<ProjectStatus::Busy>(&facts->status.value);
        return busy ? busy->text : QString();
    };
    ASSERT_TRUE(testing::processEventsUntil([&] { return status() == "2 to index"; })) << status().toStdString();
    EXPECT_FALSE(list.facts(ProjectID{999})) << "a project the window does not know";
}

} // namespace
} // namespace tarnix
