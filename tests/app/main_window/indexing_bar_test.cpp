/*
 * Checks how indexing progress turns into a line, a bar value and an estimate, and how the main
 * window follows the indexer's events. The first tests give hand-made IndexProgress values
 * straight to IndexingBar. The later ones use IndexingWindow, which emits events on a real
 * studio's indexer and waits for the event loop to bring them to the window. A DockProgress owned
 * by the test takes the launcher's place, so the mirrored line and fraction can be read back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTest>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include "app/areas_toolbar.h"
#include "app/areas_view_controller.h"
#include "app/coverage/coverage_flow.h"
#include "app/coverage/coverage_view.h"
#include "app/drawer/drawer_controller.h"
#include "app/english_locale.h"
#include "app/kit/segmented_control.h"
#include "app/kit/status_line.h"
#include "app/kit/user_defaults.h"
#include "app/library/indexing_page.h"
#include "app/library/library_page.h"
#include "app/main_window/dock_progress.h"
#include "app/main_window/indexing_bar.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window/project_commands.h"
#include "app/main_window_controller.h"
#include "app/search/search_flow.h"
#include "app/studio_on_thread.h"
#include "core/indexing/indexer.h"
#include "core/indexing/progress.h"
#include "core/search/index_refresh.h"
#include "core/studio/studio.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "support/patience.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;

using testing::English;

using testing::settle;

Clip clipNamed(const std::string& filename) {
    Clip clip;
    clip.filename = filename;
    return clip;
}

// Sets only the counts of the pictures. Audio, faces, copies, fraction and estimate keep their
// defaults, so a test adds just the part it is about.
IndexProgress visual(std::int64_t done, std::int64_t inFlight, std::int64_t total,
                     std::optional<std::string> current = std::nullopt) {
    IndexProgress progress;
    progress.stage = IndexProgress::Stage::visual;
    progress.clipsDone = done;
    progress.inFlight = inFlight;
    progress.clipsTotal = total;
    if (current) progress.current = clipNamed(*current);
    return progress;
}

TEST(IndexingBar, TheLineSaysWhatTheIndexerDoes) {
    // Grouped digits depend on the locale; "1,234" is expected only while this object fixes it to
    // English.
    English english;
    IndexProgress probing;
    probing.stage = IndexProgress::Stage::probing;
    probing.clipsTotal = 1234;
    // All 10 pictures are done and none is in flight, which lets the line move on to the audio.
    // The faces and copies below mark the audio as finished too, so that the line can go on past
    // "Listening".
    IndexProgress listening = visual(10, 0, 10);
    listening.audioDone = 2;
    listening.audioTotal = 5;
    IndexProgress faces = visual(10, 0, 10);
    faces.audioDone = faces.audioTotal = 5;
    faces.facesDone = 1;
    faces.facesTotal = 4;
    IndexProgress copies = visual(10, 0, 10);
    copies.audioDone = copies.audioTotal = 5;
    copies.proxyDone = 1;
    copies.proxyTotal = 3;
    // Same counts as a finished run of pictures, but a current clip is still named. The line must
    // not go on to "Listening 0 of 5" yet.
    IndexProgress lastClip = visual(10, 0, 10, "Z.mov");
    lastClip.audioDone = 0;
    lastClip.audioTotal = 5;
    // Has a clip, counts and a reason to wait all at once, to show that the reason replaces the
    // whole line.
    IndexProgress waiting = visual(3, 1, 10, "A001.mov");
    waiting.waiting = "The disk is full. Free some space and try again.";
    // Clips in flight count as begun: 3 done and 2 in flight read "5 of 10". The sum stops at the
    // total, so 9 and 4 read "10 of 10" and not 13.
    const struct Case {
        IndexProgress progress;
        QString line;
    } cases[] = {
        {probing, "Reading 1,234 clips"},
        {visual(3, 2, 10, "A001.mov"), "Indexing 5 of 10 \u00B7 A001.mov"},
        {visual(9, 4, 10), "Indexing 10 of 10"},
        {visual(1200, 3, 2000), "Indexing 1,203 of 2,000"},
        {listening, "Listening 2 of 5"},
        {faces, "Finding faces 1 of 4"},
        {copies, "Making offline copies"},
        {visual(10, 0, 10), "Indexed 10 clips"},
        // A clip still being read keeps the pictures' line.
        {lastClip, "Indexing 10 of 10 \u00B7 Z.mov"},
        // Nothing moves until the user mends what indexing waits for.
        {waiting, "The disk is full. Free some space and try again."},
    };
    for (const Case& c : cases) EXPECT_EQ(IndexingBar::statusLine(c.progress), c.line);
}

TEST(IndexingBar, ValueAndEstimate) {
    // With audio to do, the value lies between both parts: 0.7 of the fraction 0.5 plus 0.3 of the
    // audio's 1/4 is 0.35 + 0.075 = 0.425.
    IndexProgress half = visual(1, 0, 4);
    half.fraction = 0.5;
    half.audioDone = 1;
    half.audioTotal = 4;
    // Without audio the fraction stands alone and is not scaled down.
    IndexProgress noAudio = visual(1, 0, 4);
    noAudio.fraction = 0.3;
    // With no clips to index the copies alone fill the bar: 2 of 8 is 0.25.
    IndexProgress onlyCopies = visual(0, 0, 0);
    onlyCopies.proxyDone = 2;
    onlyCopies.proxyTotal = 8;
    // A fraction past the end is cut to 1.0, so the bar never gets more than full.
    IndexProgress over = visual(1, 0, 4);
    over.fraction = 1.6;
    const struct {
        IndexProgress progress;
        double value;
    } values[] = {{half, 0.425}, {noAudio, 0.3}, {onlyCopies, 0.25}, {over, 1.0}};
    for (const auto& c : values) EXPECT_NEAR(IndexingBar::progressValue(c.progress), c.value, 1e-9);

    // Under a minute the estimate goes down to a multiple of 5 seconds but not below 5: 27 gives
    // 25, 3 gives 5. From 60 seconds on it is the whole minutes plus one: 119.99 gives 2, 600
    // gives 11. No estimate gives an empty text.
    const struct {
        std::optional<double> eta;
        QString text;
    } estimates[] = {{3, "~5 s"},    {9.99, "~5 s"},     {10, "~10 s"},    {27, "~25 s"},     {59.9, "~55 s"},
                     {60, "~2 min"}, {119.99, "~2 min"}, {600, "~11 min"}, {std::nullopt, ""}};
    // The -1 only marks the missing estimate in a failure message.
    for (const auto& c : estimates) EXPECT_EQ(IndexingBar::etaText(c.eta), c.text) << c.eta.value_or(-1);
}

TEST(IndexingBar, AnUpdateShowsTheBarAndMirrorsItOnTheLauncher) {
    English english;
    DockProgress dock;
    IndexingBar bar;
    // The dock is declared before the bar and so outlives it; the bar holds just a pointer.
    bar.dock = &dock;
    // A new bar takes no room until its first update.
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(bar.heightConstraint(), 0);

    IndexProgress progress = visual(3, 2, 10, "A001.mov");
    progress.fraction = 0.5;
    progress.eta = 27;
    bar.update(progress);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.heightConstraint(), 48);
    // The constraint is what the bar asks for and the height is what it has. Both must be right
    // without a turn of the event loop.
    EXPECT_EQ(bar.height(), 48);
    EXPECT_EQ(bar.text->text(), "Indexing 5 of 10 \u00B7 A001.mov");
    EXPECT_EQ(bar.eta->text(), "~25 s");
    // The bar counts in thousandths: a value of 0.5 is 500.
    EXPECT_EQ(bar.bar->value(), 500);
    EXPECT_EQ(dock.line(), QString("Indexing 5 of 10 \u00B7 A001.mov \u00B7 ~25 s"));
    EXPECT_NEAR(*dock.fraction(), 0.5, 1e-9);

    // Without an estimate the launcher's line must lose the separator too, not only the time.
    progress.eta.reset();
    progress.fraction = 0.8;
    bar.update(progress);
    EXPECT_EQ(bar.eta->text(), "");
    EXPECT_EQ(dock.line(), QString("Indexing 5 of 10 \u00B7 A001.mov")) << "the status line alone";

    bar.hideBar();
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(bar.heightConstraint(), 0);
    bar.update(progress);
    EXPECT_EQ(bar.heightConstraint(), 48) << "the next update shows it again";
}

// Counts the paints of what it watches.
struct PaintCounter final : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false lets the paint go on to the bar; the filter only watches.
        return false;
    }
};

TEST(IndexingBar, AStepOfTheBarIsPaintedWithTheWindowsNextFrameNotInsideTheEvent) {
    DockProgress dock;
    QWidget window;
    window.resize(400, 100);
    // The window owns the bar as its child. The dock stands before the window and so is still
    // there when the bar is deleted.
    auto* bar = new IndexingBar(&window);
    bar->dock = &dock;
    IndexProgress progress = visual(1, 1, 10, "A001.mov");
    progress.fraction = 0.1;
    bar->update(progress);
    // The window has no layout, so the bar has to be placed by hand to be painted at all.
    bar->setGeometry(0, 0, 400, 48);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, testing::patienceMs));
    // Lets the paints that come with showing the window pass before counting starts.
    settle(50);
    PaintCounter counter;
    // Watches the progress bar inside, not the whole IndexingBar, so a repaint of the texts is not
    // counted.
    bar->bar->installEventFilter(&counter);

    progress.fraction = 0.6;
    bar->update(progress);
    EXPECT_EQ(bar->bar->value(), 600);
    // No event has been processed since the update, so a paint counted here could only have been
    // made directly inside it.
    EXPECT_EQ(counter.paints, 0) << "painted inside the progress event";
    EXPECT_TRUE(processEventsUntil([&] { return counter.paints > 0; })) << "the step is never painted";
}

// Records the presses that reach it from its children.
struct PressCatcher final : QWidget {
    int presses = 0;
    int releases = 0;
    // Qt hands a mouse event that a child ignores to its parent, so these counts tell whether the
    // bar let a click through.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

TEST(IndexingBar, ClicksRunOnClickOnlyWhileItIsSet) {
    DockProgress dock;
    PressCatcher parent;
    parent.resize(400, 100);
    auto* bar = new IndexingBar(&parent);
    bar->dock = &dock;
    // A bar starts hidden, so it needs one update before it can be clicked.
    bar->update(visual(1, 0, 2));
    bar->setGeometry(0, 0, 400, 48);
    parent.show();

    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(parent.presses, 1) << "without onClick a press goes on up";
    EXPECT_EQ(parent.releases, 1);
    // Sent by hand so that the cursor does not depend on where the real pointer is. It is sent
    // again once onClick is set, as the cursor is looked at after entering.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(bar, &enter);
    EXPECT_NE(bar->cursor().shape(), Qt::PointingHandCursor);

    int clicks = 0;
    bar->onClick = [&] { ++clicks; };
    QApplication::sendEvent(bar, &enter);
    EXPECT_EQ(bar->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(clicks, 1);
    // Still the one press from before onClick was set.
    EXPECT_EQ(parent.presses, 1) << "the bar takes the press itself";
    // Pressed inside, released outside: no click.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(200, 20));
    // The bar is 400 wide, so x = 500 lies outside it although the bar gets the release.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(500, 20));
    EXPECT_EQ(clicks, 1);
}

// A main window over a studio whose newest project, "Shoot", is current and
// holds A001.mov; "Other" holds B001.mov. The bars report to a launcher of
// the test's own.
struct IndexingWindow {
    IndexingWindow() {
        // A project remembered from an earlier run would be chosen in place of the newest one.
        userDefaults()->remove("currentProject");
        ids = service.thread.run([&] {
            StudioStore& store = *service.store;
            // Created first, so that "Shoot" is the newest project and becomes the current one.
            const ProjectID other = createProject(store, "Other", {}, true).id;
            const ClipID elsewhere =
                addClip(store, other, (service.dir / "B001.mov").string(), std::nullopt, MediaKind::video, std::nullopt)
                    ->id;
            const ProjectID shoot = createProject(store, "Shoot", {}, true).id;
            const ClipID own =
                addClip(store, shoot, (service.dir / "A001.mov").string(), std::nullopt, MediaKind::video, std::nullopt)
                    ->id;
            // First the clip of the current project, second the one of the other project.
            return std::pair{own, elsewhere};
        });
        controller.emplace(*service.link, std::nullopt);
        // Set before the window is shown and events are processed, so the bar's updates reach the
        // test's dock.
        probe(main()).indexing().bar->dock = &dock;
        controller->window().resize(1200, 800);
        controller->window().show();
        EXPECT_TRUE(processEventsUntil([&] { return probe(main()).projects().current.has_value(); }));
        // The watch has its stream once an event comes through; those sent
        // before it subscribed are lost.
        auto sent = std::chrono::steady_clock::time_point{};
        // The empty time point makes the first round send at once; after that a new event goes out
        // every 100 ms or so until the bar shows. Tests therefore start with a visible bar.
        EXPECT_TRUE(processEventsUntil([&] {
            if (std::chrono::steady_clock::now() - sent > std::chrono::milliseconds(100)) {
                emit(IndexEvent{IndexEvent::Progress{visual(0, 1, 10)}});
                sent = std::chrono::steady_clock::now();
            }
            return !probe(main()).indexing().bar->isHidden();
        }));
        // Several of those events may still be on their way. They must land now, or they would
        // overwrite the line a test sets.
        settle(200);
    }
    ~IndexingWindow() {
        // The controller goes first, while the dock and the service still exist, and the setting
        // is removed after it, so that nothing the controller stored there is left for the next
        // test.
        controller.reset();
        userDefaults()->remove("currentProject");
    }

    MainViewController& main() { return controller->areas()->main; }
    QString status() { return testing::probe(main()).drawer()->views.trailingLabel->status(); }
    // Qualified, since inside the class the plain name would find this member and not the free
    // function.
    void emit(const IndexEvent& event) { tarnix::emit(service.studio->indexer, event); }

    testing::StudioOnThread service;
    DockProgress dock;
    std::pair<ClipID, ClipID> ids;
    // Optional because the store has to be filled before the controller is built in the
    // constructor's body.
    std::optional<MainWindowController> controller;
};

TEST(IndexingEvents, AFailedClipIsNamedOnlyWhenItIsTheCurrentProjects) {
    IndexingWindow window;
    ASSERT_EQ(probe(window.main()).projects().current->name, "Shoot");
    // A held status gives way at once.
    testing::probe(window.main()).search()->showStatus("Adding 3 clips\u2026", 600);
    window.emit(IndexEvent{IndexEvent::Failed{window.ids.first, "The file is damaged."}});
    EXPECT_TRUE(processEventsUntil([&] { return window.status() == "couldn't index A001.mov"; }))
        << window.status().toStdString();

    window.emit(IndexEvent{IndexEvent::Failed{window.ids.second, "The file is damaged."}});
    EXPECT_TRUE(processEventsUntil([&] { return window.status() == "a clip couldn't be indexed"; }));

    // The next status reads the same as the last one. Without another text in between, the wait
    // would succeed before the event had done anything.
    window.main().showStatus("something else");
    // No clip has this id, so there is no name to give and the general wording is used.
    window.emit(IndexEvent{IndexEvent::Failed{ClipID{999999}, "gone"}});
    EXPECT_TRUE(processEventsUntil([&] { return window.status() == "a clip couldn't be indexed"; }));
}

TEST(IndexingEvents, IdleKeepsTheBarWhileOfflineCopiesArePendingAndProxyIdleEndsIt) {
    English english;
    IndexingWindow window;
    // One copy of 3 is made, so work is left when the idle event arrives right behind this
    // progress.
    IndexProgress copies = visual(10, 0, 10);
    copies.proxyDone = 1;
    copies.proxyTotal = 3;
    window.emit(IndexEvent{IndexEvent::Progress{copies}});
    window.emit(IndexEvent{IndexEvent::Idle{}});
    IndexingBar& bar = *probe(window.main()).indexing().bar;
    ASSERT_TRUE(processEventsUntil([&] { return bar.text->text() == "Making offline copies"; }));
    // Gives the idle event time to be handled; a bar hidden by mistake would show only after that.
    settle(600);
    EXPECT_FALSE(bar.isHidden()) << "idle with copies pending keeps the bar";
    EXPECT_EQ(bar.text->text(), "Making offline copies");
    EXPECT_TRUE(window.dock.fraction().has_value());
    ASSERT_TRUE(probe(window.main()).indexing().lastProgress.has_value());

    // Only this event ends the copies. The bar, the launcher's line and fraction and the
    // remembered progress must all go together.
    window.emit(IndexEvent{IndexEvent::ProxyIdle{}});
    ASSERT_TRUE(processEventsUntil([&] { return bar.isHidden(); }));
    EXPECT_EQ(bar.heightConstraint(), 0);
    EXPECT_FALSE(window.dock.fraction().has_value());
    EXPECT_FALSE(window.dock.line().has_value());
    EXPECT_FALSE(window.dock.onTile());
    EXPECT_FALSE(probe(window.main()).indexing().lastProgress.has_value());
}

TEST(IndexingEvents, EventsAreHandledInOrderAndIdleWithoutCopiesHidesTheBar) {
    English english;
    IndexingWindow window;
    IndexingBar& bar = *probe(window.main()).indexing().bar;
    // The refresh of the idle comes between; the progress after it still
    // lands last.
    window.emit(IndexEvent{IndexEvent::Idle{}});
    // Sent without waiting for the idle. Handled out of order, the idle would hide the bar after
    // this line had been shown.
    window.emit(IndexEvent{IndexEvent::Progress{visual(4, 1, 10, "C.mov")}});
    ASSERT_TRUE(processEventsUntil([&] { return bar.text->text() == "Indexing 5 of 10 \u00B7 C.mov"; }));
    // Leaves time for a late hide, which the wait above could not have seen.
    settle(300);
    EXPECT_FALSE(bar.isHidden());

    // The last progress had no copies pending, so here idle alone is enough to hide the bar.
    window.emit(IndexEvent{IndexEvent::Idle{}});
    EXPECT_TRUE(processEventsUntil([&] { return bar.isHidden(); }));
    EXPECT_FALSE(window.dock.fraction().has_value());
}

// "Make stacks when indexing finishes?" is asked in Story while indexing
// runs, goes when it has finished, comes back with the next run, and once
// answered is asked no more.
TEST(IndexingEvents, TheQuestionAboutStacksIsAskedOnlyWhileIndexingRuns) {
    English english;
    IndexingWindow window;
    // Work the indexer holds, with nothing running it: indexing runs until
    // it is let go.
    const auto holdWork = [&](bool held) {
        // The queue is changed in a job on the studio's thread and through withState, not straight
        // from the test.
        window.service.thread.run([&] {
            window.service.studio->indexer.withState([&](Indexer::State& state) {
                if (held)
                    state.audioQueue.push_back(window.ids.first);
                else
                    state.audioQueue.clear();
            });
        });
    };
    // Story shows the sheet (not "Nothing indexed yet") once a shot is in.
    window.service.thread.run([&] {
        StudioStore& store = *window.service.store;
        updateClipProbe(store, window.ids.first, 1, 25, 1920, 1080, MediaKind::video, false, std::nullopt,
                        std::nullopt);
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        vector[0] = 1;
        replaceShots(store, window.ids.first, {{{0, 1}, 0.5, vector}});
        setIndexState(store, window.ids.first, IndexState::indexed, std::nullopt);
        // The shot was written straight to the store, so the studio's index of that project has to
        // be read again to know it.
        reloadIndex(*window.service.studio, {clip(store, window.ids.first)->projectID});
    });
    holdWork(true);
    window.controller->areasToolbar()->segments->segment(int(Area::story)).click();
    // The flow can be null until Story has been opened, and the next line dereferences it.
    ASSERT_TRUE(processEventsUntil([&] { return probe(window.main()).coverageFlow() != nullptr; }));
    CoverageView& sheet = *probe(window.main()).coverageFlow()->coverage;
    ASSERT_TRUE(processEventsUntil([&] { return sheet.ask->isVisible(); }));

    // The work is let go before the idle is sent: the event makes the window ask again, and it
    // must then find nothing running.
    holdWork(false);
    window.emit(IndexEvent{IndexEvent::Idle{}});
    EXPECT_TRUE(processEventsUntil([&] { return sheet.ask->isHidden(); }));

    // The same order for a new run: work first, then the event that makes the window look.
    holdWork(true);
    window.emit(IndexEvent{IndexEvent::Progress{visual(0, 1, 1, "A001.mov")}});
    ASSERT_TRUE(processEventsUntil([&] { return sheet.ask->isVisible(); })) << "a new run asks again";

    QTest::mouseClick(sheet.askNo, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return sheet.ask->isHidden(); }));
    window.emit(IndexEvent{IndexEvent::Idle{}});
    window.emit(IndexEvent{IndexEvent::Progress{visual(0, 1, 1, "A001.mov")}});
    ASSERT_TRUE(processEventsUntil([&] { return !probe(window.main()).indexing().bar->isHidden(); }));
    // The new run's read of the question has come back.
    window.service.drain();
    // The indexer still holds work here, so only the answer given above keeps the question away.
    EXPECT_TRUE(sheet.ask->isHidden()) << "answered once, asked no more";
    holdWork(false);
}

TEST(IndexingEvents, AClickOnTheBarAndTheFailedClipsShowTheIndexingPage) {
    IndexingWindow window;
    AreasViewController& areas = *window.controller->areas();
    IndexingBar& bar = *probe(window.main()).indexing().bar;
    EXPECT_EQ(bar.toolTip(), "Show Indexing");
    ASSERT_FALSE(bar.isHidden());
    // Near the top edge and in the middle, so the click lands on the bar for whatever width the
    // window gave it.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(bar.width() / 2, 10));
    EXPECT_EQ(areas.area(), Area::library);
    EXPECT_EQ(areas.library.destination, LibraryDestination::indexing());
    EXPECT_TRUE(areas.library.page.indexing.isVisible());
    // The bar opens the page on its first segment; the failed clips below must choose the third.
    EXPECT_EQ(areas.library.page.indexing.show->selectedSegment(), 0);

    // The scope menu's failed clips open the same page on "Failed".
    areas.setArea(Area::cull);
    ProjectCommands* commands = nullptr;
    // The commands are reached through the window's responders and told apart by type, so the test
    // does not depend on their place in the list.
    for (Responder* flow : testing::probe(window.main()).responders())
        if (auto* found = dynamic_cast<ProjectCommands*>(flow)) commands = found;
    ASSERT_NE(commands, nullptr);
    commands->showFailedClips();
    // The area was set back to cull before this, so the library can only have come from
    // showFailedClips.
    EXPECT_EQ(areas.area(), Area::library);
    EXPECT_EQ(areas.library.page.indexing.show->selectedSegment(), 2);
}

} // namespace
} // namespace tarnix
