/*
 * Runs the work that follows indexing against a test studio: the settings that steer it, the
 * summary built for a project, the stacks made and the wait beforehand. A test hands project ids
 * to startPrep, whose progress shows in studio.selects as preparing and prepWaits, then drains the
 * main queue until the wait is over. Summaries arrive through onPrepReady and are collected for
 * comparison. The timing log, read through timings, tells how often a command ran, even where it
 * threw. The last test builds its own studio on a fake clock, so an hour of waiting passes at
 * once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/coverage/coverage_sheet.h"
#include "core/indexing/indexer.h"
#include "core/selects/selects_state.h"
#include "core/stacks/make_stacks.h"
#include "core/stacks/preparation.h"
#include "store/moments.h"
#include "store/studio_store.h"
#include "store/sync.h"
#include "support/stacks_fixture.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

struct PreparationTest : ::testing::Test, testing::StacksStudio {
    std::vector<PrepSummary> announced;

    // The studio belongs to a base class, so it is already built when this body hangs the hook on
    // it.
    PreparationTest() {
        studio.onPrepReady = [this](const PrepSummary& summary) { announced.push_back(summary); };
    }

    // A project of one indexed clip, ready once prepared.
    ProjectID readyProject(const std::string& name) {
        const ProjectID made = createProject(store, name, {}, true).id;
        const ClipID clip =
            addClip(store, made, "/footage/" + name + ".mov", std::nullopt, MediaKind::video, std::nullopt)->id;
        // A new clip counts as still indexing; without this step the summary would not be ready.
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
        return made;
    }

    template <class Condition>
    void runUntil(Condition condition) {
        // A fatal assertion ends just this helper, so the calling test goes on to its own checks
        // after a failed wait.
        ASSERT_TRUE(testing::drainUntil(service.queue, condition));
    }

    // Keeps the order of arrival, which the id order test relies on.
    std::vector<std::int64_t> announcedProjects() const {
        std::vector<std::int64_t> ids;
        for (const PrepSummary& summary : announced) ids.push_back(summary.project.raw);
        return ids;
    }
};

TEST_F(PreparationTest, SettingsStartUnaskedAndOnAndAreCommands) {
    // The setting has three states: no value means the question was never answered, which is not
    // the same as off.
    EXPECT_EQ(stacksOnIndex(studio), std::nullopt);
    EXPECT_TRUE(prepNotice(studio));
    setStacksOnIndex(studio, false);
    setPrepNotice(studio, false);
    EXPECT_EQ(stacksOnIndex(studio), false);
    EXPECT_FALSE(prepNotice(studio));
    setStacksOnIndex(studio, true);
    EXPECT_EQ(stacksOnIndex(studio), true);
    // Each call leaves one entry: off and on again make two here, the single notice change makes
    // one.
    EXPECT_EQ(timings("set_stacks_on_index").size(), 2u);
    EXPECT_EQ(timings("set_prep_notice").size(), 1u);
    // Settings are logged like other commands but register no undo step.
    EXPECT_FALSE(studio.undoManager.canUndo());
}

TEST_F(PreparationTest, TheSummaryCountsEachClipOnceAndOnlyGroupsOfTwo) {
    // The three clips end up in three different states: indexed, failed and, for the untouched
    // one, pending.
    setIndexState(store, video[0].clipID, IndexState::indexed, std::nullopt);
    setIndexState(store, photo.clipID, IndexState::failed, "unreadable");
    // The photo is placed against the video clip, which makes a group of two. The lengthless clip
    // refers to itself alone, so it adds neither a group nor a synced clip to the counts below.
    setSyncs(store, {ClipSync::reference(video[0].clipID), ClipSync{photo.clipID, video[0].clipID, 2, 1, 1, {}, {}},
                     ClipSync::reference(lengthless.clipID)});
    const Stack part = insertStack(store, project, "Ceremony", "ceremony");
    // A stack without a key is not one of preparation's, so the summary counts one stack out of
    // two.
    insertStack(store, project, "Mine", std::nullopt);
    select(part.id, "pack/rings");
    select(part.id, "found/4", 1);
    // A select without a moment stays out of the count: three are inserted, two are reported.
    select(part.id);

    const PrepSummary summary = prepSummary(studio, project);
    EXPECT_EQ(summary.name, "Shoot");
    EXPECT_EQ(summary.clips, 3);
    EXPECT_EQ(summary.indexing, 1); // the lengthless clip, still pending
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(summary.syncGroups, 1);
    EXPECT_EQ(summary.syncedClips, 2);
    EXPECT_EQ(summary.stacks, 1);
    EXPECT_EQ(summary.selects, 2);
    EXPECT_FALSE(summary.ready());
    // Compared with the coverage sheet rather than a fixed number, so the three counts must split
    // its rows without gap or overlap.
    EXPECT_EQ(summary.found + summary.thin + summary.missing,
              static_cast<std::int64_t>(coverage(studio, project).rows.size()));
}

TEST_F(PreparationTest, AProjectOfFailedClipsIsNotReadyAndAGoneOneHasNoSummary) {
    for (const ClipID clip : {video[0].clipID, photo.clipID, lengthless.clipID})
        setIndexState(store, clip, IndexState::failed, "unreadable");
    const PrepSummary failed = prepSummary(studio, project);
    EXPECT_EQ(failed.failed, failed.clips);
    EXPECT_FALSE(failed.ready());
    // With no clip that could be read, the summary has no parts of the day and no coverage rows to
    // sort.
    EXPECT_EQ(failed.partsOfTheDay + failed.found + failed.thin + failed.missing, 0);

    deleteProject(store, project);
    // Caught by hand because the text of the error is checked too, with the raw id in it.
    try {
        prepSummary(studio, project);
        ADD_FAILURE() << "a deleted project has a summary";
    } catch (const PrepError& error) {
        EXPECT_EQ(std::string(error.what()), "no project " + std::to_string(project.raw));
    }
    // The call that threw is logged as well as the one that returned.
    EXPECT_EQ(timings("prep_summary").size(), 2u);
}

TEST_F(PreparationTest, StacksAreMadeOnlyWhenTheSettingIsOnAndSummariesComeEitherWay) {
    // Unset has to come first: the loop can set a value but has no step that takes it away again.
    const std::pair<const char*, std::optional<bool>> settings[] = {
        {"unset", std::nullopt}, {"off", false}, {"on", true}};
    std::size_t runs = 0;
    for (const auto& [name, setting] : settings) {
        if (setting) setStacksOnIndex(studio, *setting);
        const ProjectID ready = readyProject(name);
        // Drops the summary of the round before, so that index 0 below belongs to this project.
        announced.clear();
        startPrep(studio, {ready});
        runUntil([&] { return studio.selects.preparing.empty() && studio.selects.prepWaits.empty(); });
        // Fatal, because the next check reads announced[0].
        ASSERT_EQ(announcedProjects(), std::vector<std::int64_t>{ready.raw}) << name;
        EXPECT_TRUE(announced[0].ready()) << name;
        // Comparing with true matters: a bare test of the optional would also pass for off. The
        // expected number of runs goes 0, 0, 1.
        if (setting == true) ++runs;
        EXPECT_EQ(timings("make_stacks").size(), runs) << name;
    }
}

TEST_F(PreparationTest, ProjectsAreTakenOnceAndAnnouncedInIdOrder) {
    const ProjectID first = readyProject("one");
    const ProjectID second = readyProject("two");
    const ProjectID third = readyProject("three");
    // Marks the first project as already being prepared, so startPrep has to pass over it.
    studio.selects.preparing.insert(first);
    startPrep(studio, {third, first, second});
    // Waits on prepWaits alone: the mark set by hand above stays in preparing, so waiting for that
    // to empty would not end.
    runUntil([&] { return studio.selects.prepWaits.empty(); });
    EXPECT_EQ(announcedProjects(), (std::vector<std::int64_t>{second.raw, third.raw}));
    // A run takes out the ids it put in and leaves a mark that another holder made.
    EXPECT_EQ(studio.selects.preparing, std::unordered_set<ProjectID>{first});

    // Off: nothing announced, the summary not even built.
    setPrepNotice(studio, false);
    const std::size_t summaries = timings("prep_summary").size();
    // The second project can be prepared again because its earlier run took it out of preparing.
    startPrep(studio, {second});
    runUntil([&] { return studio.selects.prepWaits.empty(); });
    EXPECT_EQ(announced.size(), 2u);
    EXPECT_EQ(timings("prep_summary").size(), summaries);
}

TEST_F(PreparationTest, AFailingUnattendedRunKeepsItsSelectsAndTheOthersGoOn) {
    setStacksOnIndex(studio, true);
    const Stack earlier = insertStack(store, project, "Selects", "selects");
    // An old pick that a new run would replace, which means deleting its row.
    const Range stale = select(earlier.id, "pack/gone");
    {
        // The inner block ends the guard's life before the calls below use the store. The trigger
        // aborts any delete from range, which stands in for a write that fails midway.
        StudioStore::Guard conn = store.connection();
        conn->run("CREATE TEMP TRIGGER refuse BEFORE DELETE ON range BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    // Has no earlier picks to delete, so the trigger does not stop its run.
    const ProjectID other = readyProject("other");
    // Called directly rather than through startPrep, so there is no wait and no queue to drain.
    makeStacksAfterIndexing(studio, {other, project});
    EXPECT_TRUE(testing::loggedStartingWith("make stacks after indexing failed: "));
    EXPECT_EQ(ranges(store, earlier.id), std::vector<Range>{stale});
    EXPECT_EQ(timings("make_stacks").size(), 2u);
    // Only the run that went through registered a step.
    ASSERT_EQ(studio.undoManager.undoActionName(), "Make Stacks");
    // Undoing the run that succeeded may delete range rows, which the trigger would refuse.
    store.connection()->run("DROP TRIGGER refuse");
    studio.undoManager.undo();
    // One undo empties the history, so the failed run left no step behind.
    EXPECT_FALSE(studio.undoManager.canUndo());
}

// Preparation waits for indexing to settle, but an indexer that never does
// holds it back an hour at most, on the indexer's clock. A clip read while
// its file was still written holds it too: the file may grow yet, and the
// stacks are made from what it is once read whole.
TEST(PreparationWait, GoesOnAfterAnHourOfIndexingThatDoesNotSettle) {
    testing::quietLogs();
    // Each hold is a plain function pointer, possible because the lambdas capture nothing; the
    // flag puts the hold in place or lifts it.
    const std::pair<const char*, void (*)(Indexer::State&, const Clip&, bool)> holds[] = {
        {"speaker work that never ends, and no pump to end it",
         [](Indexer::State& state, const Clip&, bool on) { state.speakerRunning = on; }},
        {"a young read still watched",
         [](Indexer::State& state, const Clip& read, bool on) {
             if (on)
                 state.readYoung.insert_or_assign(read.id, CopyWait{read, FileStamp{10, 0}, {}, 0, 30});
             else
                 state.readYoung.clear();
         }},
    };
    for (const auto& entry : holds) {
        SCOPED_TRACE(entry.first);
        const auto hold = entry.second;
        testing::TempDir dir;
        LoopMainQueue queue;
        auto store = std::make_shared<StudioStore>(dir / "Test.tarnixstudio" / "Studio.sqlite");
        // Declared before the studio, whose clock refers to it, so it outlives the studio. Atomic
        // so that the clock may be read and moved from different threads.
        std::atomic<std::int64_t> elapsed = 0; // seconds on the fake clock
        IndexerOptions options;
        options.clock.now = [&] { return LaneTuner::Instant{} + std::chrono::seconds(elapsed.load()); };
        // Returns at once and moves the fake clock on by the wait, in whole seconds; a wait under
        // one second adds nothing.
        options.clock.sleep = [&](std::chrono::steady_clock::duration wait, std::stop_token) {
            elapsed += std::chrono::duration_cast<std::chrono::seconds>(wait).count();
        };
        Studio studio(store, testing::plainAdapters(), queue, options);
        std::vector<PrepSummary> announced;
        studio.onPrepReady = [&](const PrepSummary& summary) { announced.push_back(summary); };
        const ProjectID project = createProject(*store, "Shoot", {}, true).id;
        const Clip read = *addClip(*store, project, "/footage/a.mov", std::nullopt, MediaKind::video, std::nullopt);
        // With the clip itself indexed, the hold set next is what keeps preparation waiting.
        setIndexState(*store, read.id, IndexState::indexed, std::nullopt);
        studio.indexer.withState([&](Indexer::State& state) { hold(state, read, true); });

        startPrep(studio, {project});
        ASSERT_TRUE(testing::drainUntil(queue, [&] { return studio.selects.prepWaits.empty(); }));
        ASSERT_EQ(announced.size(), 1u);
        EXPECT_EQ(announced[0].project, project);
        EXPECT_GE(elapsed.load(), 3600);
        // The limit is noticed between sleeps, so a small overshoot is allowed: 3602 passes, 3603
        // does not.
        EXPECT_LT(elapsed.load(), 3600 + 3);
        // Lifts the hold before the studio is torn down at the end of the round.
        studio.indexer.withState([&](Indexer::State& state) { hold(state, read, false); });
    }
}

} // namespace
} // namespace tarnix
