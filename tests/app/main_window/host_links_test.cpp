/*
 * Drives a real MainViewController through the hosts, menu actions and keys of its labels and
 * people flows, and checks what reaches the query field, the area, the library and the status
 * line. The store is read and written with jobs on the studio's thread, while results come back
 * through the event loop, so whatever follows a search is awaited with processEventsUntil. Two
 * fixtures wrap the real search command: one counts the searches, the other can hold them at a
 * gate so that a test can look at the status line between the asking and the answer.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTest>
#include <atomic>
#include <memory>
#include <vector>

#include "app/areas_view_controller.h"
#include "app/drawer/drawer_controller.h"
#include "app/keys/key_chord.h"
#include "app/kit/status_line.h"
#include "app/labels/banner.h"
#include "app/labels/labels_controller.h"
#include "app/labels/labels_fixture.h"
#include "app/labels/labels_flow.h"
#include "app/labels/labels_host.h"
#include "app/main_window/main_view_controller.h"
#include "app/people/people_controller.h"
#include "app/people/people_flow.h"
#include "app/people/people_host.h"
#include "app/search/query_field.h"
#include "app/search/search_flow.h"
#include "app/studio_on_thread.h"
#include "store/clips.h"
#include "store/faces.h"
#include "store/labels.h"
#include "store/people.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/shots.h"
#include "support/gate.h"
#include "support/patience.h"
#include "support/people_fixture.h"
#include "support/unit_vectors.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;

// A work area over a real studio with the project Wedding, read, recording
// the areas asked for and the searches run.
struct HostedWorkArea {
    testing::StudioOnThread service;
    // Members are built in the order they stand in, and this one already runs a job on the
    // service, as the controller below needs its link. The service has to stay first.
    Project wedding = service.thread.run([this] { return createProject(*service.store, "Wedding", {}, true); });
    std::unique_ptr<MainViewController> owned = std::make_unique<MainViewController>(*service.link);
    MainViewController& main = *owned;
    std::vector<Area> areas;
    // Shared and atomic because the search command keeps its own share and may count on another
    // thread while a test reads it.
    std::shared_ptr<std::atomic<int>> searches = std::make_shared<std::atomic<int>>(0);

    HostedWorkArea() {
        probe(main).projects().set({wedding});
        probe(main).projects().loaded = true;
        main.setOnWantsArea([this](Area area) { areas.push_back(area); });
        // The real command is fetched while the argument is built, before setCommand replaces it.
        // The wrapper counts and then passes the request on, so searches still answer as they
        // would without it.
        testing::probe(main).search()->setCommand(
            [searches = searches, real = testing::probe(main).search()->command()](Studio& studio,
                                                                                   const SearchRequest& ask) {
                ++*searches;
                return real(studio, ask);
            });
    }
    ~HostedWorkArea() {
        // run hands back its job's result, so it returns only when the job has run. The destructor
        // thus meets the studio's thread once more before the controller and then the service are
        // destroyed.
        service.thread.run([] {});
    }
};

TEST(LabelsWiring, AGapsShotsAreSearchedForLookAlikesInTheCullArea) {
    HostedWorkArea window;
    // Building the window may have searched already, so the test looks for one search more than
    // this and not for a fixed count.
    const int before = *window.searches;
    testing::probe(window.main).labelsHost()->showShotsLike(ShotID{12});
    EXPECT_EQ(testing::probe(window.main).queryField()->text(), "like:12");
    // Must stop the test when it fails, as the next line reads the first element.
    ASSERT_EQ(window.areas.size(), 1U);
    EXPECT_EQ(window.areas[0], Area::cull);
    EXPECT_TRUE(processEventsUntil([&] { return *window.searches == before + 1; }));
}

// The people page's search in cull rewrites what the query field holds.
TEST(PeopleWiring, ASearchInCullRewritesTheQueryFieldAndSearchesInTheCullArea) {
    HostedWorkArea window;
    testing::probe(window.main).queryField()->setText(R"(beach -night person:bob)");
    std::vector<std::string> typed;
    testing::probe(window.main).peopleHost()->searchInCull([&](const std::string& text) {
        typed.push_back(text);
        return std::string("beach -night person:ann");
    });
    // Comparing the whole list also proves that the callback ran exactly once, with bob's term
    // still in the text.
    EXPECT_EQ(typed, std::vector<std::string>{"beach -night person:bob"});
    EXPECT_EQ(window.areas, (std::vector<Area>{Area::cull}));
    EXPECT_EQ(testing::probe(window.main).queryField()->text(), QString("beach -night person:ann"));
    // The field changes at once, but the shown query follows only when the search has come through
    // the event loop.
    ASSERT_TRUE(processEventsUntil(
        [&] { return testing::probe(window.main).search()->shownQuery() == QString("beach -night person:ann"); }));
}

TEST(LabelsWiring, TheMenuItemAndTheKeyAskForTheLabelsDestination) {
    HostedWorkArea window;
    std::vector<LibraryDestination> asked;
    window.main.setOnWantsLibrary([&](const LibraryDestination& destination) { asked.push_back(destination); });
    ASSERT_TRUE(window.main.answers("openLabels"));
    QAction item;
    window.main.perform("openLabels", item);
    // Ctrl+Shift+L as a real event: the chord is read from it, and the same event goes along with
    // the action.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    probe(window.main).keys().performAction("labels.open", *KeyChord::fromEvent(key), key);
    // One entry for the menu item and one for the key, so both ways must ask, and for the same
    // destination.
    EXPECT_EQ(asked, (std::vector<LibraryDestination>{LibraryDestination::labels(), LibraryDestination::labels()}));
}

TEST(LabelsWiring, TheLibraryHostsThePageAtItsLabelsDestination) {
    testing::StudioOnThread service;
    // No setOnWantsLibrary here: the areas controller has to carry the request to its library by
    // itself.
    AreasViewController areas(*service.link);
    areas.resize(1300, 900);
    areas.show();
    testing::probe(areas.main).labels()->openLabels();
    EXPECT_EQ(areas.area(), Area::library);
    ASSERT_TRUE(testing::probe(areas.main).labels()->labelsController);
    QWidget& view = testing::probe(areas.main).labels()->labelsController->view();
    // The page must sit in the library's own widget tree; that its controller exists would not
    // show this.
    EXPECT_TRUE(areas.library.isAncestorOf(&view));
    EXPECT_TRUE(processEventsUntil(
        [&] { return !testing::probe(areas.main).labels()->labelsController->summary->text().isEmpty(); }));
    testing::probe(areas.main).labels()->chooseLabels();
    EXPECT_FALSE(testing::probe(areas.main).labels()->labelsController->banner->isHidden());
    service.thread.run([] {});
}

// Counts the answers the search shows.
struct AnswerCount final : SearchFollower {
    int shown = 0;
    void answerShown() override { ++shown; }
};

// A main window's work area that counts its search's answers. Its searches
// wait at `slowSearch` while a test holds it, as on a large studio.
struct CountingWindow {
    // Declared before the window, so it is destroyed after the window and the controller in it,
    // whose search follows it.
    AnswerCount search;
    std::shared_ptr<testing::Gate> slowSearch = std::make_shared<testing::Gate>();
    QMainWindow window;
    MainViewController& main;

    // The controller is created bare because setCentralWidget hands it to the window, which
    // deletes it. The reference is good for as long as the window lives.
    explicit CountingWindow(StudioLink& studio) : main(*new MainViewController(studio)) {
        window.setCentralWidget(&main);
        window.resize(1200, 800);
        window.show();
        SearchFlow& flow = *testing::probe(main).search();
        flow.follow(search);
        // The gate comes before the real search, so a held search has been asked for but has no
        // answer yet.
        flow.setCommand([gate = slowSearch, real = flow.command()](Studio& service, const SearchRequest& ask) {
            gate->pass();
            return real(service, ask);
        });
    }
    QString status() { return testing::probe(main).drawer()->views.trailingLabel->status(); }

    // Runs the change with the searches held back until one is asked, then
    // lets them answer. Answers whether the status line said `said` while
    // they were held.
    bool saidWhileSearching(const QString& said, const std::function<void()>& change) {
        const int arrived = slowSearch->arrivals();
        // Held before the change runs, or a quick search could slip through and answer before the
        // status is read.
        slowSearch->hold();
        change();
        // Arrivals only grow, so with 3 before the change a fourth one shows that the change asked
        // for a search.
        const bool asked = processEventsUntil([&] { return slowSearch->arrivals() > arrived; });
        const bool early = status() == said;
        // Released before the check below and also when no search came, so that no thread is left
        // waiting at the gate.
        slowSearch->release();
        EXPECT_TRUE(asked) << "the search never ran again";
        return early;
    }
};

// A people command runs the search again and says what it did once that
// search has answered, however long it takes: the saying is not wiped by
// the answer, which clears an unheld status line.
TEST(PeopleWiring, ACommandsStatusIsSaidOnceTheSearchItRunsAgainAnswers) {
    testing::StudioOnThread service{testing::peopleAdapters("dlib-facecrop-v1")};
    const std::vector<FaceID> faces = service.thread.run([&] {
        StudioStore& store = *service.store;
        const ProjectID project = createProject(store, "Shoot", {}, true).id;
        const ClipID clip = addClip(store, project, "/footage/A.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
        replaceShots(store, clip, {{{0, 1}, 0.5, std::vector<float>(StudioStore::vectorValues)}});
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
        updateFaceState(store, clip, IndexState::indexed);
        setFacesEnabled(store, true);
        // This label shares its value with the name given in the first case, which is why that
        // status adds "also a setting label".
        LabelDefinition ocean;
        ocean.attribute = "setting";
        ocean.value = "ocean";
        ocean.prompt = "the ocean";
        insertLabel(store, ocean, std::nullopt, std::nullopt);
        std::vector<NewFace> made;
        for (std::size_t k = 0; k < 4; ++k)
            made.push_back({double(k) * 0.01, 0.4, 0.4, 0.2, 0.2, 0.8, testing::axis(k)});
        replaceFaces(store, clip, service.studio->indexer.faces->name(), made);
        std::vector<FaceID> ids;
        for (const Face& face : tarnix::faces(store, clip)) ids.push_back(face.id);
        return ids;
    });
    CountingWindow window(*service.link);
    std::vector<int> answers;
    // Each alert takes the next answer from the front of the list and gets -1 when none is left. A
    // case with {0} answers its first alert with 0 and a second one with -1.
    testing::probe(window.main).people()->alert = [&](const Alert&) {
        const int given = answers.empty() ? -1 : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return given;
    };
    PeopleController::Actions& page = testing::probe(window.main).people()->showPeoplePage().actions;
    // Looked up when a case runs and not when the table is built, since Ann and Bea exist only
    // after earlier cases.
    const auto personNamed = [&](const std::string& name) {
        return service.thread.run([&] { return tarnix::personNamed(*service.store, name)->id; });
    };

    struct Case {
        QString status;
        std::vector<int> answers;
        std::function<void()> act;
    };
    // The order matters: Ann is named, then renamed Bea, then forgotten, and faces are switched
    // off before they are switched on. Faces 2 and 3 stay untouched until they are set aside.
    const Case cases[] = {
        {"named Ocean \u00B7 also a setting label", {}, [&] { page.onName({faces[0]}, "Ocean"); }},
        {"named Ann", {}, [&] { page.onName({faces[1]}, "Ann"); }},
        {"renamed Bea", {}, [&] { page.onRename(personNamed("Ann"), "Bea"); }},
        {"forgot Bea", {0}, [&] { page.onDeletePerson(personNamed("Bea")); }},
        {"set aside 2 faces",
         {},
         [&] {
             page.onDismissCluster({faces[2], faces[3]});
         }},
        {"faces off, data kept", {0}, [&] { page.onSetEnabled(false); }},
        {"scanning for faces\u2026", {}, [&] { page.onSetEnabled(true); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.status.toStdString());
        // Lets the work of the case before finish, so that an arrival at the gate belongs to this
        // case's change.
        service.drain();
        answers = each.answers;
        EXPECT_FALSE(window.saidWhileSearching(each.status, each.act)) << "said before the search answered";
        EXPECT_TRUE(processEventsUntil([&] { return window.status() == each.status; }));
    }
    service.thread.run([] {});
}

// A label switched off on the page relabels and runs the search again: what
// it did is said once that search has answered, however long it takes, and
// stays on the status line.
TEST(LabelsWiring, AChangesStatusIsSaidOnceTheSearchItRunsAgainAnswers) {
    testing::StudioOnThread service;
    service.thread.run([&] { createProject(*service.store, "Shoot", {}, true); });
    CountingWindow window(*service.link);
    LabelsController& page = testing::probe(window.main).labels()->showLabelsPage();
    page.view().resize(1000, 900);
    page.view().show();
    QApplication::setActiveWindow(&page.view());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.view(), testing::patienceMs));
    ASSERT_TRUE(processEventsUntil([&] { return testing::labelIndex(page, "activity", "dancing").isValid(); }));
    service.drain();

    const int before = window.search.shown;
    // Taken anew after the drain, because a model index must not be kept across changes to its
    // model.
    const QModelIndex dancing = testing::labelIndex(page, "activity", "dancing");
    // The click below is given in viewport coordinates, so the row has to be scrolled into view
    // first.
    page.outline->scrollTo(dancing);
    EXPECT_FALSE(window.saidWhileSearching("dancing off", [&] {
        QTest::mouseClick(page.outline->viewport(), Qt::LeftButton, {}, testing::rowLayout(page, dancing).box.center());
    })) << "said before the search answered";
    // The gate is open again, but the event loop has not turned since, so the answer cannot have
    // been shown yet.
    EXPECT_EQ(window.status(), QString::fromUtf8("relabeling…"));
    ASSERT_TRUE(processEventsUntil([&] { return window.search.shown > before; }));
    // Checked without waiting: the status must stand as soon as the answer is shown.
    EXPECT_EQ(window.status(), "dancing off");
    service.thread.run([] {});
}

} // namespace
} // namespace tarnix
