/*
 * Speaker turns with simple vectors are added to clips, then named, listed and swept through the
 * studio's commands. Turns that sound alike form a voice, which carries either a person's key or a
 * number such as "voice 4". Reading the voices of a project also runs the sweep when the turns
 * have changed, and the sweep writes persons to turns and speaker attributes to shots. Several
 * cases therefore call it just for that effect and check the store afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/people/speakers_commands.h"
#include "core/people/voice_sweep.h"
#include "core/studio/studio_error.h"
#include "store/people.h"
#include "support/people_fixture.h"

namespace tarnix {
namespace {

using testing::axis;

struct SpeakersTest : testing::PeopleStudio {
    ClipID clip = addClip("/m/a.mov", 3);

    // Keeps the order of the voices, so one comparison covers both which are offered and how they
    // are sorted.
    std::vector<std::string> voiceKeys(const std::vector<UnnamedVoice>& voices) {
        std::vector<std::string> keys;
        for (const UnnamedVoice& voice : voices) keys.push_back(voice.voice.key);
        return keys;
    }
};

TEST_F(SpeakersTest, NamingAVoiceJoinsThePersonOfThatKey) {
    const Person mira = insertPerson(store, "mira quell");
    // Two turns of one local speaker, the first in the first shot and the second in the next.
    const std::vector<SpeakerTurnID> turns = addTurns(clip, {{{0, 1}, 0, axis(0)}, {{1, 2}, 0, axis(0)}});
    const Person named = nameSpeaker(studio, turns, "MIRA, Quell");
    EXPECT_EQ(named.id, mira.id);
    EXPECT_EQ(people(store).size(), 1u);
    // Read before speakers() is called, because that call is timed too and would become the last
    // entry.
    EXPECT_EQ(timedActions().back(), "name_speaker mira quell x2");
    const std::vector<VoicedTurn> heard = speakers(studio, clip);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].voice.key, "mira quell");
    // The shot has no face in it, so the person attribute comes from the voice alone.
    EXPECT_EQ(attribute("person", shotsOf(clip)[0]), "mira quell");
    EXPECT_EQ(attribute("speaker", shotsOf(clip)[1]), "mira quell");

    studio.undoManager.undo();
    // The person was there before the naming, so undo frees the turns and leaves her in place.
    EXPECT_EQ(people(store).size(), 1u);
    EXPECT_EQ(speakerTurns(store, clip)[0].personID, std::nullopt);

    const std::size_t timed = timedActions().size();
    try {
        nameSpeaker(studio, turns, "  ");
        FAIL() << "a blank name was taken";
    } catch (const StudioError& error) {
        EXPECT_STREQ(error.what(), "a person needs a name");
    }
    // A blank name is refused before the timer starts, so the count stays as it was.
    EXPECT_EQ(timedActions().size(), timed);
}

TEST_F(SpeakersTest, UnnamedVoicesAreTheMostHeardFirstAboveTheMinimum) {
    // Five unlike local speakers: voices 1 to 5 by their first turns.
    const std::vector<SpeakerTurnID> turns = addTurns(clip, {{{0, 2.99}, 0, axis(0)},
                                                             {{10, 14}, 1, axis(1)},
                                                             {{20, 23}, 2, axis(2)},
                                                             {{30, 35}, 3, axis(3)},
                                                             {{40, 44}, 4, axis(4)}});
    const std::vector<UnnamedVoice> voices = unnamedVoices(studio, project, 3.0);
    // The times heard are 2.99, 4, 3, 5 and 4 seconds. Voice 1 falls short of the minimum, while
    // voice 3 with exactly 3 seconds is kept. Voices 2 and 5 tie at 4 seconds, and the lower
    // number comes first.
    EXPECT_EQ(voiceKeys(voices), (std::vector<std::string>{"voice 4", "voice 2", "voice 5", "voice 3"}));
    EXPECT_EQ(voices[0].clips, 1);
    EXPECT_EQ(voices[0].longest.id, turns[3]);

    // A voice pinned to nobody is never offered for naming.
    setSpeakerPerson(studio, {turns[3]}, std::nullopt);
    // The other voices keep their numbers when voice 4 drops out: voice 5 does not move up.
    EXPECT_EQ(voiceKeys(unnamedVoices(studio, project, 3.0)),
              (std::vector<std::string>{"voice 2", "voice 5", "voice 3"}));
    // The key is matched without regard to case, and an unknown key gives an empty list.
    EXPECT_EQ(turnsOfVoice(studio, project, "Voice 2"), (std::vector<SpeakerTurnID>{turns[1]}));
    EXPECT_TRUE(turnsOfVoice(studio, project, "voice 9").empty());
    // The 4 is the clip's local speaker number, not a voice number; that speaker's turn belongs to
    // voice 5.
    EXPECT_EQ(turnsOfSpeaker(studio, clip, 4), (std::vector<SpeakerTurnID>{turns[4]}));
}

TEST_F(SpeakersTest, RediarizingUnderFreedIdsSweepsAgain) {
    const ClipID other = addClip("/m/b.mov");
    const ClipID pending = addClip("/m/c.mov");
    updateSpeakerState(store, pending, IndexState::pending);
    const std::vector<SpeakerTurnID> pinned = addTurns(clip, {{{0, 1}, 0, axis(0)}});
    const Person ann = nameSpeaker(studio, pinned, "Ann");
    addTurns(other, {{{0, 0.5}, 0, axis(0)}, {{0.5, 1}, 0, axis(0)}});
    // Called for its sweep, which gives the new clip's turns to Ann.
    voices(studio, project);
    EXPECT_EQ(speakerTurns(store, other)[0].personID, ann.id);
    EXPECT_EQ(attribute("speakers", shotsOf(other)[1]), ""); // present, with nobody heard
    // A clip still waiting for speaker work gets no attribute at all, unlike the empty value
    // above.
    EXPECT_EQ(attribute("speaker", shotsOf(pending)[0]), "(none)");

    // The newest clip diarized again into as many turns, written under the
    // ids of the old ones.
    {
        // The guard is held across the whole rewrite and let go at the end of the block, before
        // the next sweep.
        StudioStore::Guard conn = store.connection();
        // The old turns are read before the delete, because their ids are used again below.
        const std::vector<SpeakerTurn> old = speakerTurns(store, other);
        conn->run("DELETE FROM speaker_turn WHERE clip_id = ?", {other});
        // The embedding is copied from Ann's pinned turn and the times move by 0.1 s. The number
        // of turns and their ids stay equal, so a sweep that watched just those would see no
        // change.
        for (const SpeakerTurn& turn : old)
            conn->run("INSERT INTO speaker_turn (id, clip_id, start, end, speaker, model, embedding) "
                      "SELECT ?, ?, ?, ?, 0, 'voices-v1', embedding FROM speaker_turn WHERE id = ?",
                      {turn.id, other, turn.range.start + 0.1, turn.range.end + 0.1, pinned[0]});
    }
    // The new rows name no person, so Ann can return to them just through another sweep.
    EXPECT_EQ(speakerTurns(store, other)[0].personID, std::nullopt);
    voices(studio, project);
    EXPECT_EQ(speakerTurns(store, other)[0].personID, ann.id);
}

TEST_F(SpeakersTest, ATurnlessStudioCarriesNoSpeakerAttributes) {
    addTurns(clip, {{{0, 1}, 0, axis(0)}});
    voices(studio, project);
    ASSERT_EQ(attribute("speaker", shotsOf(clip)[0]), "voice 1");
    // An empty list replaces the clip's turns, leaving the studio with none.
    addTurns(clip, {});
    EXPECT_TRUE(voices(studio, project).empty());
    EXPECT_EQ(attribute("speaker", shotsOf(clip)[0]), "(none)");
    EXPECT_EQ(attribute("speakers", shotsOf(clip)[0]), "(none)");
    // An unknown clip gives an empty list, and the call is timed all the same.
    EXPECT_TRUE(speakers(studio, ClipID(999)).empty());
    EXPECT_EQ(timedActions().back(), "speakers clip=999");
}

} // namespace
} // namespace tarnix
