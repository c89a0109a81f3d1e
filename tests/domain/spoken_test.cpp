/*
 * Checks how transcript segments from several clips become spoken lines grouped into passages.
 * Most tests pass small hand-made segments, clips, shots and voices to Spoken::lines and flatten
 * the result, so that a check on a line does not depend on the grouping. Segment times count from
 * the start of their clip, and the clip's recording time puts different cameras on one clock. The
 * steps voice, closePassage and words are also called directly.
 */
#include <gtest/gtest.h>

#include "domain/footage/spoken.h"

namespace tarnix {
namespace {

constexpr double nine = 1'700'000'000;

// Without a time the clip stays undated, which gives its lines a passage of their own after the
// dated ones.
Clip recordedClip(std::int64_t id, std::optional<double> recordedAt) {
    Clip result;
    result.id = ClipID(id);
    if (recordedAt) result.recordedAt = Date{*recordedAt};
    return result;
}

TranscriptSegment segment(std::int64_t clip, double start, double end, std::string text) {
    return TranscriptSegment{ClipID(clip), {start, end}, std::move(text), {}};
}

std::vector<SpokenLine> flat(const std::vector<SpokenPassage>& passages) {
    std::vector<SpokenLine> result;
    for (const auto& passage : passages) result.insert(result.end(), passage.lines.begin(), passage.lines.end());
    return result;
}

TEST(Spoken, CopiesHeardOnAnotherCameraFoldIntoTheFirst) {
    struct Case {
        const char* name;
        double secondStart; // clip 2 starts recording this long after clip 1
        const char* first;
        const char* second;
        bool folds;
    };
    // Both segments start 10 s into their clip, so secondStart alone sets their distance, and
    // exactly 15 s still folds. Longer lines compare by shared words against the smaller set: 3 of
    // 4 is enough, 2 of 4 is not. One or two words must match completely.
    const Case cases[] = {
        {"same moment", 0, "We are so happy today", "we are so happy today!", true},
        {"15 s apart", 15, "We are so happy today", "We are so happy today", true},
        {"15.5 s apart", 15.5, "We are so happy today", "We are so happy today", false},
        {"one word, case aside", 1, "Yes", "yes", true},
        {"one word each, different", 1, "yes", "yeah", false},
        {"two words must be the same set", 1, "thank you", "thank everyone", false},
        {"3 of 4 in common", 1, "one two three four five", "one two three six", true},
        {"2 of 4 in common", 1, "one two three four five", "one two six seven", false},
    };
    for (const auto& c : cases) {
        const auto passages = Spoken::lines({segment(1, 10, 12, c.first), segment(2, 10, 12, c.second)},
                                            {recordedClip(1, nine), recordedClip(2, nine + c.secondStart)}, {}, {}, {});
        const auto lines = flat(passages);
        ASSERT_EQ(lines.size(), c.folds ? 1u : 2u) << c.name;
        EXPECT_EQ(lines[0].clip, ClipID(1)) << c.name;
        EXPECT_EQ(lines[0].alsoOn, c.folds ? std::vector<ClipID>{ClipID(2)} : std::vector<ClipID>{}) << c.name;
    }

    // All four lines share their words and lie within 15 s, yet two remain: lines of one clip do
    // not fold into each other, and each take on clip 1 collects one copy from clip 2.
    const auto retakes = flat(Spoken::lines({segment(1, 0, 2, "Welcome all"), segment(1, 3, 5, "Welcome all"),
                                             segment(2, 1, 3, "welcome all"), segment(2, 4, 6, "Welcome all")},
                                            {recordedClip(1, nine), recordedClip(2, nine)}, {}, {}, {}));
    ASSERT_EQ(retakes.size(), 2u);
    EXPECT_EQ(retakes[0].alsoOn, std::vector<ClipID>{ClipID(2)});
    EXPECT_EQ(retakes[1].alsoOn, std::vector<ClipID>{ClipID(2)});

    // Both copies on clip 2 fold into the single line of clip 1, and alsoOn still names clip 2
    // once.
    const auto twice = flat(Spoken::lines(
        {segment(1, 0, 2, "Welcome all"), segment(2, 1, 3, "welcome all"), segment(2, 2, 4, "Welcome, all")},
        {recordedClip(1, nine), recordedClip(2, nine)}, {}, {}, {}));
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[0].alsoOn, std::vector<ClipID>{ClipID(2)});

    // Text of only spaces and tabs yields no line, but a line break does. The two lines left agree
    // in time and text and still stay apart, because they hold no words to compare.
    const auto blank = flat(Spoken::lines({segment(1, 0, 1, " \t "), segment(1, 1, 2, "\n"), segment(2, 1, 2, "\n")},
                                          {recordedClip(1, nine), recordedClip(2, nine)}, {}, {}, {}));
    ASSERT_EQ(blank.size(), 2u);
    EXPECT_EQ(blank[0].text, "\n");
}

TEST(Spoken, LinesTakeTheShotTheyStartIn) {
    const std::unordered_map<ClipID, std::vector<Shot>> shots{
        {ClipID(1),
         {Shot{ShotID(10), ClipID(1), {1, 5}, 0, false}, Shot{ShotID(11), ClipID(1), {5, 9}, 0, true},
          Shot{ShotID(12), ClipID(1), {9, 12}, 0, false}}}};
    struct Case {
        double start;
        std::optional<ShotID> shot;
        bool dimmed;
    };
    // A shot holds its start but not its end, so 5 belongs to shot 11 and 12 to none. A line
    // slightly ahead of the first shot still gets it: 0.995 does, 0.9 does not. That slack does
    // not pull 4.995 out of shot 10, which contains it. Shot 11 dims through its own last member,
    // shot 12 through the set passed to lines.
    const Case cases[] = {
        {0.995, ShotID(10), false}, {4.995, ShotID(10), false}, {5, ShotID(11), true},
        {9.5, ShotID(12), true},    {12, std::nullopt, false},  {0.9, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto lines = flat(Spoken::lines({segment(1, c.start, c.start + 2, "hello")}, {recordedClip(1, nine)},
                                              shots, {}, {ShotID(12)}));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].shot, c.shot) << c.start;
        EXPECT_EQ(lines[0].dimmed, c.dimmed) << c.start;
    }
}

