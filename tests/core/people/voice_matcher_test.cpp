/*
 * Small hand-made turns go through the voice matcher directly, with no store or studio. The cases
 * follow its stages: grouping turns into voices, giving unassigned turns to people by their pinned
 * turns, and turning voices into attributes of shots. The last case measures how well a threshold
 * separates known speakers, from turns enrolled under a name and others held out with the right
 * answer. Vectors along different axes have nothing in common and those along the same axis are
 * equal, so each expected result can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/people/voice_matcher.h"
#include "support/unit_vectors.h"

namespace tarnix {
namespace {

// Voices here are four values wide.
std::vector<float> voiceAxis(std::size_t at) { return testing::axis(at, 4); }

// Person and assignment are set apart from each other, so a turn can be pinned by the user to
// nobody: no person, but a user assignment.
StoredTurn turn(std::int64_t id, std::int64_t clip, double start, double end, std::int64_t speaker,
                std::vector<float> embedding, std::optional<std::int64_t> person = std::nullopt,
                std::optional<FaceAssignment> assignment = std::nullopt) {
    StoredTurn stored;
    stored.turn.id = SpeakerTurnID(id);
    stored.turn.clipID = ClipID(clip);
    stored.turn.range = {start, end};
    stored.turn.speaker = speaker;
    if (person) stored.turn.personID = PersonID(*person);
    stored.turn.assignment = assignment;
    stored.embedding = std::move(embedding);
    return stored;
}

TEST(VoiceMatcherTest, AlikeLocalSpeakersShareANumberedVoiceInRecordingOrder) {
    // Person 5 is the one person known here. Turn 7 names person 99, who is missing, and so is
    // treated as unnamed.
    const VoiceMatcher::People people{{PersonID(5), Person{PersonID(5), "Mira, Quell", {}}}};
    const VoiceMatcher::Places places{
        {ClipID(1), {std::nullopt, "/a.mov"}}, // undated: after every dated clip
        {ClipID(2), {Date{200}, "/b.mov"}},
        {ClipID(3), {Date{100}, "/c.mov"}},
    };
    // Numbers are given by recording date, then by time in the clip. Clip 3 comes first with
    // voices 1 and 2, then clip 2 with voices 3 and 4. Clip 1 is undated and comes last, where its
    // speaker on axis 0 joins voice 1.
    const std::vector<StoredTurn> turns{
        turn(1, 1, 0, 2, 0, voiceAxis(0)),
        turn(2, 2, 0, 2, 0, voiceAxis(1)),
        turn(3, 3, 0, 2, 0, voiceAxis(0)),
        turn(4, 3, 5, 6, 1, voiceAxis(2)),
        turn(5, 3, 3, 4, 0, {}), // its local speaker's voice
        turn(6, 3, 8, 9, 1, voiceAxis(2), 5, FaceAssignment::user), // a person's voice
        turn(7, 2, 8, 9, 3, voiceAxis(3), 99, FaceAssignment::user), // person gone: numbered
        turn(8, 1, 8, 9, 4, {}), // nothing to place it by
    };
    const auto voices = VoiceMatcher::match(turns, people, places, VoiceMatcher::clusterThreshold);
    const auto keyOf = [&](std::int64_t id) { return voices.at(SpeakerTurnID(id)).key; };
    EXPECT_EQ(keyOf(3), "voice 1"); // the earliest recording's first speaker
    EXPECT_EQ(keyOf(1), "voice 1");
    // Turn 5 has no embedding, but shares clip and local speaker with turn 3 and so takes its
    // voice.
    EXPECT_EQ(keyOf(5), "voice 1");
    // Turn 6 has the same local speaker and belongs to a person, yet that does not name turn 4.
    EXPECT_EQ(keyOf(4), "voice 2");
    EXPECT_EQ(keyOf(2), "voice 3");
    EXPECT_EQ(keyOf(7), "voice 4");
    // The key is the name in lower case without the comma, while the display name keeps its
    // spelling.
    EXPECT_EQ(voices.at(SpeakerTurnID(6)), (Voice{"mira quell", PersonID(5), std::nullopt, "Mira, Quell"}));
    // Without an embedding, and with no other turn of its local speaker, the turn is left out of
    // the result.
    EXPECT_FALSE(voices.contains(SpeakerTurnID(8)));
}

TEST(VoiceMatcherTest, AutomaticAssignmentsNeedMoreThanTheThresholdAndFavourTheSmallerId) {
    const float at = VoiceMatcher::assignThreshold;
    // A vector of length one whose dot product with axis 0 is the threshold itself.
    const std::vector<float> exactly{at, std::sqrt(1 - at * at), 0, 0};
    const std::vector<StoredTurn> turns{
        turn(1, 1, 0, 1, 0, voiceAxis(0), 7, FaceAssignment::user),
        turn(2, 2, 0, 1, 0, voiceAxis(0), 3, FaceAssignment::user),
        turn(3, 3, 0, 1, 0, voiceAxis(0)), // ties between 3 and 7
        turn(4, 3, 1, 2, 1, exactly), // exactly at the threshold
        turn(5, 3, 2, 3, 2, voiceAxis(0), 7, FaceAssignment::automatic), // re-evaluated
        turn(6, 3, 3, 4, 3, voiceAxis(1), std::nullopt, FaceAssignment::user), // pinned to nobody
    };
    // Profiles come from turns the user gave to a person. The automatic turn 5 and turn 6, pinned
    // to nobody, add none. They are sorted by person id, so 3 stands before 7 although its turn
    // comes later.
    const auto profiles = VoiceMatcher::pinnedProfiles(turns);
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].first, PersonID(3));
    // Turn 3 scores the same for both people and goes to the smaller id. Turn 4 only equals the
    // threshold and gets nobody. Turn 5 loses its earlier automatic person 7 to 3, and turns set
    // by the user are left alone.
    EXPECT_EQ(VoiceMatcher::autoAssignments(turns, profiles, at),
              (std::vector<std::pair<SpeakerTurnID, PersonID>>{{SpeakerTurnID(3), PersonID(3)},
                                                               {SpeakerTurnID(5), PersonID(3)}}));
}

TEST(VoiceMatcherTest, ATurnCountsForAShotByItsOverlap) {
    struct Case {
        const char* what;
        TimeRange shot;
        TimeRange turn;
        bool heard;
    };
    // The overlap needed is 0.3 s or half the shot, whichever is less, and reaching it exactly is
    // enough. A shot of 0.4 s needs 0.2 s: a turn from 0.2 gives that, one from 0.21 gives 0.19.
    const std::vector<Case> cases{
        {"short shot, half of it", {0, 0.4}, {0.2, 3}, true},
        {"short shot, just under half", {0, 0.4}, {0.21, 3}, false},
        {"long shot, 0.3 s", {0, 10}, {9.7, 12}, true},
        {"long shot, just under 0.3 s", {0, 10}, {9.71, 12}, false},
        {"touching the edge", {0, 10}, {10, 12}, false},
    };
    for (const Case& c : cases) {
        const std::vector<StoredTurn> turns{turn(1, 1, c.turn.start, c.turn.end, 0, voiceAxis(0), 4)};
        const std::unordered_map<SpeakerTurnID, Voice> voices{
            {SpeakerTurnID(1), Voice{"ann", PersonID(4), std::nullopt, "Ann"}}};
        // Filled by the call below, and just for shots where a named voice is heard.
        VoiceMatcher::NamedVoices named;
        const auto rows = VoiceMatcher::shotSpeakers(turns, voices, {{ClipID(1), {{ShotID(9), c.shot}}}}, {ClipID(1)},
                                                     named, VoiceMatcher::minimumOverlap);
        // A shot gets its row even when nobody is heard, with zero speakers and an empty name.
        ASSERT_EQ(rows.size(), 1u) << c.what;
        EXPECT_EQ(rows[0].numbers.at("speakers"), c.heard ? 1 : 0) << c.what;
        EXPECT_EQ(rows[0].texts.at("speaker"), c.heard ? "ann" : "") << c.what;
        EXPECT_EQ(named.contains(ShotID(9)), c.heard) << c.what;
    }
}

TEST(VoiceCutTest, RowsCountRightAndWrongAssignmentsPerCut) {
    const std::vector<StoredTurn> turns{
        turn(1, 1, 0, 1, 0, voiceAxis(0), 9, FaceAssignment::automatic), // enrolled as ann
        turn(2, 1, 1, 2, 1, voiceAxis(1)), // enrolled as bo
        turn(3, 2, 0, 1, 0, voiceAxis(0)), // ann, found
        turn(4, 2, 1, 2, 1, voiceAxis(0)), // really bo, wrongly ann
        turn(5, 2, 2, 3, 2, voiceAxis(2)), // bo, found by nobody
        turn(6, 2, 3, 4, 3, voiceAxis(3)), // cara, not enrolled
    };
    // Enrolment goes by these labels, so the person stored on turn 1 plays no part.
    const VoiceCut::Enrolment enrolment{{"ann", {SpeakerTurnID(1)}}, {"bo", {SpeakerTurnID(2)}}};
    const VoiceCut::Labels heldOut{
        {SpeakerTurnID(3), "ann"}, {SpeakerTurnID(4), "bo"}, {SpeakerTurnID(5), "bo"}, {SpeakerTurnID(6), "cara"}};
    const auto rows = VoiceCut::rows(turns, heldOut, enrolment, {0.5f, 1.0f});
    ASSERT_EQ(rows.size(), 2u);
    // Three held-out turns belong to enrolled people and one is found, hence 1/3. Two turns are
    // assigned in all, one rightly and one wrongly, hence 0.5 and 2. Cara is not enrolled, so her
    // turn is not among the three.
    EXPECT_EQ(rows[0], (VoiceCut::Row{0.5f, 1.0 / 3, 0.5, 2}));
    // Equal vectors score 1.0, which is not more than a cut of 1.0, so nothing is assigned and the
    // shares are zero.
    EXPECT_EQ(rows[1], (VoiceCut::Row{1.0f, 0, 0, 0}));
    // With nobody enrolled there is nothing to divide by, and the row still holds zeros.
    EXPECT_EQ(VoiceCut::rows(turns, heldOut, {}, {0.5f}), (std::vector<VoiceCut::Row>{{0.5f, 0, 0, 0}}));

    const auto [same, other] = VoiceCut::scores(turns, heldOut, enrolment);
    // Four held-out turns against two enrolled people make eight scores. Turns 3, 4 and 5 each
    // meet their own person once; the other five are against someone else.
    EXPECT_EQ(same.size(), 3u);
    EXPECT_EQ(other.size(), 5u);
}

} // namespace
} // namespace tarnix
