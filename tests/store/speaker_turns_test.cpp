/*
 * Checks how a clip's speaker turns are stored, replaced, listed and linked to people. Turns enter
 * through replaceSpeakerTurns, which swaps out a clip's whole set, and a person is then attached
 * either by a user's pin or by automatic matching. The tests follow how the two differ: a pin can
 * carry over to new turns and withstands matching, while an automatic link is dropped by both. Raw
 * SQL through the fixture sets up clip states directly, and results are read back through the
 * listing functions.
 */
#include <gtest/gtest.h>

#include "store/people.h"
#include "store/shots.h"
#include "store/speaker_turns.h"
#include "studio_fixture.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

using testing::nov14;

// Defaults to speaker 0 with no embedding, so tests that care only about times can leave both out.
NewTurn newTurn(double start, double end, std::int64_t speaker = 0, std::vector<float> embedding = {}) {
    return NewTurn{{start, end}, speaker, std::move(embedding)};
}

struct SpeakerTurnsTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    ClipID clip = studio.addClip(project, "/m/a.mov");
    PersonID ann = insertPerson(*studio.store, "Ann").id;

    // Keeps the order speakerTurns gives, by start time, so a test can refer to turns by index
    // even though replacing a clip's turns gives them new ids.
    std::vector<SpeakerTurnID> ids(ClipID of) {
        std::vector<SpeakerTurnID> found;
        for (const SpeakerTurn& turn : speakerTurns(*studio.store, of)) found.push_back(turn.id);
        return found;
    }
};