TEST(Spoken, TheLongestSingleTurnNamesTheSpeaker) {
    const Voice ann{"ann", {}, {}, "Ann"}, bea{"bea", {}, {}, std::nullopt}, three = Voice::unnamed(3);
    const auto turn = [](double start, double end, const Voice& voice) {
        VoicedTurn result;
        result.turn.range = {start, end};
        result.voice = voice;
        return result;
    };
    EXPECT_EQ(Spoken::voice({turn(0, 2, bea), turn(2, 4, ann)}, 0, 4), bea);
    // Turns are not added up: ann speaks for 2 s in two turns, but bea's single 1.5 s turn is
    // longer than either.
    EXPECT_EQ(Spoken::voice({turn(0, 1, ann), turn(1, 2, ann), turn(2, 3.5, bea)}, 0, 4), bea);
    EXPECT_EQ(Spoken::voice({turn(5, 6, ann)}, 0, 4), std::nullopt);

    // The speaker text is the voice's name if it has one, otherwise its key, as for bea;
    // speakerKey holds the key in any case.
    const std::unordered_map<ClipID, std::vector<VoicedTurn>> voices{
        {ClipID(1), {turn(0, 10, ann), turn(10, 20, bea), turn(20, 30, three)}}};
    const auto lines = flat(Spoken::lines({segment(1, 1, 2, "a"), segment(1, 11, 12, "b"), segment(1, 21, 22, "c")},
                                          {recordedClip(1, nine)}, {}, voices, {}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].speaker, "Ann");
    EXPECT_EQ(lines[1].speaker, "bea");
    EXPECT_EQ(lines[2].speaker, "Voice 3");
    EXPECT_EQ(lines[2].speakerKey, three.key);
}

TEST(Spoken, PassagesBreakAtLongSilencesAndPerUndatedClip) {
    // The second line starts 120 s after the first ends and stays in the passage; the third
    // follows after 120.5 s and opens a new one.
    const auto twoMinutes =
        Spoken::lines({segment(1, 0, 10, "first"), segment(1, 130, 131, "second"), segment(1, 251.5, 252, "third")},
                      {recordedClip(1, nine)}, {}, {}, {});
    ASSERT_EQ(twoMinutes.size(), 2u);
    EXPECT_EQ(twoMinutes[0].lines.size(), 2u);
    EXPECT_EQ(twoMinutes[0].start, Date{nine});
    EXPECT_EQ(twoMinutes[0].end, Date{nine + 131});

    // Undated clips follow the dated passage in order of clip ID, not of input, and lines within a
    // clip are sorted by start.
    const auto mixed = Spoken::lines(
        {segment(7, 5, 6, "seven late"), segment(3, 9, 10, "three"), segment(7, 1, 2, "seven early"),
         segment(1, 0, 1, "dated")},
        {recordedClip(7, std::nullopt), recordedClip(3, std::nullopt), recordedClip(1, nine)}, {}, {}, {});
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[0].lines[0].text, "dated");
    EXPECT_EQ(mixed[1].lines[0].text, "three");
    EXPECT_EQ(mixed[2].lines[0].text, "seven early");
    EXPECT_EQ(mixed[2].lines[1].text, "seven late");
    EXPECT_EQ(mixed[2].start, std::nullopt);
    EXPECT_EQ(mixed[2].end, std::nullopt);

    std::vector<SpokenLine> current;
    for (const char* speaker : {"Ben", "Ann", "Ben", "Ann", "", "Ann", "Ben"}) {
        SpokenLine line;
        if (*speaker) line.speaker = speaker;
        current.push_back(line);
    }
    std::vector<SpokenPassage> passages;
    Spoken::closePassage(current, passages);
    // The first call empties current, so this one has nothing to close and must not append an
    // empty passage. Ann and Ben have three lines each, and Ann is listed first although Ben spoke
    // first.
    Spoken::closePassage(current, passages);
    ASSERT_EQ(passages.size(), 1u);
    EXPECT_TRUE(current.empty());
    EXPECT_EQ(passages[0].speakers, (std::vector<std::string>{"Ann", "Ben"}));
}

TEST(Spoken, WordsAreLowerCasedRunsWithStraightApostrophes) {
    // Only the straight apostrophe joins letters into one word; the curly U+2019 separates "stop"
    // from "me".
    EXPECT_EQ(Spoken::words("Don't STOP\u2019me, café 42!"),
              (std::set<std::string>{"don't", "stop", "me", "café", "42"}));
    EXPECT_TRUE(Spoken::words("\n").empty());
}

} // namespace
} // namespace tarnix
