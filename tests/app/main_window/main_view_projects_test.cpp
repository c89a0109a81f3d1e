#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/kit/user_defaults.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_drawer.h"
#include "app/main_window/main_view_projects.h"
#include "app/main_window/main_view_scope.h"
#include "app/main_window/work_surface.h"
#include "app/studio_on_thread.h"
#include "store/focus.h"
#include "store/projects.h"
#include "store/usage.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;

// The work area as far as the projects use it: the root their studio calls
// and their timer live on, and the searches they ask for.
class ProjectsSurface final : public WorkSurface {
public:
    KeyView& view() override { return root; }
    const KeyView& view() const override { return root; }
    void showStatus(const QString&) override {}
    void holdStatus(const QString&, double) override {}
    void setFocus(MainViewState::Focus) override {}
    void setBrowse(Browse) override {}
    ResultUnit resultUnit() const override { return ResultUnit::moments; }
    void syncKeyboardFocus() override {}
    void runSearch(bool force) override { searches.push_back(force); }
    void closeCompletions() override {}
    void showElsewhere(const std::string&, const SearchScope&, const std::vector<ShotResult>&) override {}
    void refreshStacked() override {}
    bool inMainWindow() const override { return true; }

    KeyView root;
    // The `force` of each search asked for.
    std::vector<bool> searches;
};

// The projects topic alone over a real studio: the title row's texts and
// the scope chip's row are real widgets, the drawer, the viewer, the search
// and the scope menu are left out, and the window's hooks write down what
// they are told. No "currentProject" default is left behind.
struct ProjectsAlone {
    ProjectsAlone() { userDefaults()->remove("currentProject"); }
    ~ProjectsAlone() {
        // The answers still on their way find the topic in place.
        service.drain();
        userDefaults()->remove("currentProject");
    }

    Project create(const std::string& name) {
        return service.thread.run([&] { return createProject(*service.store, name, {}, true); });
    }
    void storeCurrent(std::optional<ProjectID> project) {
        service.thread.run([&] { setCurrentProject(*service.store, project); });
    }
    std::optional<ProjectID> storedCurrent() {
        return service.thread.run([&] { return currentProject(*service.store); });
    }
    std::optional<std::string> currentName() const {
        return projects.current ? std::optional(projects.current->name) : std::nullopt;
    }
    static QWidget* chipRow(QWidget& parent) {
        auto* row = new QWidget(&parent);
        new QHBoxLayout(row);
        return row;
    }

    testing::StudioOnThread service;
    ProjectsSurface surface;
    QPushButton* crumbButton = new QPushButton(&surface.root);
    QLabel* scopeLabel = new QLabel(&surface.root);
    QLabel* shotCountLabel = new QLabel(&surface.root);
    QWidget* scopeChip = chipRow(surface.root);
    QWidget* targetChip = chipRow(surface.root);
    DrawerController* drawer = nullptr;
    ViewerController* viewer = nullptr;
    std::unique_ptr<SearchFlow> search;
    ScopeController* scopeMenu = nullptr;
    std::vector<std::pair<QString, QString>> titles;
    int changes = 0;
    std::function<void(const QString&, const QString&)> onTitle =
        [this](const QString& title, const QString& subtitle) { titles.emplace_back(title, subtitle); };
    std::function<void()> onProjectsChanged = [this] { ++changes; };
    std::optional<IndexProgress> lastProgress;
    MainViewDrawer drawerPane{drawer};
    MainViewScope scope{*service.link, scopeChip, targetChip, drawerPane, surface, [] {}};
    MainViewProjects projects{*service.link,
                              {.crumbButton = crumbButton,
                               .scopeLabel = scopeLabel,
                               .shotCountLabel = shotCountLabel,
                               .drawer = drawer,
                               .viewer = viewer,
                               .search = search,
                               .scopeMenu = scopeMenu,
                               .onTitle = onTitle,
                               .onProjectsChanged = onProjectsChanged},
                              scope,
                              lastProgress,
                              surface,
                              [] {}};
};

