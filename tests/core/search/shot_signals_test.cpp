/*
 * Checks the small functions that turn a query and a shot's data into signals for ranking and
 * display. Query words with their stems feed the matching of sound labels, raw ranks and
 * likenesses are scaled to the range 0 to 1, and a transcript yields the phrase to quote for a
 * match. The cases are tables of input and expected result, each traced by its text or name.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/search/shot_signals.h"

namespace tarnix {
namespace {

TEST(ShotSignalsTest, QueryWordsAddTheirStems) {
    struct Case {
        std::string text;
        std::set<std::string> words;
    };
    // Words are lowercased and lose their punctuation, so "by-stander," becomes one word. "a" and
    // "ok" are too short to be kept, while "été" stays with its three letters.
    for (const Case& c : std::vector<Case>{
             {"Dogs", {"dogs", "dog"}},
             {"laughing kids", {"laughing", "laugh", "kids", "kid"}},
             {"a by-stander, ok", {"bystander"}},
             {"Café été", {"café", "été"}},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(queryWords(c.text), c.words);
    }
    const std::set<std::string> words = queryWords("dogs barking");
    EXPECT_EQ(soundLabelsForWords(words), (std::set<std::string>{"dog"}));
    EXPECT_TRUE(soundLabelMatches("dog", words, soundLabelsForWords(words)));
    // A label's parts count by themselves.
    EXPECT_TRUE(soundLabelMatches("Dog_Bark", queryWords("bark"), {}));
    // Neither "car" nor "horn" is among the query's words or the labels found for them.
    EXPECT_FALSE(soundLabelMatches("car_horn", words, soundLabelsForWords(words)));
}

TEST(ShotSignalsTest, RankStrengthRunsFromBestToWorst) {
    // Lower ranks are better. A single rank, like a list of equal ones, has no spread to measure
    // against, and its strength is 1 instead of a division by zero.
    EXPECT_EQ(RankStrength::over({-4})(-4), 1.0f);
    const RankStrength two = RankStrength::over({-9, -3});
    EXPECT_EQ(two(-9), 1.0f);
    EXPECT_EQ(two(-3), 0.0f);
    EXPECT_EQ(RankStrength::over({-2, -2})(-2), 1.0f);
    // Values under the floor become 0 and the rest are stretched over what remains: (0.8 - 0.6) /
    // (1 - 0.6) = 0.5.
    EXPECT_EQ(floorScale({0.55f, 0.8f, 1.0f, 0.2f}, 0.6f), (std::vector<float>{0, 0.5f, 1, 0}));
}

// Gives each word one second, so with `start` 0 a word's time equals its index. Splitting is on
// white space alone, which leaves punctuation attached to the word.
std::vector<TranscriptWord> line(const std::string& text, double start = 0) {
    std::vector<TranscriptWord> words;
    std::istringstream pieces(text);
    std::string piece;
    for (double t = start; pieces >> piece; t += 1) words.push_back({{t, t + 1}, piece});
    return words;
}

TEST(ShotSignalsTest, SaidPhraseFindsTheFirstMatchingWordWithinTheShot) {
    using Words = std::set<std::string, std::less<>>;
    struct Case {
        std::string name;
        std::string text;
        Words search;
        double shotStart;
        // The start time of the matching word and the text quoted around it, or nothing when no
        // word matches.
        std::optional<std::pair<double, std::string>> phrase;
    };
    const std::string twenty = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                               "fifteen sixteen seventeen eighteen nineteen twenty";
    // The quote runs from three words before the match to six after it, with an ellipsis at an end
    // that was cut. "laughed," at index 3 gives words 0 to 9, "three" at index 2 gives 0 to 8, and
    // "e" at index 4 starts at 1. A word counts if it starts no earlier than half a second before
    // the shot: 1.0 passes for a shot at 1.5 but not for one at 1.6.
    for (const Case& c : std::vector<Case>{
             {"a prefix of more than three letters", "so then we laughed, all of us together and it went on",
              Words{"laugh"}, 0, std::pair{3.0, "so then we laughed, all of us together and it\u2026"}},
             {"a leading mark past the fourth word", "a b c d e", Words{"e"}, 0, std::pair{4.0, "\u2026b c d e"}},
             {"three letters match only whole", "the dogs ran", Words{"dog"}, 0, std::nullopt},
             {"exact", "the dogs ran", Words{"dogs"}, 0, std::pair{1.0, "the dogs ran"}},
             {"early in a long line", twenty, Words{"three"}, 0,
              std::pair{2.0, "one two three four five six seven eight nine\u2026"}},
             {"half a second before the shot still counts", "one two three", Words{"two"}, 1.5,
              std::pair{1.0, "one two three"}},
             {"earlier words do not", "one two three", Words{"two"}, 1.6, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        // The shot's end at 100 lies past every word, so only its start limits the search.
        EXPECT_EQ(saidPhrase(line(c.text), c.search, c.shotStart, 100), c.phrase);
    }
}

TEST(ShotSignalsTest, FirstCharactersCountsWhatAReaderSees) {
    // Each accented letter here is an "e" followed by a combining mark. Two visible characters are
    // thus three code points, and counting code points would lose the "t".
    EXPECT_EQ(firstCharacters("e\u0301te\u0301", 2), "e\u0301t");
    EXPECT_EQ(firstCharacters("short", 60), "short");
}

} // namespace
} // namespace tarnix
