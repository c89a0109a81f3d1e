#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "media/embed/embedder_error.h"
#include "media/embed/siglip_tokenizer.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

constexpr std::int32_t endId = SigLIPTokenizer::endToken, unknownId = SigLIPTokenizer::unknownToken;

// The test pieces from id 3 on, then filler pieces no text produces up to the
// given number of distinct pieces.
std::string vocabulary(std::size_t pieces = 30001) {
    const char* scored[] = {
        "0\t<pad>",   "0\t</s>",   "0\t<unk>", "-2\t▁",   "-1\t▁hello", "-3\t▁he", "-3\tllo",
        "-1\t▁world", "-4\t▁café", "-4\t▁fi",  "-1\t▁wo", "-1\trld",    "-9\tr",   "-9\tl",
        "-9\td",      "-5\t▁ab",   "-5\t▁a",   "-5\tb",   "-30\tx",
    };
    std::string text;
    std::size_t count = 0;
    for (const char* line : scored) {
        text.append(line).append("\n");
        ++count;
    }
    for (; count < pieces; ++count) text.append("-20\tzq").append(std::to_string(count)).append("\n");
    return text;
}

const SigLIPTokenizer& siglip() {
    static const SigLIPTokenizer shared = SigLIPTokenizer::fromVocabulary(vocabulary(), 8);
    return shared;
}

std::vector<std::int32_t> filled(std::vector<std::int32_t> ids, std::size_t length = 8) {
    ids.resize(length, endId);
    return ids;
}

TEST(SigLIPTokenizer, SegmentsWordsByBestScore) {
    struct Case {
        const char* text;
        std::vector<std::int32_t> ids;
    };
    const Case cases[] = {
        {"", {endId}},
        {" \t ", {endId}},
        {"hello", {4, endId}},
        {"Hello, World!", {4, 7, endId}},
        {"hello_world", {4, 7, endId}},
        {"hel-lo", {4, endId}},
        {"HELLO   world", {4, 7, endId}},
        // "▁world" (-1) beats "▁wo" + "rld" (-2).
        {"world", {7, endId}},
        {"ab", {15, endId}},
        // Upper case and a decomposed accent reach the composed piece.
        {"CAFE\u0301", {8, endId}},
        {"\uFB01", {9, endId}},
        // Characters no piece covers are one unknown id each.
        {"☃☃", {3, unknownId, unknownId, endId}},
        {"e\u0301!\u0301", {3, unknownId, unknownId, endId}},
    };
    for (const Case& c : cases) EXPECT_EQ(siglip().encode(c.text), filled(c.ids)) << c.text;
}

TEST(SigLIPTokenizer, TiesKeepTheEarlierCandidate) {
    // "▁ab" and "▁a" + "b" both score -10 here (the later lines replace the
    // earlier pieces); the candidate that starts earlier keeps the tie.
    std::string text = vocabulary(3);
    text += "-5\t▁a\n-5\tb\n-10\t▁ab\n";
    for (std::size_t i = 6; i < 30010; ++i) text.append("-20\tzq").append(std::to_string(i)).append("\n");
    const SigLIPTokenizer tied = SigLIPTokenizer::fromVocabulary(text, 4);
    EXPECT_EQ(tied.encode("ab"), (std::vector<std::int32_t>{21, endId, endId, endId}));
}

TEST(SigLIPTokenizer, LongTextEndsWithTheEndToken) {
    EXPECT_EQ(siglip().encode("hello world hello world hello world hello world hello world"),
              (std::vector<std::int32_t>{4, 7, 4, 7, 4, 7, 4, endId}));
    const SigLIPTokenizer one = SigLIPTokenizer::fromVocabulary(vocabulary(), 1);
    EXPECT_EQ(one.encode(""), std::vector<std::int32_t>{endId});
    EXPECT_EQ(one.encode("hello world"), std::vector<std::int32_t>{endId});
}

TEST(SigLIPTokenizer, RefusesAShortVocabulary) {
    try {
        SigLIPTokenizer::fromVocabulary(vocabulary(30000), 64);
        ADD_FAILURE() << "a vocabulary of 30000 pieces loaded";
    } catch (const EmbedderError& error) {
        EXPECT_EQ(error.kind(), EmbedderError::Kind::badOutput);
        EXPECT_STREQ(error.what(), "Bad model output: siglip vocabulary looks short: 30000 pieces");
    }
    // Lines without a TAB and empty pieces count no piece, and a piece
    // listed twice counts once.
    EXPECT_THROW(SigLIPTokenizer::fromVocabulary(vocabulary(30000) + "no tab\n-1\t\n-1\t▁hello\n", 64), EmbedderError);
    EXPECT_NO_THROW(SigLIPTokenizer::fromVocabulary(vocabulary(30001), 64));
}

TEST(SigLIPTokenizer, LoadsTheVocabularyFromTheResources) {
    testing::TempDir dir;
    try {
        SigLIPTokenizer tokenizer(64, dir.path());
        ADD_FAILURE() << "loaded without a vocabulary";
    } catch (const EmbedderError& error) {
        EXPECT_STREQ(error.what(), "Model not found: siglip_vocab.txt");
    }
    std::ofstream(dir / "siglip_vocab.txt") << vocabulary();
    const SigLIPTokenizer loaded(64, dir.path());
    EXPECT_EQ(loaded.contextLength(), 64);
    EXPECT_EQ(loaded.encode("hello world").size(), 64u);
    EXPECT_EQ(loaded.encode("hello world")[1], 7);
}

} // namespace
} // namespace tarnix