// Each case stores one old turn, links it to a person, replaces it and reads back what the new
// turn inherited. The share is not taken of the old turn: 10.5 to 11 covers only a quarter of the
// old 2 s but lies wholly inside it, and the pin carries over. For 11 to 13 the overlap is 1 s of
// 2, exactly half, which is too little; for 10.9 to 12.9 it is 1.1 s of 2, which is enough.
TEST_F(SpeakerTurnsTest, PinsCarryOverToTurnsOverlappingMoreThanHalf) {
    // The old turn runs from 10 to 12 s.
    struct Case {
        const char* what;
        std::optional<PersonID> oldPerson;
        bool pinned;
        NewTurn turn;
        std::optional<PersonID> person;
        std::optional<FaceAssignment> assignment;
    };
    // A turn without length overlaps by nothing and so inherits nothing. Being pinned to nobody is
    // a user's decision too: it carries over as an assignment without a person, unlike the
    // automatic case, where both fields come back empty.
    const std::vector<Case> cases{
        {"the same turn", ann, true, newTurn(10, 12), ann, FaceAssignment::user},
        {"exactly half of an equal turn", ann, true, newTurn(11, 13), std::nullopt, std::nullopt},
        {"more than half", ann, true, newTurn(10.9, 12.9), ann, FaceAssignment::user},
        {"wholly inside a longer turn", ann, true, newTurn(10.5, 11), ann, FaceAssignment::user},
        {"no length", ann, true, newTurn(11, 11), std::nullopt, std::nullopt},
        {"pinned to nobody", std::nullopt, true, newTurn(10, 12), std::nullopt, FaceAssignment::user},
        {"automatic", ann, false, newTurn(10, 12), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Emptying the clip first drops the previous case's pin. Without this, the turn from 10 to
        // 12 s stored next could inherit it, and the case would not start from an unassigned turn.
        replaceSpeakerTurns(*studio.store, clip, "voice", {});
        replaceSpeakerTurns(*studio.store, clip, "voice", {newTurn(10, 12)});
        // The automatic branch dereferences oldPerson, so a case with pinned set to false must
        // name a person.
        if (c.pinned)
            assignTurnsToPerson(*studio.store, ids(clip), c.oldPerson);
        else
            writeAutoTurnAssignments(*studio.store, {{ids(clip).at(0), *c.oldPerson}});
        EXPECT_EQ(replaceSpeakerTurns(*studio.store, clip, "voice", {c.turn}), 1) << c.what;
        const SpeakerTurn turn = speakerTurns(*studio.store, clip).at(0);
        EXPECT_EQ(turn.personID, c.person) << c.what;
        EXPECT_EQ(turn.assignment, c.assignment) << c.what;
    }
}

// Callers can compare stamps to learn whether turns changed, so every kind of replacement must
// yield a different one: same number of turns, an older clip, or no turns at all. The two literal
// stamps fix the exact format as well.
TEST_F(SpeakerTurnsTest, EveryReplacementChangesTheVoiceStamp) {
    EXPECT_EQ(speakerTurnStamp(*studio.store), "0:0:0:0:0");
    const ClipID older = studio.addClip(project, "/m/older.mov");
    replaceSpeakerTurns(*studio.store, older, "voice", {newTurn(0, 1)});
    replaceSpeakerTurns(*studio.store, clip, "voice", {newTurn(0, 1), newTurn(1, 2)});
    EXPECT_EQ(speakerTurnStamp(*studio.store), "3:3:6:1:4");

    // The newest clip's turns replaced by as many new ones.
    std::string stamp = speakerTurnStamp(*studio.store);
    // The count stays at three here, so the stamp can't rest on counts alone. These are also the
    // newest rows, whose ids SQLite may hand out again after a delete unless the table forbids it,
    // so the highest id alone might not change either.
    for (int round = 0; round < 2; ++round) {
        replaceSpeakerTurns(*studio.store, clip, "voice", {newTurn(0, 1), newTurn(1, 2)});
        EXPECT_NE(speakerTurnStamp(*studio.store), stamp) << round;
        stamp = speakerTurnStamp(*studio.store);
    }
    replaceSpeakerTurns(*studio.store, older, "voice", {newTurn(0, 1)});
    EXPECT_NE(speakerTurnStamp(*studio.store), stamp);
    stamp = speakerTurnStamp(*studio.store);

    // Replacing with an empty list is how a clip's turns are removed; the one turn left in the
    // count below belongs to the older clip.
    EXPECT_EQ(replaceSpeakerTurns(*studio.store, clip, "voice", {}), 0);
    EXPECT_TRUE(speakerTurns(*studio.store, clip).empty());
    EXPECT_NE(speakerTurnStamp(*studio.store), stamp);
    EXPECT_EQ(speakerTurnCount(*studio.store), 1);
}

TEST_F(SpeakerTurnsTest, AFailedReplacementKeepsTheOldTurns) {
    replaceSpeakerTurns(*studio.store, clip, "voice", {newTurn(0, 1)});
    assignTurnsToPerson(*studio.store, ids(clip), ann);
    // With foreign keys off on this connection, Ann can be deleted while a turn still names her.
    // The replacement then has to carry her pin to the new turn from 0 to 1 s, and that write
    // fails because she no longer exists.
    studio.sql->run("PRAGMA foreign_keys = OFF");
    studio.sql->run("DELETE FROM person WHERE id = ?", {ann});
    EXPECT_THROW(replaceSpeakerTurns(*studio.store, clip, "voice", {newTurn(0, 1), newTurn(2, 3)}), SQLiteError);
    // The old turn is still there with its pin, so removing old turns and inserting new ones must
    // succeed or fail as one step.
    const std::vector<SpeakerTurn> turns = speakerTurns(*studio.store, clip);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].personID, ann);
}