// The studio's current project wins over the one made last; the choice is
// made once, told once, and ends in one refresh and one forced search.
TEST(MainViewProjects, TheFirstLoadChoosesTheStudiosCurrentProjectOnceAndSearches) {
    ProjectsAlone alone;
    const Project alpha = alone.create("Alpha");
    alone.create("Beta");
    alone.storeCurrent(alpha.id);
    int loads = 0;
    alone.projects.didLoad.listen(alone.surface.root, [&loads] { ++loads; });

    alone.projects.load();
    ASSERT_TRUE(processEventsUntil([&] { return !alone.surface.searches.empty(); }));
    EXPECT_EQ(alone.currentName(), "Alpha");
    EXPECT_EQ(alone.projects.all().size(), 2U);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(alone.changes, 1);
    EXPECT_EQ(alone.crumbButton->text(), "Alpha");
    EXPECT_EQ(alone.titles, (std::vector<std::pair<QString, QString>>{{"Alpha", "0 shots"}}));
    EXPECT_EQ(alone.surface.searches, std::vector<bool>{true});

    alone.projects.load();
    alone.service.drain();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(alone.changes, 1);
    EXPECT_EQ(alone.surface.searches.size(), 1U);
}

// A change of the current project's id goes to the studio once and to every
// other window; a fresher copy of the same project goes nowhere.
TEST(MainViewProjects, ASwitchTellsTheStudioAndTheOtherWindowsOnlyWhenTheIdChanges) {
    ProjectsAlone alone;
    const Project alpha = alone.create("Alpha");
    QObject otherWindow;
    std::vector<std::optional<ProjectID>> heard;
    bool heardItself = false;
    alone.service.link->fanout().project.listen(
        otherWindow, [&heard](const std::optional<ProjectID>& project) { heard.push_back(project); });
    alone.service.link->fanout().project.listen(
        alone.surface.root, [&heardItself](const std::optional<ProjectID>&) { heardItself = true; });
    int switches = 0;
    alone.projects.onSwitched = [&switches] { ++switches; };
    const std::int64_t mark = alone.service.thread.run([&] { return lastTimingID(*alone.service.store); });
    const auto toldStudio = [&] {
        alone.service.drain();
        return alone.service.thread
            .run([&] { return timingsAfter(*alone.service.store, mark, {"set_current_project"}); })
            .size();
    };

    alone.projects.setCurrent(alpha);
    EXPECT_EQ(toldStudio(), 1U);
    EXPECT_EQ(alone.storedCurrent(), alpha.id);
    EXPECT_EQ(heard, std::vector<std::optional<ProjectID>>{alpha.id});
    EXPECT_EQ(switches, 1);

    Project fresher = alpha;
    fresher.name = "Alpha, renamed";
    alone.projects.setCurrent(fresher);
    EXPECT_EQ(alone.currentName(), "Alpha, renamed");
    EXPECT_EQ(toldStudio(), 1U);
    EXPECT_EQ(heard.size(), 1U);
    EXPECT_EQ(switches, 1);

    alone.projects.setCurrent(std::nullopt);
    EXPECT_EQ(toldStudio(), 2U);
    EXPECT_EQ(alone.storedCurrent(), std::nullopt);
    EXPECT_EQ(heard, (std::vector<std::optional<ProjectID>>{alpha.id, std::nullopt}));
    EXPECT_EQ(switches, 2);
    EXPECT_FALSE(heardItself);
}

// Another window's project is opened after reading the projects again, one
// this window has not read yet too; another window having none, the current
// project again, or an id the studio no longer has changes nothing.
TEST(MainViewProjects, AnotherWindowsProjectIsOpenedAndItsNoneChangesNothing) {
    ProjectsAlone alone;
    const Project alpha = alone.create("Alpha");
    alone.storeCurrent(alpha.id);
    alone.projects.load();
    ASSERT_TRUE(processEventsUntil([&] { return alone.surface.searches.size() == 1; }));

    for (const std::optional<ProjectID>& unchanging : {std::optional<ProjectID>(), std::optional(alpha.id)}) {
        alone.projects.announced(unchanging);
        alone.service.drain();
    }
    EXPECT_EQ(alone.currentName(), "Alpha");
    EXPECT_EQ(alone.changes, 1);
    EXPECT_EQ(alone.surface.searches.size(), 1U);

    const Project gamma = alone.create("Gamma");
    alone.projects.announced(gamma.id);
    ASSERT_TRUE(processEventsUntil([&] { return alone.surface.searches.size() == 2; }));
    EXPECT_EQ(alone.currentName(), "Gamma");
    EXPECT_EQ(alone.projects.all().size(), 2U);
    EXPECT_EQ(alone.crumbButton->text(), "Gamma");
    EXPECT_EQ(alone.titles.back().first, "Gamma");

    alone.projects.announced(ProjectID{999});
    alone.service.drain();
    EXPECT_EQ(alone.currentName(), "Gamma");
    EXPECT_EQ(alone.surface.searches.size(), 2U);
}

