/*
 * Sends indexer events to a studio and watches what follows: clips wait to be folded into the
 * search index, stale indexes are reloaded, rerank frames are refreshed, faces are matched and
 * projects are prepared. A finished clip joins a pending set and starts one delayed fold, while an
 * idle event deals with whatever is still waiting. Some results arrive through the service's
 * queue, so the tests drain it until a condition holds instead of checking at once. Derived
 * fixtures swap in other adapters before the studio is built.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/indexing/indexer.h"
#include "core/indexing/indexing_state.h"
#include "core/indexing/progress.h"
#include "core/indexing/speech_language_setting.h"
#include "core/people/face_work.h"
#include "core/people/people_commands.h"
#include "core/search/index_loader.h"
#include "core/search/search_index.h"
#include "core/search/search_state.h"
#include "core/selects/selects_state.h"
#include "core/service/index_events.h"
#include "domain/reports/prep_summary.h"
#include "media/embed/embedder.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/faces.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "support/fake_audio_analyzer.h"
#include "support/fake_media_source.h"
#include "support/footage_fixture.h"
#include "support/people_fixture.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

struct IndexEventsTest : ::testing::Test {
    explicit IndexEventsTest(StudioAdapters adapters = testing::plainAdapters()) : service(std::move(adapters)) {
        testing::quietLogs();
        // The movement queue is read, not worked.
        std::lock_guard lock(studio.indexing.movement.mutex);
        // Claiming that a worker already runs keeps one from being started, so queued clips stay
        // in place for the tests to compare.
        studio.indexing.movement.running = true;
    }

    // The order of these members matters: the references bind to parts of the service, and the
    // project is created through the store.
    testing::StudioService service;
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    ProjectID project = createProject(store, "Shoot", {}, true).id;

    Clip clipOf(const std::string& name) {
        return *addClip(store, project, "/footage/" + name, std::nullopt, MediaKind::video, std::nullopt);
    }

    // ASSERT_TRUE returns from this helper alone, so after a timeout the calling test still runs
    // on with a failure recorded.
    template <class Condition>
    void runUntil(Condition condition) {
        ASSERT_TRUE(testing::drainUntil(service.queue, condition));
    }

    std::int64_t timed(const std::string& action) {
        service.queue.drain();
        // COUNT yields one row even when nothing matches, so front() is valid for an action that
        // was never timed.
        return store.connection()->int64Column("SELECT COUNT(*) FROM timing WHERE action = ?", {action}).front();
    }
};

TEST_F(IndexEventsTest, ClipsFinishingTogetherAreFoldedInOneGo) {
    const Clip first = clipOf("a.mov");
    const Clip second = clipOf("b.mov");
    const Clip heard = clipOf("c.mov");
    const Clip seen = clipOf("d.mov");
    // The first event goes through the indexer's own channel and reaches the handler by way of the
    // queue, hence the wait. The others are handed to the handler directly and take effect before
    // it returns.
    emit(studio.indexer, IndexEvent{IndexEvent::Finished{first, 3, 10}});
    runUntil([&] { return studio.search.pendingClips.contains(first.id); });
    ASSERT_TRUE(studio.search.pendingFold);
    // The thread's id is kept so that a fold restarted by the later events would show up as a
    // different id.
    const std::jthread::id waiting = studio.search.pendingFold->get_id();

    handleIndexEvent(studio, IndexEvent{IndexEvent::Finished{second, 1, 4}});
    handleIndexEvent(studio, IndexEvent{IndexEvent::AudioFinished{heard, 20, 2}});
    handleIndexEvent(studio, IndexEvent{IndexEvent::FacesFinished{seen, 5}});
    EXPECT_EQ(studio.search.pendingFold->get_id(), waiting) << "one fold waits at a time";
    EXPECT_EQ(studio.search.pendingClips, (std::unordered_set<ClipID>{first.id, second.id, heard.id, seen.id}));
    {
        std::lock_guard lock(studio.indexing.movement.mutex);
        EXPECT_EQ(studio.indexing.movement.queue, (std::deque<ClipID>{first.id, second.id}))
            << "only clips whose pictures were indexed have camera movement to read";
    }

    runUntil([&] { return !studio.search.pendingFold; });
    EXPECT_TRUE(studio.search.pendingClips.empty());
    handleIndexEvent(studio, IndexEvent{IndexEvent::Finished{first, 3, 10}});
    EXPECT_TRUE(studio.search.pendingFold) << "a clip finishing after the fold starts a new wait";
    // Waits for this second fold as well, so that none is pending when the fixture is torn down.
    runUntil([&] { return !studio.search.pendingFold; });
}

TEST_F(IndexEventsTest, IdleFoldsWhatWaitsAndReloadsAStaleIndexOfLoadedProjects) {
    // The reference stays in use through both halves: the first idle event leaves the loader
    // stale, and that staleness is what the second one acts on.
    IndexLoader& loader = indexLoader(studio);
    handleIndexEvent(studio, IndexEvent{IndexEvent::Idle{}});
    EXPECT_TRUE(loader.stale) << "nothing loaded, nothing to reload";
    EXPECT_EQ(timed("reload_index"), 0);

    // Marks the project as loaded without reading anything, which is enough to make a reload due.
    loader.loaded = {project};
    studio.search.pendingClips.insert(clipOf("a.mov").id);
    handleIndexEvent(studio, IndexEvent{IndexEvent::Idle{}});
    // Idle does not sit out the delay: the waiting clips are gone as soon as the handler returns.
    EXPECT_TRUE(studio.search.pendingClips.empty());
    EXPECT_FALSE(loader.stale);
    EXPECT_EQ(timed("reload_index"), 1);
    EXPECT_EQ(timed("refresh_rerank"), 0) << "no reranker, no rerank frames";
}

TEST_F(IndexEventsTest, PreparationAfterIdleWaitsForTheFoldOfWhatFinished) {
    // The index is loaded before the clip exists, so the one entry found at the end can only have
    // come from the fold.
    loadIndex(studio, std::vector<ProjectID>{project});
    const Clip clip = clipOf("a.mov");
    replaceShots(store, clip.id, {{{0, 2}, 1, std::vector<float>(768, 0.01f)}});
    setIndexState(store, clip.id, IndexState::indexed, std::nullopt);
    studio.search.pendingClips.insert(clip.id);
    // This set names the projects that had clips indexed since the last preparation. Idle takes
    // the project from it, which is why it is empty at the end.
    studio.selects.indexedThisRun.insert(project);

    handleIndexEvent(studio, IndexEvent{IndexEvent::Idle{}});
    EXPECT_FALSE(studio.selects.preparing.contains(project)) << "the fold still reads";
    runUntil([&] { return studio.selects.preparing.contains(project); });
    EXPECT_EQ(searchIndex(studio).size(), 1u);
    EXPECT_TRUE(studio.selects.indexedThisRun.empty());
}

struct RerankEventsTest : IndexEventsTest {
    RerankEventsTest() : IndexEventsTest(withReranker()) {}

    // Static because it runs to produce the base class's argument, before any part of this object
    // exists.
    static StudioAdapters withReranker() {
        StudioAdapters adapters = testing::plainAdapters();
        adapters.reranker = std::make_shared<testing::TwoAxisEmbedder>();
        return adapters;
    }
};

TEST_F(RerankEventsTest, EveryIdleBringsEachProjectsRerankFramesUpToDate) {
    // With the fixture's own project these make three. None of them is loaded, so the refresh does
    // not depend on a loaded index.
    createProject(store, "Second", {}, true);
    createProject(store, "Third", {}, true);
    handleIndexEvent(studio, IndexEvent{IndexEvent::Idle{}});
    EXPECT_EQ(timed("refresh_rerank"), 3);
}

// Footage without a sound track and an analyzer that hears nothing: a
// clip's audio stage runs through at once.
struct HearingEventsTest : IndexEventsTest {
    HearingEventsTest() : IndexEventsTest(hearing()) {
        // Records each announcement, so a project prepared twice would appear twice.
        studio.onPrepReady = [this](const PrepSummary& summary) { ready.push_back(summary.project); };
    }

    static StudioAdapters hearing() {
        StudioAdapters adapters = testing::plainAdapters();
        adapters.media = std::make_shared<testing::FakeMediaSource>();
        adapters.audio = std::make_shared<testing::QuietAudio>();
        return adapters;
    }

    std::vector<ProjectID> ready;

    // A clip whose pictures and sound are indexed.
    ClipID indexedClip(const std::string& name) {
        const std::filesystem::path file = testing::writeFile(service.dir / name);
        const ClipID id = addClip(store, project, file.string(), std::nullopt, MediaKind::video, 1)->id;
        updateClipProbe(store, id, 2, 25, 64, 36, MediaKind::video, true, std::nullopt, std::nullopt);
        // Both stages are marked as done, so any work that follows comes from the change a test
        // makes and not from a clip still waiting its turn.
        setIndexState(store, id, IndexState::indexed, std::nullopt);
        setAudioState(store, id, IndexState::indexed, std::nullopt);
        return id;
    }
};

TEST_F(HearingEventsTest, AClipHeardAgainPreparesItsProjectAgain) {
    const ClipID clip = indexedClip("a.mov");
    // A new speech language sends the project's clips back to the audio
    // stage, and nothing else.
    EXPECT_EQ(setSpeechLanguage(studio, project, std::string("auto"), true), (Reindexed{1, 0}));
    runUntil([&] { return !ready.empty(); });
    EXPECT_EQ(ready, std::vector<ProjectID>{project});
    // The namespace is spelled out because the local variable clip hides the function of that
    // name.
    EXPECT_EQ(tarnix::clip(store, clip)->audioState, IndexState::indexed);
    EXPECT_TRUE(studio.selects.indexedThisRun.empty());
}

// With faces off the idle indexer leaves people as the user left them; once
// faces are on again, it matches them.
struct IdlePeopleTest : testing::PeopleStudio {};

TEST_F(IdlePeopleTest, FacesAreMatchedOnlyWhileFacesAreOn) {
    setFacesEnabled(studio, true, false);
    const ClipID named = addClip("/m/a.mov");
    namePerson(studio, addFaces(named, {{0.1, testing::axis(0)}}), "Ann");
    const ClipID later = addClip("/m/b.mov");
    // This face lies close to Ann's, so it would match if matching ran. Its staying unnamed below
    // shows that the step was skipped, not that the faces differ.
    const FaceID unnamed = addFaces(later, {{0.1, testing::near(0, 1)}}).front();
    loadIndex(studio, std::vector{project});

    setFacesEnabled(studio, false, false);
    handleIndexEvent(studio, IndexEvent{IndexEvent::Idle{}});
    EXPECT_EQ(face(store, unnamed)->personID, std::nullopt);
    EXPECT_EQ(attribute("person", shotsOf(later)[0]), "(none)");
    EXPECT_EQ(attribute("person", shotsOf(named)[0]), "ann") << "what faces found before stays";
    EXPECT_FALSE(indexLoader(studio).stale);

    setFacesEnabled(studio, true, false);
    // The same event as before now names the face, and the index shows it without a separate load.
    handleIndexEvent(studio, IndexEvent{IndexEvent::Idle{}});
    EXPECT_TRUE(face(store, unnamed)->personID);
    EXPECT_EQ(attribute("person", shotsOf(later)[0]), "ann");
}

TEST_F(IndexEventsTest, OnlyFinishedWorkAndIdlenessAreFollowed) {
    const Clip clip = clipOf("a.mov");
    // Starts, progress and failures are passed over, while both kinds of idleness count. The
    // message on a mismatch is the position of the event's type in the variant, since the cases
    // have no names.
    struct Case {
        IndexEvent event;
        bool followed;
    } cases[] = {
        {IndexEvent{IndexEvent::Started{clip}}, false},
        {IndexEvent{IndexEvent::Progress{}}, false},
        {IndexEvent{IndexEvent::AudioStarted{clip}}, false},
        {IndexEvent{IndexEvent::FacesStarted{clip}}, false},
        {IndexEvent{IndexEvent::Failed{clip.id, "no"}}, false},
        {IndexEvent{IndexEvent::Finished{clip, 1, 1}}, true},
        {IndexEvent{IndexEvent::AudioFinished{clip, 1, 1}}, true},
        {IndexEvent{IndexEvent::FacesFinished{clip, 1}}, true},
        {IndexEvent{IndexEvent::Idle{}}, true},
        {IndexEvent{IndexEvent::ProxyIdle{}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(followsIndexEvent(c.event), c.followed) << c.event.value.index();
}

} // namespace
} // namespace tarnix