// Of the five clips, the photo is left out for its kind and silentYet because its audio is still
// pending. The held clip's heartbeat equals the time asked about, so its holder counts as live;
// the stale one lies 61 earlier and no longer blocks anyone.
TEST_F(SpeakerTurnsTest, SpeakerWorkNeedsIndexedPicturesAndAudioAndNoLiveHolder) {
    const ClipID photo = studio.addClip(project, "/m/p.jpg");
    const ClipID silentYet = studio.addClip(project, "/m/s.mov");
    const ClipID held = studio.addClip(project, "/m/h.mov");
    const ClipID stale = studio.addClip(project, "/m/x.mov");
    // Applies to all clips, so it has to run before the updates that single some of them out.
    studio.sql->run("UPDATE clip SET index_state = 'indexed', audio_state = 'indexed'");
    studio.sql->run("UPDATE clip SET kind = 'photo' WHERE id = ?", {photo});
    studio.sql->run("UPDATE clip SET audio_state = 'pending' WHERE id = ?", {silentYet});
    studio.sql->run("UPDATE clip SET indexer = 'other', heartbeat = ? WHERE id = ?", {nov14, held});
    studio.sql->run("UPDATE clip SET indexer = 'other', heartbeat = ? WHERE id = ?", {nov14 - 61, stale});
    EXPECT_EQ(clipsPendingSpeakers(*studio.store, IndexState::pending, IndexerID{"me", 1}, Date{nov14}),
              (std::vector<ClipID>{clip, stale}));
    // An indexer is not blocked by its own hold: asked as "other", the held clip is offered as
    // well.
    EXPECT_EQ(clipsPendingSpeakers(*studio.store, IndexState::pending, IndexerID{"other", 1}, Date{nov14}),
              (std::vector<ClipID>{clip, held, stale}));

    updateSpeakerState(*studio.store, clip, IndexState::indexing);
    EXPECT_EQ(speakerState(*studio.store, clip), IndexState::indexing);
    EXPECT_EQ(clipsPendingSpeakers(*studio.store, IndexState::indexing, IndexerID{"me", 1}, Date{nov14}),
              std::vector<ClipID>{clip});
    // A stored word that is no known state reads as nullopt, the same answer as for a clip that
    // doesn't exist.
    studio.sql->run("UPDATE clip SET speaker_state = 'done' WHERE id = ?", {clip});
    EXPECT_EQ(speakerState(*studio.store, clip), std::nullopt);
    EXPECT_EQ(speakerState(*studio.store, ClipID(999)), std::nullopt);

    // The reset reaches all five clips, including the photo and the one with the unreadable state.
    resetSpeakerTurns(*studio.store);
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM clip WHERE speaker_state = 'pending'"), "5");
}

TEST_F(SpeakerTurnsTest, ListingsFilterByProjectAndModel) {
    const ProjectID elsewhere = studio.addProject("Elsewhere");
    const ClipID far = studio.addClip(elsewhere, "/m/far.mov");
    studio.sql->run("UPDATE clip SET recorded_at = 500 WHERE id = ?", {clip});
    // Stored with the later turn first, so that the listing below has to sort: the turn from 1 to
    // 2 s becomes turns[0] and the one from 5 to 6 s turns[1].
    replaceSpeakerTurns(*studio.store, clip, "old", {newTurn(5, 6, 2, {0.25f, 4}), newTurn(1, 2, 1)});
    replaceSpeakerTurns(*studio.store, far, "new", {newTurn(0, 1)});

    const std::vector<SpeakerTurn> turns = speakerTurns(*studio.store, clip);
    ASSERT_EQ(turns.size(), 2u);
    const SpeakerTurn expected{turns[1].id, clip, {5, 6}, 2, "old", std::nullopt, std::nullopt};
    EXPECT_EQ(turns[1], expected);
    EXPECT_EQ(turns[0].range.start, 1);

    struct Case {
        std::optional<std::string> model;
        std::optional<ProjectID> project;
        std::size_t count;
    };
    // A filter left at nullopt lets everything through, and two given filters must both hold:
    // "old" turns exist, but none in the other project, so that case counts 0.
    for (const Case& c : std::vector<Case>{{std::nullopt, std::nullopt, 3},
                                           {"old", std::nullopt, 2},
                                           {std::nullopt, elsewhere, 1},
                                           {"old", elsewhere, 0},
                                           {"old", project, 2}})
        EXPECT_EQ(storedTurns(*studio.store, c.model, c.project).size(), c.count);
    const std::vector<StoredTurn> stored = storedTurns(*studio.store, "old", project);
    EXPECT_EQ(stored[1], (StoredTurn{expected, {0.25f, 4}}));
    EXPECT_TRUE(stored[0].embedding.empty());

    // The result follows neither the order of the ids asked for nor start time alone: far's turn
    // from 0 to 1 s was asked for first and starts earliest, yet comes last, after the turns of
    // the other clip.
    EXPECT_EQ(speakerTurnsWithIDs(*studio.store, {ids(far).at(0), turns[1].id, turns[0].id}),
              (std::vector<SpeakerTurn>{turns[0], turns[1], speakerTurns(*studio.store, far).at(0)}));
    EXPECT_TRUE(speakerTurnsWithIDs(*studio.store, {}).empty());
    EXPECT_EQ(clipsWithOtherSpeakerModel(*studio.store, "new"), std::vector<ClipID>{clip});

    const auto all = clipPlaces(*studio.store, std::nullopt);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(all.at(clip), (ClipPlace{project, Date{500}, "/m/a.mov"}));
    // A clip without a recording date still gets a place, with the date left empty.
    EXPECT_EQ(clipPlaces(*studio.store, elsewhere),
              (std::unordered_map<ClipID, ClipPlace>{{far, {elsewhere, std::nullopt, "/m/far.mov"}}}));
}