// The title row and the window's title follow the projects: the hint of an
// empty studio, then the project and the shots its scope counts. A window
// without a project takes up the one made current elsewhere; one that has a
// project keeps it.
TEST(MainViewProjects, TheRefreshWritesTheTitleTextsAndTellsTheWindow) {
    ProjectsAlone alone;
    std::vector<SearchScope> counted;
    alone.scope.shotCounter = [&counted](Studio&, const SearchScope& scope) -> std::int64_t {
        counted.push_back(scope);
        return 3;
    };
    int applied = 0;
    const auto refreshed = [&] {
        const int before = applied;
        alone.projects.refresh([&applied] { ++applied; });
        return processEventsUntil([&] { return applied > before; });
    };

    ASSERT_TRUE(refreshed());
    EXPECT_EQ(alone.crumbButton->text(), "No project");
    EXPECT_TRUE(alone.scopeLabel->text().startsWith("add media to start")) << alone.scopeLabel->text().toStdString();
    EXPECT_EQ(alone.shotCountLabel->text(), "");
    EXPECT_EQ(alone.titles, (std::vector<std::pair<QString, QString>>{{"", ""}}));
    EXPECT_EQ(alone.changes, 1);
    EXPECT_EQ(counted, std::vector<SearchScope>{{SearchScope::Everything{}}}) << "nothing current counts everything";

    const Project shoot = alone.create("Shoot");
    alone.storeCurrent(shoot.id);
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(alone.currentName(), "Shoot");
    EXPECT_EQ(alone.crumbButton->text(), "Shoot");
    EXPECT_EQ(alone.scopeLabel->text(), "");
    EXPECT_EQ(alone.shotCountLabel->text(), "3 shots");
    EXPECT_EQ(alone.titles.back(), std::make_pair(QString("Shoot"), QString("3 shots")));
    EXPECT_EQ(counted.back(), SearchScope{SearchScope::Project{shoot.id}});

    const Project other = alone.create("Other");
    alone.storeCurrent(other.id);
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(alone.currentName(), "Shoot");
    EXPECT_EQ(alone.projects.all().size(), 2U);
    EXPECT_EQ(alone.changes, 3);
}

// Two refreshes asked one after the other, the studio renaming the project
// between their readings: the first answer, now stale, writes nothing and
// runs nothing.
TEST(MainViewProjects, ARefreshReplacedMeanwhileAppliesNothing) {
    ProjectsAlone alone;
    const Project alpha = alone.create("Alpha");
    alone.storeCurrent(alpha.id);
    bool firstRan = false;
    bool secondRan = false;

    alone.projects.refresh([&firstRan] { firstRan = true; });
    alone.service.thread.run([&] { renameProject(*alone.service.store, alpha.id, "Renamed"); });
    alone.projects.refresh([&secondRan] { secondRan = true; });
    ASSERT_TRUE(processEventsUntil([&] { return secondRan; }));
    alone.service.drain();

    EXPECT_FALSE(firstRan);
    EXPECT_EQ(alone.titles, (std::vector<std::pair<QString, QString>>{{"Renamed", "0 shots"}}));
    EXPECT_EQ(alone.changes, 1);
    EXPECT_EQ(alone.crumbButton->text(), "Renamed");
    EXPECT_EQ(alone.currentName(), "Renamed");
}

} // namespace
} // namespace tarnix
