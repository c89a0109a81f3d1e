/*
 * Checks which shots are suggested for rejection and why, from measured traits such as luma,
 * motion, sharpness, length and spoken words. Shots are given as a list together with groups of
 * look-alikes, both addressed by index, and the answer maps an index to a single reason. Shots of
 * the same clip and members of the same group serve as the reference for judging sharpness, and
 * groups also link the takes compared for false starts. The remaining tests cover word clean-up
 * and the texts shown to the user.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "domain/editorial/reject_suggestions.h"

namespace tarnix {
namespace {

using Reasons = std::map<std::size_t, RejectReason>;

// Speech is on by default, which keeps the accidental rule quiet; tests of that rule turn it off
// explicitly.
RejectTraits shot(int clip, double clipDuration, TimeRange range, std::optional<double> sharpness = std::nullopt) {
    RejectTraits traits;
    traits.clip = ClipID(clip);
    traits.clipDuration = clipDuration;
    traits.range = range;
    traits.sharpness = sharpness;
    traits.clipHasSpeech = true;
    return traits;
}

TEST(RejectSuggestions, PictureReasonsInOrder) {
    // This shot would also pass as an accidental clip, being 1.5 s long and silent, so it shows
    // that black is decided first.
    RejectTraits black = shot(1, 1.5, {0, 1.5}, 0.001);
    black.luma = 0.005;
    black.clipHasSpeech = false;
    RejectTraits quiet = shot(2, 1.5, {0, 1.5});
    quiet.clipHasSpeech = false;
    RejectTraits exactlyTwo = quiet;
    exactlyTwo.clipDuration = 2.0;
    // A length of zero means no usable duration and must not count as a very short clip.
    RejectTraits empty = quiet;
    empty.clipDuration = 0;
    RejectTraits whip = shot(3, 4, {1, 2}, 0.05);
    whip.motion = 0.3;
    RejectTraits whipAlone = whip;
    whipAlone.clip = ClipID(9);
    // Photo and audio copies keep traits that would get a video shot rejected, so their kind alone
    // has to exempt them.
    RejectTraits photo = black;
    photo.kind = MediaKind::photo;
    RejectTraits audio = quiet;
    audio.kind = MediaKind::audio;

    struct Case {
        const char* name;
        std::vector<RejectTraits> traits;
        std::vector<std::vector<std::size_t>> groups;
        Reasons expected;
    };
    // A whip needs one sharper mate from its clip, here 0.05 against 0.2. Softness needs two
    // mates, or one look-alike from a group: 0.04 against a single 0.2 gives nothing in the same
    // clip but is soft once the two are grouped. A reference of exactly 0.02 is still too blurred
    // to judge by.
    const Case cases[] = {
        {"black before accidental", {black}, {}, {{0, RejectReason::black}}},
        {"short clip with speech", {shot(2, 1.5, {0, 1.5})}, {}, {}},
        {"short silent clip", {quiet}, {}, {{0, RejectReason::accidental}}},
        {"clip of exactly 2 s", {exactlyTwo}, {}, {}},
        {"clip of no length", {empty}, {}, {}},
        {"photo and audio", {photo, audio}, {}, {}},
        {"whip against its mate", {whip, shot(3, 4, {2, 4}, 0.2)}, {}, {{0, RejectReason::whip}}},
        {"whip without mates nor group", {whipAlone}, {}, {}},
        {"soft against two mates",
         {shot(4, 30, {0, 5}, 0.04), shot(4, 30, {5, 9}, 0.2), shot(4, 30, {9, 20}, 0.2)},
         {},
         {{0, RejectReason::soft}}},
        {"one mate is no reference", {shot(4, 30, {0, 5}, 0.04), shot(4, 30, {5, 9}, 0.2)}, {}, {}},
        {"soft against a look-alike",
         {shot(4, 30, {0, 5}, 0.04), shot(5, 30, {5, 9}, 0.2)},
         {{0, 1}},
         {{0, RejectReason::soft}}},
        {"reference of exactly the floor", {shot(4, 30, {0, 5}, 0.001), shot(5, 30, {5, 9}, 0.02)}, {{0, 1}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(RejectSuggestions::suggest(c.traits, c.groups), c.expected) << c.name;
}

TEST(RejectSuggestions, FalseStartsBreakOffWhereALaterTakeGoesOn) {
    const auto take = [](double start, double length, std::vector<std::string> words) {
        RejectTraits traits = shot(1, 60, {0, length});
        traits.start = start;
        traits.words = std::move(words);
        return traits;
    };
    // The complete take starts at 200 and lasts 8 s; each first take below is measured against it.
    const RejectTraits full = take(200, 8, {"we", "are", "here", "today", "to", "celebrate"});
    struct Case {
        const char* name;
        RejectTraits first;
        Reasons expected;
    };
    // The last word may be cut short: "to" is accepted as the beginning of "today". The earlier
    // words must match in full, so "were" for "are" fails. The broken take must also start before
    // the complete one and be shorter, which rules out a start of 300 and a length of 9 s.
    const Case cases[] = {
        {"broken off", take(100, 3, {"we", "are", "here", "to"}), {{0, RejectReason::falseStart}}},
        {"its last word said whole", take(100, 3, {"we", "are", "here", "today"}), {{0, RejectReason::falseStart}}},
        {"too few words", take(100, 3, {"we", "to"}), {}},
        {"said after", take(300, 3, {"we", "are", "here", "to"}), {}},
        {"longer", take(100, 9, {"we", "are", "here", "to"}), {}},
        {"other words", take(100, 3, {"we", "were", "here", "to"}), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(RejectSuggestions::suggest({c.first, full}, {{0, 1}}), c.expected) << c.name;

    // These words alone would make a false start. With 0.01 against a sharp 0.5 the shot is also
    // soft, and the picture reason wins because a shot gets one reason.
    RejectTraits softStart = take(100, 3, {"we", "are", "here", "to"});
    softStart.sharpness = 0.01;
    RejectTraits sharpFull = full;
    sharpFull.sharpness = 0.5;
    EXPECT_EQ(RejectSuggestions::suggest({softStart, sharpFull}, {{0, 1}}), (Reasons{{0, RejectReason::soft}}));
}

TEST(RejectSuggestions, NormalizesWords) {
    // Marks are stripped at the ends and entries that were nothing but dashes vanish, so
    // punctuation cannot upset the comparison of takes. Lower-casing reaches accented letters too.
    EXPECT_EQ(RejectSuggestions::words({"Hello,", "  there!!", "—", "-", "\tÉTÉ.", ""}),
              (std::vector<std::string>{"hello", "there", "été"}));
}

TEST(RejectSuggestions, ReasonTextsAndSummary) {
    EXPECT_EQ(Suggestion::reasonText(1, RejectReason::whip), "whip pan");
    // Zero takes the plural; one is the singular.
    EXPECT_EQ(Suggestion::reasonText(0, RejectReason::whip), "whip pans");
    EXPECT_EQ(Suggestion::reasonText(2, RejectReason::soft), "out of focus");
    EXPECT_EQ(Suggestion::reasonText(2, RejectReason::falseStart), "false starts");

    const auto suggestions = [](std::vector<RejectReason> reasons) {
        std::vector<Suggestion> made;
        for (RejectReason reason : reasons) made.push_back({Shot{}, Clip{}, reason});
        return made;
    };
    using R = RejectReason;
    // Higher counts lead. On a tie, three each here, black comes before whip although the whips
    // were passed in first.
    EXPECT_EQ(RejectSuggestions::arrange(suggestions({R::whip, R::whip, R::whip, R::black, R::black, R::black})),
              "3 black frames \u00B7 3 whip pans");
    EXPECT_EQ(RejectSuggestions::arrange(suggestions({R::black, R::soft, R::soft})),
              "2 out of focus \u00B7 1 black frame");
    EXPECT_EQ(RejectSuggestions::arrange({}), "");
}

TEST(RejectSuggestions, ReasonsReadAndWriteTheirRawText) {
    for (RejectReason reason : allRejectReasons) {
        EXPECT_EQ(rejectReasonFromText(toText(reason)), reason);
        EXPECT_EQ(nlohmann::json(reason).get<RejectReason>(), reason);
    }
    // The stored text is hyphenated, so the enumerator's own spelling is refused below.
    EXPECT_EQ(nlohmann::json(RejectReason::falseStart), "false-start");
    EXPECT_FALSE(rejectReasonFromText("falseStart"));
    // Reading from JSON throws on an unknown reason, whereas reading plain text returns an empty
    // optional.
    EXPECT_THROW(nlohmann::json("blurry").get<RejectReason>(), DecodingError);
}

} // namespace
} // namespace tarnix
