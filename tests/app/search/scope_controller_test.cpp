/*
 * Checks what the scope controller says about a project and which commands its menu offers. A test
 * hands a snapshot of projects, summaries, facts and indexing progress to update, then reads the
 * outcome through makeFacts or projectMenu. Commands end in a recording host, which notes them as
 * strings such as "merge 1 25" to be compared in order. The first three tests need no studio; the
 * last runs one on its own thread, because failed clips are fetched from the store and arrive
 * through the event loop after update has returned.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>

#include "app/pieces/speech_language_menu.h"
#include "app/search/scope_controller.h"
#include "app/studio_on_thread.h"
#include "recording_scope_host.h"
#include "search_fixture.h"
#include "store/clips.h"
#include "store/projects.h"

namespace tarnix {
namespace {

using testing::itemTitled;
using testing::processEventsUntil;

constexpr double day = 86400;

Project projectOf(std::int64_t id, std::string name, double created = 0) {
    Project project;
    project.id = ProjectID{id};
    project.name = std::move(name);
    project.createdAt = Date{created};
    return project;
}

Drive driveOf(std::string name, std::string mount, bool connected, std::int64_t clips = 4, std::int64_t unready = 0) {
    Drive drive;
    drive.name = std::move(name);
    drive.mount = std::move(mount);
    drive.connected = connected;
    drive.clips = clips;
    drive.unready = unready;
    return drive;
}

// The id is arbitrary: progress is matched to a project by the clip's projectID, which is what the
// cases vary.
Clip clipIn(ProjectID project) {
    Clip clip;
    clip.id = ClipID{900};
    clip.projectID = project;
    return clip;
}

// Separators become "-" and are not skipped, so a position in this list is also a position in
// menu.actions(). The failed clips test relies on that to find the item after a known one.
std::vector<std::string> titlesOf(const QMenu& menu) {
    std::vector<std::string> titles;
    for (const QAction* item : menu.actions()) titles.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    return titles;
}

// The rows that set several things at once fix which status wins: indexing comes first, then clips
// waiting to be indexed, then a package update, then failures.
TEST(ScopeController, FactsOfAProjectSayItsDrivesWhetherTheyAreAwayAndItsStatus) {
    const ProjectID shoot{1};
    struct Case {
        const char* name;
        std::vector<Drive> drives;
        std::optional<ProjectSummary> summary;
        std::optional<PackageUpdate> update;
        std::optional<IndexProgress> indexing;
        ProjectFacts facts;
    };
    // Three clips are done, so the current one is the fourth and the text reads "4 of 12".
    IndexProgress fourthOfTwelve;
    fourthOfTwelve.current = clipIn(shoot);
    fourthOfTwelve.clipsDone = 3;
    fourthOfTwelve.clipsTotal = 12;
    // The same progress, but on a clip of project 2. Project 1 must ignore its counts and use its
    // own summary, whose 7 gives "7 to index".
    IndexProgress elsewhere = fourthOfTwelve;
    elsewhere.current = clipIn(ProjectID{2});
    const PackageUpdate update{shoot, 5, "Ana", "Edit Bay"};
    const PackageUpdate nothingNew{shoot, 0, "Ana", "Edit Bay"};
    using Status = ProjectStatus;
    // The label names one drive and counts the others, so three cards read "A001 +2". A drive
    // mounted at "/" is left out: Shuttle beside the start-up disk reads "Shuttle" without "+1",
    // and the start-up disk alone gives an empty label and nothing to unplug. A project is away
    // when none of its drives is connected, so Shuttle away beside a connected Raid is not enough.
    const Case cases[] = {
        {"nothing known", {}, std::nullopt, std::nullopt, std::nullopt, {"", false, {Status::Quiet{}}}},
        {"three cards",
         {driveOf("A001", "/media/A001", true), driveOf("A002", "/media/A002", true),
          driveOf("A003", "/media/A003", true)},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {"A001 +2", false, {Status::Symbol{"eject", "", "Ready to unplug"}}}},
        {"one of two away",
         {driveOf("Shuttle", "/media/Shuttle", false), driveOf("Raid", "/media/Raid", true, 4, 1)},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {"Shuttle +1", false, {Status::Quiet{}}}},
        {"all away",
         {driveOf("Shuttle", "/media/Shuttle", false), driveOf("Disk", "/", false)},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {"Shuttle", true, {Status::Quiet{}}}},
        {"only the start-up disk",
         {driveOf("Disk", "/", true)},
         ProjectSummary{4, 4, 0, 0, 40, 60, 4},
         std::nullopt,
         std::nullopt,
         {"", false, {Status::Quiet{}}}},
        {"indexing despite failures",
         {},
         ProjectSummary{12, 3, 2, 7, 30, 60, 3},
         update,
         fourthOfTwelve,
         {"", false, {Status::Busy{"4 of 12"}}}},
        {"waiting to index",
         {},
         ProjectSummary{12, 3, 2, 7, 30, 60, 3},
         update,
         elsewhere,
         {"", false, {Status::Busy{"7 to index"}}}},
        {"update over failures",
         {},
         ProjectSummary{12, 10, 2, 0, 30, 60, 3},
         update,
         std::nullopt,
         {"", false, {Status::Symbol{"arrow.down.circle", "5", "New from Ana"}}}},
        {"update without new clips",
         {},
         std::nullopt,
         nothingNew,
         std::nullopt,
         {"", false, {Status::Symbol{"arrow.down.circle", "", "New from Ana"}}}},
        {"failures",
         {},
         ProjectSummary{12, 10, 2, 0, 30, 60, 3},
         std::nullopt,
         std::nullopt,
         {"", false, {Status::Symbol{"exclamationmark.triangle", "2", "2 failed"}}}},
    };
    testing::RecordingScopeHost host;
    for (const Case& c : cases) {
        // A new controller for each row, so that no update or summary of an earlier row can decide
        // a later one.
        ScopeController scope(host);
        ScopeController::Facts facts;
        facts.drives[shoot] = c.drives;
        // An absent update must leave no key behind. A default one would count as an update, since
        // even zero new clips show the arrow.
        if (c.update) facts.updates[shoot] = *c.update;
        std::unordered_map<ProjectID, ProjectSummary> summaries;
        if (c.summary) summaries[shoot] = *c.summary;
        scope.update({projectOf(1, "Shoot")}, summaries, facts, c.indexing);
        EXPECT_EQ(scope.makeFacts(shoot), c.facts) << c.name;
    }
    EXPECT_FALSE(ScopeController(host).makeFacts(shoot)) << "a project it does not hold";
}

// Besides project 1 there are 25 candidates, five more than the submenu lists. Ordered by their
// latest day they run 25, 24, 23 and so on, so index i holds project 25 - i and index 19 holds
// "Day 6". Project 26 has no span and is placed by its creation date, just after day 3, which is
// past the cut; ranked by id it would come first and push "Day 23" from index 2.
TEST(ScopeController, MergeIntoListsTheTwentyMostRecentOtherProjectsWithDatesForSharedNames) {
    testing::RecordingScopeHost host;
    ScopeController scope(host);
    std::vector<Project> projects{projectOf(1, "Shoot")};
    ScopeController::Facts facts;
    // Project n ends on day n; the two latest share a name; project 26 has
    // no span and was made on day 3.
    for (std::int64_t n = 2; n <= 25; ++n) {
        projects.push_back(projectOf(n, n >= 24 ? "Pickups" : "Day " + std::to_string(n)));
        facts.spans[ProjectID{n}] = ShootSpan{Date{(n - 1) * day}, Date{n * day}};
    }
    projects.push_back(projectOf(26, "Unshot", 3 * day + 1));
    scope.update(projects, {}, facts, std::nullopt);

    const std::unique_ptr<QMenu> menu = scope.projectMenu(ProjectID{1});
    const QAction* merge = itemTitled(*menu, "Merge Into");
    ASSERT_NE(merge, nullptr);
    const QMenu& into = *merge->menu();
    ASSERT_EQ(into.actions().size(), 20);
    EXPECT_TRUE(into.actions()[0]->text().startsWith("Pickups (")) << into.actions()[0]->text().toStdString();
    EXPECT_TRUE(into.actions()[1]->text().startsWith("Pickups ("));
    // The text in brackets must differ as well, or the two projects would still look alike. A name
    // held once, such as "Day 23", stays bare.
    EXPECT_NE(into.actions()[0]->text(), into.actions()[1]->text());
    EXPECT_EQ(into.actions()[2]->text(), "Day 23");
    EXPECT_EQ(into.actions()[19]->text(), "Day 6");
    // The call names the menu's project first and the target second, which also proves that the
    // upper "Pickups" is project 25 and not 24.
    into.actions()[0]->trigger();
    EXPECT_EQ(host.calls, std::vector<std::string>{"merge 1 25"});

    scope.update({projectOf(1, "Shoot")}, {}, {}, std::nullopt);
    EXPECT_EQ(itemTitled(*scope.projectMenu(ProjectID{1}), "Merge Into"), nullptr) << "no other project";
    EXPECT_FALSE(scope.projectMenu(ProjectID{2}));
}

TEST(ScopeController, TheProjectMenuOffersWhatTheProjectHasAndItsItemsCarryItsCommands) {
    const ProjectID shoot{1};
    testing::RecordingScopeHost host;
    ScopeController scope(host);
    ScopeController::Facts facts;
    facts.updates[shoot] = PackageUpdate{shoot, 3, "Ana", "Edit Bay"};
    // The followed flag decides between "Stop Following" and "Follow", and between "off" and "on"
    // in the command. The title drops the trailing slash of "/media/Card A/" to get at the
    // folder's name, while the command carries the path as stored, slash included.
    facts.folders[shoot] = {ProjectFolder{shoot, "/media/Card A/", std::nullopt, true, std::nullopt},
                            ProjectFolder{shoot, "/media/Card B", std::nullopt, false, std::nullopt}};
    PackageRecord published;
    published.project = shoot;
    published.role = PackageRecord::Role::published;
    facts.packages[shoot] = published;
    scope.update({projectOf(1, "Shoot"), projectOf(2, "Other")}, {}, facts, std::nullopt);
    EXPECT_EQ(titlesOf(*scope.projectMenu(shoot)),
              (std::vector<std::string>{"Make Current", "Add Media…", "Update from Ana", "Stop Following Card A",
                                        "Follow Card B", "Merge Into", "Publish Again", "-", "Reindex…",
                                        "Reindex Audio", "Relabel Shots", "-", "Delete Project…"}));

    const std::unique_ptr<QMenu> menu = scope.projectMenu(shoot);
    // "Merge Into" merely opens a submenu and is passed over like the two separators, so ten of
    // the thirteen entries are triggered and ten calls are expected, in menu order.
    for (QAction* item : menu->actions())
        if (!item->isSeparator() && !item->menu()) item->trigger();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"current 1", "add 1", "update 1", "follow 1 /media/Card A/ off",
                                                    "follow 1 /media/Card B on", "publish 1", "reindex 1", "audio 1",
                                                    "relabel 1", "delete 1"}));

    // A copied package, or none, is published anew.
    facts.packages[shoot].role = PackageRecord::Role::copied;
    scope.update(scope.projects, {}, facts, std::nullopt);
    EXPECT_NE(itemTitled(*scope.projectMenu(shoot), "Publish…"), nullptr);
    facts.packages.clear();
    scope.update(scope.projects, {}, facts, std::nullopt);
    EXPECT_NE(itemTitled(*scope.projectMenu(shoot), "Publish…"), nullptr);
}

// The summary gives the number of failures at once, but the clips themselves must be fetched, so
// the item is missing right after update and appears when scope.failed holds the project. Going
// away needs no fetch: a summary without failures is enough.
TEST(ScopeController, FailedClipsAreOfferedOnceFetchedAndGoWhenTheProjectNoLongerReportsThem) {
    testing::StudioOnThread service;
    const ProjectID shoot = service.thread.run([&] { return createProject(*service.store, "Shoot", {}, true).id; });
    service.thread.run([&] {
        for (const char* name : {"/footage/a.mov", "/footage/b.mov", "/footage/c.mov"}) {
            const ClipID clip = addClip(*service.store, shoot, name, std::nullopt, MediaKind::video, std::nullopt)->id;
            if (std::string(name) != "/footage/c.mov")
                setIndexState(*service.store, clip, IndexState::failed, "Unsupported file: " + std::string(name));
        }
    });
    testing::RecordingScopeHost host;
    ScopeController scope(host);
    scope.studio = service.link.get();
    SpeechLanguageMenu speech(*service.link, shoot, host);
    host.speech = &speech;
    ProjectSummary failing;
    failing.clips = 3;
    failing.failed = 2;
    scope.update({projectOf(shoot.raw, "Shoot")}, {{shoot, failing}}, {}, std::nullopt);
    EXPECT_EQ(itemTitled(*scope.projectMenu(shoot), "Show Failed Clips (2)"), nullptr) << "not fetched yet";

    // The fetched clips arrive through the event loop, so the test has to keep it turning; a plain
    // sleep would not let them in.
    ASSERT_TRUE(processEventsUntil([&] { return scope.failed.contains(shoot); }));
    const std::unique_ptr<QMenu> menu = scope.projectMenu(shoot);
    QAction* failed = itemTitled(*menu, "Show Failed Clips (2)");
    ASSERT_NE(failed, nullptr);
    QAction* language = itemTitled(*menu, "Speech Language");
    ASSERT_NE(language, nullptr);
    ASSERT_NE(language->menu(), nullptr);
    EXPECT_EQ(titlesOf(*menu).at(std::size_t(menu->actions().indexOf(failed)) + 1), "Speech Language");
    failed->trigger();
    EXPECT_EQ(host.calls, std::vector<std::string>{"failed"});

    scope.update(scope.projects, {{shoot, ProjectSummary{}}}, {}, std::nullopt);
    EXPECT_TRUE(scope.failed.empty()) << "at once, before any fetch";
    EXPECT_EQ(itemTitled(*scope.projectMenu(shoot), "Show Failed Clips (2)"), nullptr);
}

} // namespace
} // namespace tarnix
