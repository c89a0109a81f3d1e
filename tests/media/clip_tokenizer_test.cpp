/*
 * Pins the exact ids CLIPTokenizer produces, using small hand-made merge lists. A merge's rank is
 * its position in the list and its id is 512 plus that rank, so reordering a list changes the
 * expected ids. The encoding tests build tokenizers straight from text in memory, while the
 * loading tests write bpe_merges.txt to a temporary folder and pass that folder in or name it
 * through TARNIX_RESOURCES.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "media/embed/clip_tokenizer.h"
#include "media/embed/embedder_error.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

constexpr std::int32_t start = CLIPTokenizer::startToken, end = CLIPTokenizer::endToken;

// A merges file of the shipped length whose first merges are the given
// ones; the rest join symbols no text produces, so they never fire.
std::string mergesFile(const std::vector<std::string>& merges, std::size_t count = 48894) {
    std::string text;
    for (const std::string& merge : merges) text += merge + "\n";
    // Counting from merges.size() keeps the total at count: 11 given merges leave 48883 fillers,
    // "Q11 Q11" to "Q48893 Q48893".
    for (std::size_t i = merges.size(); i < count; ++i) {
        const std::string symbol = std::to_string(i);
        text.append("Q").append(symbol).append(" Q").append(symbol).append("\n");
    }
    return text;
}

// Ids of the byte alphabet: "!" is 0, printable ASCII follows in order.
std::int32_t letter(char c) { return c - '!'; }
// A byte that closes a word has its own id, 256 above the plain one: 'o' is 78 inside a word and
// 334 at its end.
std::int32_t wordEnd(char c) { return 256 + letter(c); }
std::int32_t merge(int rank) { return 512 + rank; }

const CLIPTokenizer& tokenizer() {
    // Built once, on the first call. Lower ranks merge first, so "hello" goes h e l l o</w>, h e
    // ll o</w>, he ll o</w>, hell o</w> and ends as the single symbol of rank 3, id 515.
    static const CLIPTokenizer shared =
        CLIPTokenizer::fromMerges(mergesFile({"l l", "h e", "he ll", "hell o</w>", "a a", "w o", "wo r", "wor l",
                                              "worl d</w>", "d o", "do n</w>"}),
                                  16);
    return shared;
}

std::vector<std::int32_t> padded(std::vector<std::int32_t> ids, std::size_t length = 16) {
    // Unused slots hold 0, which is also the id of "!". A list longer than length would be cut
    // here, so expected ids must fit.
    ids.resize(length, 0);
    return ids;
}

TEST(CLIPTokenizer, EmptyTextIsStartAndEnd) {
    EXPECT_EQ(tokenizer().encode(""), padded({start, end}));
    EXPECT_EQ(tokenizer().encode(" \t\n\u00A0"), padded({start, end}));
    EXPECT_EQ(CLIPTokenizer::fromMerges(mergesFile({}), 77).encode("").size(), 77u);
}

TEST(CLIPTokenizer, EncodesWordsByTheirMerges) {
    struct Case {
        const char* text;
        std::vector<std::int32_t> ids;
    };
    // The comparison covers all 16 slots, padding included. Entities are decoded repeatedly:
    // "&amp;lt;" becomes "&lt;" and then "<". Digits are words of their own, whereas a run of
    // punctuation such as "!?" is one word whose last byte takes the word-end id.
    const Case cases[] = {
        {"hello", {start, merge(3), end}},
        {"hello world", {start, merge(3), merge(8), end}},
        {"  HELLO \t World  ", {start, merge(3), merge(8), end}},
        {"hello&nbsp;world", {start, merge(3), merge(8), end}},
        // Overlapping pairs merge from the left.
        {"aaaa", {start, merge(4), letter('a'), wordEnd('a'), end}},
        {"don't", {start, merge(10), letter('\''), wordEnd('t'), end}},
        {"123", {start, wordEnd('1'), wordEnd('2'), wordEnd('3'), end}},
        {"hi!?", {start, letter('h'), wordEnd('i'), letter('!'), wordEnd('?'), end}},
        // A bare "<" is a vocabulary key of its own, not "<" + "</w>".
        {"<", {start, letter('<'), end}},
        {"&amp;lt;", {start, letter('<'), end}},
        {"&lt;&gt;", {start, letter('<'), wordEnd('>'), end}},
        {"hello<end_of_text>hello <START_OF_TEXT>", {start, merge(3), end, merge(3), start, end}},
        // Non-ASCII bytes go through the byte alphabet: "é" is C3 A9.
        {"é", {start, 94 + 12 + 0xC3 - 174, 256 + 94 + 0xA9 - 161, end}},
    };
    for (const Case& c : cases) EXPECT_EQ(tokenizer().encode(c.text), padded(c.ids)) << c.text;
}

TEST(CLIPTokenizer, LongTextEndsWithTheEndToken) {
    // Nineteen words need 21 ids with the two markers, but there are 16 slots: start, 14 words in
    // slots 1 to 14, and the end token in the last.
    const std::vector<std::int32_t> ids =
        tokenizer().encode("hello hello hello hello hello hello hello hello hello hello "
                           "hello hello hello hello hello hello hello hello hello");
    ASSERT_EQ(ids.size(), 16u);
    EXPECT_EQ(ids.front(), start);
    EXPECT_EQ(ids[14], merge(3));
    EXPECT_EQ(ids.back(), end);

    // With a single slot the end token wins over the start token.
    const CLIPTokenizer one = CLIPTokenizer::fromMerges(mergesFile({}), 1);
    EXPECT_EQ(one.encode(""), std::vector<std::int32_t>{end});
    EXPECT_EQ(one.encode("hello world"), std::vector<std::int32_t>{end});
}

TEST(CLIPTokenizer, LoadsMergesFromTheResources) {
    testing::TempDir dir;
    try {
        CLIPTokenizer tokenizer(77, dir.path());
        ADD_FAILURE() << "loaded without a merges file";
    } catch (const EmbedderError& error) {
        EXPECT_EQ(error.kind(), EmbedderError::Kind::modelNotFound);
        EXPECT_STREQ(error.what(), "Model not found: bpe_merges.txt");
    }

    // Lines that are not two symbols are ignored; runs of blanks separate.
    std::ofstream(dir / "bpe_merges.txt") << "#header\n  h   e \nh e x\n\n" << mergesFile({"l l"}, 48893);
    // Only "h e" counts from the hand-written lines, so it has rank 0, "l l" has rank 1, and the
    // 48893 generated lines bring the total to 48894.
    const std::vector<std::int32_t> ids = CLIPTokenizer(77, dir.path()).encode("hello");
    EXPECT_EQ(std::vector<std::int32_t>(ids.begin(), ids.begin() + 5),
              (std::vector<std::int32_t>{start, merge(0), merge(1), wordEnd('o'), end}));

    // One merge short of the required count is an error.
    std::ofstream(dir / "bpe_merges.txt") << mergesFile({}, 48893);
    EXPECT_THROW(CLIPTokenizer(77, dir.path()), EmbedderError);

    // Here the count would be right, so it is the bytes that are not UTF-8 that cause the
    // exception.
    std::ofstream(dir / "bpe_merges.txt") << "h e\n\xff\xfe\n" << mergesFile({}, 48893);
    EXPECT_THROW(CLIPTokenizer(77, dir.path()), std::filesystem::filesystem_error);
}

TEST(CLIPTokenizer, ResourcesFolderFollowsTheEnvironment) {
    const char* before = std::getenv("TARNIX_RESOURCES");
    // Copied because the setenv calls below may invalidate the pointer from getenv.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    // Each folder in turn: the first merge joins the text's first two letters.
    for (const char* text : {"hex", "abc"}) {
        testing::TempDir dir;
        // The merge has no </w>, so it needs a third letter after it: in "hex" the e is not the
        // word's last byte. A folder remembered from the first pass would fail the second, as "h
        // e" does not join "ab".
        std::ofstream(dir / "bpe_merges.txt") << mergesFile({std::string{text[0], ' ', text[1]}});
        setenv("TARNIX_RESOURCES", dir.path().c_str(), 1);
        EXPECT_EQ(resourceBundle(), dir.path());
        EXPECT_EQ(CLIPTokenizer(CLIPTokenizer::defaultContextLength).encode(text)[1], merge(0)) << text;
    }
    // The environment belongs to the whole process, so later tests would otherwise see a deleted
    // folder.
    if (saved)
        setenv("TARNIX_RESOURCES", saved->c_str(), 1);
    else
        unsetenv("TARNIX_RESOURCES");
}

} // namespace
} // namespace tarnix
