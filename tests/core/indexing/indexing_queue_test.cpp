/*
 * Feeds IndexingQueue facts built in memory and checks the rows, order and totals that come back.
 * No store, indexer or real clock takes part: the time, the heartbeat window and this process's
 * token are passed in, so a case depends on nothing but its own values. Rows come from a clip's
 * stored states, its holder and the lanes in IndexerQueues. Ordering then sorts and numbers such
 * rows, and counting adds them up, so a change to how a row gets its group shows up in the later
 * tests too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/indexing/indexing_queue.h"

namespace tarnix {
namespace {

// Seconds a foreign heartbeat stays recent. The limit is inclusive: an age of exactly 60 still
// counts, 61 does not.
constexpr double window = 60;
// A fixed time makes ages exact: a beat 59 seconds old is 1'000'000 - 59 = 999'941.
const Date now{1'000'000};
const std::string me = "this-token";

// Sound and faces start out pending whatever the visual state is, so a clip made with
// IndexState::indexed still has work waiting. A test that needs a finished clip must set those
// states itself. The duration of 100 makes positions in seconds read as percentages.
Clip videoClip(std::int64_t id, IndexState visual = IndexState::pending, std::int64_t project = 1) {
    Clip clip;
    clip.id = ClipID(id);
    clip.projectID = ProjectID(project);
    clip.filename = "C" + std::to_string(id) + ".mov";
    clip.duration = 100;
    clip.kind = MediaKind::video;
    clip.hasAudio = true;
    clip.indexState = visual;
    clip.audioState = IndexState::pending;
    clip.faceState = IndexState::pending;
    return clip;
}

// Fills in nothing but the clip. Holder, heartbeat, proxy, shots, drive and reason stay at their
// defaults until a test sets them.
IndexingFacts factsOf(Clip clip) {
    IndexingFacts facts;
    facts.clip = std::move(clip);
    return facts;
}

// Faces and speakers are on unless a test says otherwise, so their absence from a row has to come
// from the clip's own facts. Passing {} for the stages turns both off.
IndexingClip rowOf(const IndexingFacts& facts, const IndexerQueues& queues = {},
                   IndexingStagesOn stages = {.faces = true, .speakers = true}) {
    return IndexingQueue::row(facts, queues, stages, me, now, window);
}

TEST(IndexingQueueRecords, ReadOnlyTheirExactRawTexts) {
    EXPECT_EQ(indexingClaimFromText("none"), IndexingClaim::unclaimed);
    EXPECT_EQ(indexingClaimFromText("other"), IndexingClaim::otherProcess);
    // Each text goes through three readers and must be refused by all of them. "unclaimed" is the
    // enumerator's own name, yet the text for that value is "none", so names and texts must not be
    // mixed up.
    for (const char* text : {"unclaimed", "This", "", "paused"}) {
        EXPECT_EQ(indexingClaimFromText(text), std::nullopt) << text;
        EXPECT_EQ(stageStatusFromText(text), std::nullopt) << text;
        EXPECT_EQ(indexingGroupFromText(text), std::nullopt) << text;
    }
    // Round trip: whatever toText writes must read back as the same value. A new value is covered
    // here once it is in the list being walked.
    for (StageStatus status : allStageStatuses) EXPECT_EQ(stageStatusFromText(toText(status)), status);
    for (IndexingGroup group : allIndexingGroups) EXPECT_EQ(indexingGroupFromText(toText(group)), group);
}

TEST(IndexingQueueClaims, AnotherHolderCountsOnlyWhileItsHeartbeatIsRecent) {
    // One row of the table below; the name is printed when its expectation fails.
    struct Case {
        const char* name;
        std::optional<std::string> holder;
        std::optional<Date> heartbeat;
        IndexingClaim expected;
    };
    // A holder equal to this process's token wins whatever the age of its beat, even with Date{0}.
    // Another holder needs a beat, and one no older than the window: 1'000'000 - 999'940 = 60
    // still holds the clip, 61 frees it.
    const Case cases[] = {
        {"no holder", std::nullopt, now, IndexingClaim::unclaimed},
        {"this indexer, stale beat", me, Date{0}, IndexingClaim::thisProcess},
        {"other, no beat", "other", std::nullopt, IndexingClaim::unclaimed},
        {"other, 59 s", "other", Date{now.secondsSince1970 - 59}, IndexingClaim::otherProcess},
        {"other, exactly 60 s", "other", Date{now.secondsSince1970 - 60}, IndexingClaim::otherProcess},
        {"other, 61 s", "other", Date{now.secondsSince1970 - 61}, IndexingClaim::unclaimed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndexingQueue::claim(c.holder, c.heartbeat, me, now, window), c.expected) << c.name;
}

TEST(IndexingQueueRows, StageStatusesFollowStateClaimAndCurrentClip) {
    // Another live process holds the row: working there, though none of
    // this process's lanes shows it.
    IndexingFacts held = factsOf(videoClip(1, IndexState::indexing));
    held.holder = "other";
    held.heartbeat = Date{now.secondsSince1970 - 59};
    IndexingClip row = rowOf(held);
    EXPECT_EQ(row.claim, IndexingClaim::otherProcess);
    EXPECT_EQ(row.pictures, StageStatus::working);
    EXPECT_EQ(row.group, IndexingGroup::now);

    // The stored state is still "indexing", but with the claim lapsed that no longer means work is
    // going on: the stage falls back to queued and the row to next. Being offline then outranks
    // next.
    held.heartbeat = Date{now.secondsSince1970 - 61};
    row = rowOf(held);
    EXPECT_EQ(row.claim, IndexingClaim::unclaimed);
    EXPECT_EQ(row.pictures, StageStatus::queued);
    EXPECT_EQ(row.group, IndexingGroup::next);
    held.offline = true;
    EXPECT_EQ(rowOf(held).group, IndexingGroup::offline);

    // Held here but in no visual lane: waiting, not working.
    IndexingFacts mine = factsOf(videoClip(2, IndexState::indexing));
    mine.holder = me;
    EXPECT_EQ(rowOf(mine).pictures, StageStatus::queued);
    IndexerQueues lanes;
    // The clip's presence in this map is what turns the stage to working; the claim by this
    // process was not enough one step earlier.
    lanes.visualInFlight[ClipID(2)] = 30;
    EXPECT_EQ(rowOf(mine, lanes).pictures, StageStatus::working);

    // The audio lane needs no claim. This clip has no holder, and being audioCurrent alone makes
    // its speech working and lifts the whole row into the now group.
    IndexerQueues audio;
    audio.audioCurrent = ClipID(3);
    row = rowOf(factsOf(videoClip(3, IndexState::indexed)), audio);
    EXPECT_EQ(row.speech, StageStatus::working);
    EXPECT_EQ(row.group, IndexingGroup::now);
}

TEST(IndexingQueueRows, StagesThatDoNotApplyAreAbsent) {
    // The last {} switches faces and speakers off. Their states in the clip are still pending, but
    // they give no status, while speech is untouched by the setting.
    const IndexingClip facesOff = rowOf(factsOf(videoClip(1)), {}, {});
    EXPECT_EQ(facesOff.faces, std::nullopt);
    EXPECT_EQ(facesOff.speakers, std::nullopt);
    EXPECT_EQ(facesOff.speech, StageStatus::queued);

    // An audio clip without sound has no stage left to run. Its visual and audio states both stay
    // pending, yet the row counts as indexed, or it would wait in the queue for ever.
    Clip silentAudio = videoClip(2, IndexState::pending);
    silentAudio.kind = MediaKind::audio;
    silentAudio.hasAudio = false;
    IndexingFacts facts = factsOf(silentAudio);
    facts.hasProxy = true;
    const IndexingClip silent = rowOf(facts);
    EXPECT_EQ(silent.pictures, std::nullopt);
    EXPECT_EQ(silent.speech, std::nullopt);
    EXPECT_EQ(silent.faces, std::nullopt);
    EXPECT_EQ(silent.speakers, std::nullopt);
    EXPECT_EQ(silent.preview, StageStatus::done);
    EXPECT_EQ(silent.group, IndexingGroup::indexed);

    Clip photo = videoClip(3);
    // hasAudio is still true from videoClip, so it is the photo kind that removes speech and
    // speakers. hasProxy is left unset, which differs from false: unset means nobody looked, and
    // the row then shows no preview status.
    photo.kind = MediaKind::photo;
    const IndexingClip still = rowOf(factsOf(photo));
    EXPECT_EQ(still.speech, std::nullopt);
    EXPECT_EQ(still.speakers, std::nullopt);
    EXPECT_EQ(still.preview, std::nullopt) << "no proxy looked up";
}

TEST(IndexingQueueRows, NothingWaitsBehindAFailedVisualStage) {
    // A file that never read: its sound and faces were never begun, and
    // never will be.
    IndexingFacts unread = factsOf(videoClip(1, IndexState::failed));
    unread.reason = "Tarnix can't read C1.mov.";
    IndexingClip row = rowOf(unread);
    EXPECT_EQ(row.pictures, StageStatus::failed);
    EXPECT_EQ(row.speech, std::nullopt);
    EXPECT_EQ(row.faces, std::nullopt);
    EXPECT_EQ(row.speakers, std::nullopt);
    EXPECT_EQ(row.group, IndexingGroup::failed);
    EXPECT_EQ(row.reason, unread.reason);

    // What an earlier pass finished stays shown.
    unread.clip.audioState = IndexState::indexed;
    EXPECT_EQ(rowOf(unread).speech, StageStatus::done);

    // The sound is an audio clip's main stage: it failed with the visual one.
    Clip sound = videoClip(2, IndexState::failed);
    // audioState is still pending, so the failed speech status is derived from indexState.
    sound.kind = MediaKind::audio;
    IndexingFacts unheard = factsOf(sound);
    unheard.reason = "Tarnix can't read C2.wav.";
    row = rowOf(unheard);
    EXPECT_EQ(row.speech, StageStatus::failed);
    EXPECT_EQ(row.group, IndexingGroup::failed);
    EXPECT_EQ(row.reason, unheard.reason);
}

TEST(IndexingQueueRows, PreviewFollowsTheVisualPassThenTheProxyQueue) {
    IndexerQueues lanes;
    lanes.visualInFlight[ClipID(1)] = 10;
    IndexingFacts indexing = factsOf(videoClip(1, IndexState::indexing));
    indexing.holder = me;
    // False means a proxy was looked for and not found, so the preview has a status. It shares the
    // visual lane's: working while the clip is in flight, queued when it is not.
    indexing.hasProxy = false;
    EXPECT_EQ(rowOf(indexing, lanes).preview, StageStatus::working);
    EXPECT_EQ(rowOf(indexing).preview, StageStatus::queued);

    IndexingFacts indexed = factsOf(videoClip(2, IndexState::indexed));
    indexed.hasProxy = false;
    EXPECT_EQ(rowOf(indexed).preview, std::nullopt) << "a video without shots has no preview to make";
    // Once the visual pass is over, shots decide whether a preview is due. From then on
    // proxyCurrent, not the visual lane, marks it as working.
    indexed.hasShots = true;
    EXPECT_EQ(rowOf(indexed).preview, StageStatus::queued);
    IndexerQueues proxy;
    proxy.proxyCurrent = ClipID(2);
    EXPECT_EQ(rowOf(indexed, proxy).preview, StageStatus::working);
}

TEST(IndexingQueueRows, GroupAndReasonComeFromTheFourStages) {
    IndexingFacts facts = factsOf(videoClip(1, IndexState::indexed));
    // With audioState still pending, this clip has a failed, a waiting and, through the audio
    // lane, a working stage. Working outranks failed, and without the lane failed outranks
    // waiting. The reason is kept in both cases.
    facts.clip.faceState = IndexState::failed;
    facts.reason = "Tarnix couldn't look for faces in C1.mov.";
    IndexerQueues audio;
    audio.audioCurrent = ClipID(1);
    IndexingClip row = rowOf(facts, audio);
    EXPECT_EQ(row.group, IndexingGroup::now) << "working wins over failed";
    EXPECT_EQ(row.reason, facts.reason);
    row = rowOf(facts);
    EXPECT_EQ(row.group, IndexingGroup::failed);

    facts.clip.faceState = IndexState::indexed;
    EXPECT_EQ(rowOf(facts).reason, std::nullopt) << "a reason without a failed stage is dropped";
}

TEST(IndexingQueueRows, ProgressIsAFractionOfTheClip) {
    IndexingFacts facts = factsOf(videoClip(1, IndexState::indexing));
    // Both values are held within 0 and 1: 250 / 100 = 2.5 becomes 1.0 and -5 / 100 = -0.05
    // becomes 0.0. A duration of 0 gives no fraction at all, which avoids the division.
    facts.clip.indexThrough = 250;
    IndexerQueues lanes;
    lanes.visualInFlight[ClipID(1)] = -5;
    const IndexingClip row = rowOf(facts, lanes);
    EXPECT_EQ(row.checkpoint, 1.0);
    EXPECT_EQ(row.decoded, 0.0);
    facts.clip.duration = 0;
    EXPECT_EQ(rowOf(facts, lanes).checkpoint, std::nullopt);
    EXPECT_EQ(rowOf(facts, lanes).decoded, std::nullopt);
}

TEST(IndexingQueueOrder, NextRowsAreNumberedByTheirPlaceInTheQueues) {
    using Order = std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>>;
    // Reduces the sorted rows to pairs of clip id and position, so one comparison checks both the
    // sequence and the numbering.
    const auto order = [](const std::vector<IndexingFacts>& facts, const IndexerQueues& queues) {
        Order order;
        for (const IndexingClip& row : IndexingQueue::clips(facts, queues, {true, true}, std::nullopt, me, now, window))
            order.emplace_back(row.clip.raw, row.position);
        return order;
    };
    // Clip 5 at visual index 5, clip 9 (audio still pending) at audio index
    // 0, clip 2 in no queue; clip 11 is done and has no position.
    std::vector<IndexingFacts> facts;
    facts.push_back(factsOf(videoClip(2)));
    facts.push_back(factsOf(videoClip(5)));
    facts.push_back(factsOf(videoClip(9, IndexState::indexed)));
    facts.push_back(factsOf(videoClip(11, IndexState::indexed, 2)));
    // Faces and speakers are on in this test, so all of these states must be finished for clip 11
    // to leave the queue.
    facts.back().clip.audioState = IndexState::indexed;
    facts.back().clip.faceState = IndexState::indexed;
    facts.back().speakerState = IndexState::indexed;
    IndexerQueues queues;
    // Clips 20 to 24 have no facts, so they give no rows. Clip 5 therefore gets position 1 despite
    // index 5: positions count listed rows, not queue slots. Clip 9 follows although its audio
    // index is 0, because the visual queue goes before the audio queue.
    queues.visual = {ClipID(20), ClipID(21), ClipID(22), ClipID(23), ClipID(24), ClipID(5)};
    queues.audio = {ClipID(9)};
    EXPECT_EQ(order(facts, queues), (Order{{5, 1}, {9, 2}, {2, 3}, {11, std::nullopt}}));

    // A clip in the visual queue at 3 and the audio queue at 0 keeps its
    // visual place.
    facts.push_back(factsOf(videoClip(7)));
    // Takes the slot of clip 23. Index 3 puts clip 7 ahead of clip 5, and its entry at the head of
    // the audio queue moves clip 9 to index 1 without changing that clip's place behind the visual
    // ones.
    queues.visual[3] = ClipID(7);
    queues.audio.insert(queues.audio.begin(), ClipID(7));
    EXPECT_EQ(order(facts, queues), (Order{{7, 1}, {5, 2}, {9, 3}, {2, 4}, {11, std::nullopt}}));
}

TEST(IndexingQueueOrder, GroupsSortByTheirOwnKeys) {
    std::vector<IndexingFacts> facts;
    // The volume id is taken from the clip id, so clips 2 and 3 lie on two different drives that
    // share the name "Card9".
    const auto offlineOn = [&](std::int64_t id, std::string drive) {
        IndexingFacts fact = factsOf(videoClip(id));
        fact.offline = true;
        fact.drive = IndexingDrive{VolumeID(id), std::move(drive), false};
        facts.push_back(fact);
    };
    offlineOn(1, "Card10");
    offlineOn(2, "Card9");
    offlineOn(3, "Card9");
    IndexingFacts other = factsOf(videoClip(4, IndexState::indexing));
    other.holder = "other";
    other.heartbeat = now;
    facts.push_back(other);
    IndexingFacts mine = factsOf(videoClip(6, IndexState::indexing));
    mine.holder = me;
    facts.push_back(mine);
    facts.push_back(factsOf(videoClip(8, IndexState::indexed, 2)));
    facts.back().clip.audioState = facts.back().clip.faceState = IndexState::indexed;
    facts.push_back(factsOf(videoClip(9, IndexState::indexed, 1)));
    facts.back().clip.audioState = facts.back().clip.faceState = IndexState::indexed;
    IndexerQueues queues;
    // Without this entry clip 6 would be merely queued and would land in the next group, not ahead
    // of clip 4.
    queues.visualInFlight[ClipID(6)] = 1;

    // With faces and speakers off, clips 8 and 9 count as indexed though no speaker state was set
    // for them. Drive names compare 9 with 10 as numbers; as plain text "Card10" would come first.
    const std::vector<IndexingClip> rows = IndexingQueue::clips(facts, queues, {}, std::nullopt, me, now, window);
    std::vector<std::int64_t> order;
    for (const IndexingClip& row : rows) order.push_back(row.clip.raw);
    // now: this process first; offline: drive names with digits by value;
    // indexed: by project, then clip.
    EXPECT_EQ(order, (std::vector<std::int64_t>{6, 4, 2, 3, 1, 9, 8}));
}

TEST(IndexingQueueOrder, WaitingClipsOfTheCurrentProjectGoFirst) {
    std::vector<Clip> clips{videoClip(5, IndexState::pending, 1), videoClip(7, IndexState::pending, 2),
                            videoClip(3, IndexState::pending, 1)};
    const auto ids = [](const std::vector<Clip>& sorted) {
        std::vector<std::int64_t> ids;
        for (const Clip& clip : sorted) ids.push_back(clip.id.raw);
        return ids;
    };
    // Project 2 is current, so its clip 7 leads and the rest follow by id: 3, 5. With no current
    // project the ids alone decide.
    EXPECT_EQ(ids(IndexingQueue::ordered(clips, ProjectID(2))), (std::vector<std::int64_t>{7, 3, 5}));
    EXPECT_EQ(ids(IndexingQueue::ordered(clips, std::nullopt)), (std::vector<std::int64_t>{3, 5, 7}));
}

TEST(IndexingQueueCounts, SecondsLeftCountOnlyTheMainStageStillToRun) {
    EXPECT_EQ(IndexingQueue::counts({}), IndexingCounts{});

    // These rows are filled in by hand, so the totals are tested apart from the rules that build a
    // row.
    IndexingClip working;
    working.group = IndexingGroup::now;
    working.duration = 100;
    working.pictures = StageStatus::working;
    working.checkpoint = 0.5;
    working.decoded = 0.7;
    IndexingClip speechOnly;
    speechOnly.group = IndexingGroup::next;
    speechOnly.duration = 100;
    speechOnly.pictures = StageStatus::done;
    speechOnly.speech = StageStatus::queued;
    IndexingClip audio;
    audio.group = IndexingGroup::next;
    audio.kind = MediaKind::audio;
    audio.duration = 40;
    audio.speech = StageStatus::queued;
    audio.checkpoint = 0.5;
    // One NaN added to the sum would make the whole total NaN, so this clip is counted as queued
    // but gives no seconds.
    IndexingClip broken = audio;
    broken.duration = std::numeric_limits<double>::quiet_NaN();
    IndexingClip away = audio;
    away.group = IndexingGroup::offline;

    const IndexingCounts counts = IndexingQueue::counts({working, speechOnly, audio, broken, away});
    EXPECT_EQ(counts.clips, 5);
    EXPECT_EQ(counts.working, 1);
    EXPECT_EQ(counts.queued, 3);
    EXPECT_EQ(counts.offline, 1);
    // The working clip gives 100 * (1 - 0.7) = 30, going by what is decoded and not by the older
    // checkpoint, and the audio clip 40 * (1 - 0.5) = 20. A video with just speech left adds
    // nothing, nor does the offline clip.
    EXPECT_DOUBLE_EQ(counts.secondsLeft, 30 + 20);
}

} // namespace
} // namespace tarnix