TEST_F(SpeakerTurnsTest, AllShotSpansByClipInStartOrder) {
    const std::vector<float> vector(StudioStore::vectorValues);
    // replaceShots returns the shots in the order given, so shots[1] is the one from 0 to 4 s and
    // has to come first in the spans.
    const std::vector<Shot> shots = replaceShots(*studio.store, clip, {{{4, 8}, 4, vector}, {{0, 4}, 0, vector}});
    const auto spans = allShotSpans(*studio.store);
    EXPECT_EQ(spans, (std::unordered_map<ClipID, std::vector<ShotSpan>>{
                         {clip, {{shots[1].id, {0, 4}}, {shots[0].id, {4, 8}}}}}));
}

// Walks four turns through the ways an assignment can change, then undoes a move by writing
// earlier entries back.
TEST_F(SpeakerTurnsTest, AssignmentsPinsMatchingAndUndo) {
    const PersonID bob = insertPerson(*studio.store, "Bob").id;
    replaceSpeakerTurns(*studio.store, clip, "voice", {newTurn(0, 1), newTurn(1, 2), newTurn(2, 3), newTurn(3, 4)});
    const std::vector<SpeakerTurnID> turns = ids(clip);
    assignTurnsToPerson(*studio.store, {turns[0]}, ann);
    // Pins the turn to nobody, which is not the same as leaving it unassigned: matching must not
    // fill it in.
    assignTurnsToPerson(*studio.store, {turns[1]}, std::nullopt);
    EXPECT_THROW(assignTurnsToPerson(*studio.store, {turns[2]}, PersonID(999)), SQLiteError);

    // Matching never touches pinned turns and replaces its last result.
    writeAutoTurnAssignments(*studio.store, {{turns[0], bob}, {turns[1], bob}, {turns[2], bob}});
    // This run doesn't name turns[2], so the link to Bob from the run before is taken away again
    // instead of being kept.
    writeAutoTurnAssignments(*studio.store, {{turns[0], bob}, {turns[1], bob}, {turns[3], ann}});
    using Entry = TurnAssignmentEntry;
    const std::vector<Entry> matched{{turns[0], ann, FaceAssignment::user},
                                     {turns[1], std::nullopt, FaceAssignment::user},
                                     {turns[2], std::nullopt, std::nullopt},
                                     {turns[3], ann, FaceAssignment::automatic}};
    EXPECT_EQ(turnAssignments(*studio.store, turns), matched);
    EXPECT_EQ(turnAssignmentsOfPeople(*studio.store, {ann}), (std::vector<Entry>{matched[0], matched[3]}));
    EXPECT_TRUE(turnAssignments(*studio.store, {}).empty());
    EXPECT_TRUE(turnAssignmentsOfPeople(*studio.store, {}).empty());
    // Ann has one pinned turn and one matched turn. Turns without a person make no entry, even
    // when pinned to nobody.
    EXPECT_EQ(turnCountsByPerson(*studio.store), (std::unordered_map<PersonID, TurnCounts>{{ann, {1, 1}}}));

    // Moving changes only the person: the pinned turn stays pinned and the matched one stays
    // automatic.
    moveTurnsToPerson(*studio.store, {ann}, bob);
    EXPECT_EQ(turnAssignmentsOfPeople(*studio.store, {bob}),
              (std::vector<Entry>{{turns[0], bob, FaceAssignment::user}, {turns[3], bob, FaceAssignment::automatic}}));
    // Writes person and kind exactly as recorded, unlike the two assigning calls, which each set a
    // fixed kind. That is what lets a snapshot taken earlier undo the move.
    writeTurnAssignments(*studio.store, matched);
    EXPECT_EQ(turnAssignments(*studio.store, turns), matched);

    // An empty matching result still clears the last one, so turns[3] loses Ann while the pin on
    // turns[0] stays.
    writeAutoTurnAssignments(*studio.store, {});
    EXPECT_EQ(turnAssignments(*studio.store, {turns[3]}).at(0), (Entry{turns[3], std::nullopt, std::nullopt}));
    EXPECT_EQ(turnAssignments(*studio.store, {turns[0]}).at(0), matched[0]);
}

} // namespace
} // namespace tarnix
