/*
 * Checks the values that describe who is seen and heard: names of people, faces, voices and
 * speaker turns. It covers how names become keys, how optional fields read from and write to JSON,
 * and when an assignment counts as pinned. Equality and hashing are tested together, since equal
 * values must hash alike to work in hashed containers.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "domain/people/face.h"
#include "domain/people/person.h"
#include "domain/people/voice.h"

namespace tarnix {
namespace {

TEST(Person, KeysOfNames) {
    // Commas and tabs count as spaces, outer spaces are dropped and letters are lowered, so
    // different spellings of a name meet in one key.
    EXPECT_EQ(Person::clean("  Best,Man "), "best man");
    EXPECT_EQ(Person::clean("BEST\tMAN"), "best man");
    // A name made of separators alone cleans to nothing, which is what makes it invalid.
    EXPECT_EQ(Person::clean(", ,"), "");
    EXPECT_FALSE(Person::isValid(", ,"));
    EXPECT_TRUE(Person::isValid("Ana"));
    const Person owner{PersonID(1), "Caf\u00e9 Owner", Date{0}, 2, 3, 4, 5};
    EXPECT_EQ(owner.key(), "caf\u00e9 owner");
    // The totals add pairs of counts: 2 + 3 faces and 4 + 5 turns.
    EXPECT_EQ(owner.faces(), 5);
    EXPECT_EQ(owner.turns(), 9);
}

TEST(FaceAssignment, TextAndJson) {
    EXPECT_EQ(faceAssignmentFromText("auto"), FaceAssignment::automatic);
    EXPECT_FALSE(faceAssignmentFromText("User"));
    EXPECT_EQ(parseJson(R"("user")").get<FaceAssignment>(), FaceAssignment::user);
    EXPECT_EQ(writeJson(nlohmann::json(FaceAssignment::automatic)), R"("auto")");
    EXPECT_THROW(parseJson(R"("User")").get<FaceAssignment>(), DecodingError);
    EXPECT_THROW(parseJson("0").get<FaceAssignment>(), DecodingError);
}

TEST(Face, PinningAndEquality) {
    Face face{FaceID(1), ClipID(2), ShotID(3), 1.5, 0.1, 0.2, 0.3, 0.4, 0.9, PersonID(4), FaceAssignment::automatic};
    EXPECT_FALSE(face.isPinned());
    Face other = face;
    other.quality = 0.8;
    EXPECT_NE(face, other);
    other = face;
    other.assignment = FaceAssignment::user;
    EXPECT_TRUE(other.isPinned());
    EXPECT_NE(face, other);
    other = face;
    // A face with a person but no assignment is not pinned; that takes an assignment by the user.
    other.assignment.reset();
    EXPECT_FALSE(other.isPinned());
    other = face;
    // Zero and minus zero compare equal but differ in their bits, so a hash taken from the raw
    // bits would break the rule that equal faces hash alike.
    other.x = 0.0;
    face.x = -0.0;
    EXPECT_EQ(face, other);
    EXPECT_EQ(std::hash<Face>{}(face), std::hash<Face>{}(other));
}

TEST(Voice, KeysAndDisplayNames) {
    const Voice twelve = Voice::unnamed(12);
    EXPECT_EQ(twelve.key, "voice 12");
    EXPECT_EQ(twelve.number, 12);
    EXPECT_FALSE(twelve.personID || twelve.name);
    EXPECT_EQ(twelve.display(), "Voice 12");
    // A name wins over the key. Without one the key is shown as it stands, except that a numbered
    // voice gets a capital letter.
    EXPECT_EQ((Voice{"voice 2", std::nullopt, 2, "Host"}).display(), "Host");
    EXPECT_EQ((Voice{"guest", std::nullopt, std::nullopt, std::nullopt}).display(), "guest");
    EXPECT_EQ((Voice{"ana", PersonID(3), std::nullopt, std::nullopt}).display(), "ana");
}

TEST(Voice, Json) {
    // Empty optionals are left out rather than written as null, while reading accepts both forms.
    EXPECT_EQ(writeJson(nlohmann::json(Voice::unnamed(1))), R"({"key":"voice 1","number":1})");
    const Voice full{"ana", PersonID(3), std::nullopt, "Ana"};
    EXPECT_EQ(writeJson(nlohmann::json(full)), R"({"key":"ana","name":"Ana","personID":{"raw":3}})");
    EXPECT_EQ(parseJson(writeJson(nlohmann::json(full))).get<Voice>(), full);

    const Voice read = parseJson(R"({"key":"voice 1","personID":null,"name":null,"other":5})").get<Voice>();
    // The number stays empty although the key ends in 1: it is read from its own field and not
    // worked out from the key.
    EXPECT_EQ(read, (Voice{"voice 1", std::nullopt, std::nullopt, std::nullopt}));

    // A wrong type in an optional field fails the whole voice instead of counting as absent. The
    // number 1.5 is refused, not rounded, and a personID object needs its raw number.
    for (const char* text : {R"({"number":1})", R"({"key":3})", R"({"key":"a","number":"1"})",
                             R"({"key":"a","number":1.5})", R"({"key":"a","personID":{}})",
                             R"({"key":"a","personID":{"raw":"3"}})", R"({"key":"a","name":7})", R"("voice 1")"})
        EXPECT_THROW(parseJson(text).get<Voice>(), DecodingError) << text;
}

TEST(SpeakerTurn, PinningAndIdentity) {
    const SpeakerTurn turn{SpeakerTurnID(5), ClipID(1), {2, 9}, 0, "ecapa", PersonID(2), FaceAssignment::automatic};
    EXPECT_FALSE(turn.isPinned());
    SpeakerTurn pinned = turn;
    pinned.assignment = FaceAssignment::user;
    EXPECT_TRUE(pinned.isPinned());

    // Two unnamed voices with one key are one item in lists, yet not equal
    // when their turns differ.
    const UnnamedVoice a{Voice::unnamed(1), {SpeakerTurnID(5)}, 7, 1, turn};
    UnnamedVoice b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<UnnamedVoice>{}(a), std::hash<UnnamedVoice>{}(b));
    b.turns.push_back(SpeakerTurnID(6));
    EXPECT_EQ(a.voice.key, b.voice.key);
    EXPECT_NE(a, b);

    // The same turn with a different voice is a different value.
    EXPECT_NE((VoicedTurn{turn, Voice::unnamed(1)}), (VoicedTurn{turn, Voice::unnamed(2)}));
}

} // namespace
} // namespace tarnix
