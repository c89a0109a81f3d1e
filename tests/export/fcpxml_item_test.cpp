/*
 * Checks how an export item cleans its keywords and widens its range by handles, how a multicam
 * finds its clips and how export errors read. Table rows run through one loop that prints the
 * row's name on failure, so a new case needs only a new row. Times are in seconds, and the 1e-9
 * tolerance absorbs rounding in sums such as 5.0 + 0.48.
 */
#include <gtest/gtest.h>

#include "export/fcpxml_item.h"

namespace tarnix::FCPXML {
namespace {

Item itemOf(double duration, double fps, double start, double end) {
    Item item;
    item.clip.duration = duration;
    item.clip.fps = fps;
    item.range = {start, end};
    return item;
}

// A comma becomes a middle dot with one space on either side, whether or not a space followed it.
// Duplicates are judged after cleaning, which is why the first row yields one keyword from two
// different spellings.
TEST(FCPXMLItem, KeywordsAreTrimmedCommaFreeAndDistinct) {
    struct Case {
        const char* name;
        std::optional<std::string> moment, chapter;
        std::vector<std::string> keywords;
    };
    const Case cases[] = {
        {"chapter equal to the cleaned moment", "  Vows, rings \n", "Vows \u00B7 rings", {"Vows \u00B7 rings"}},
        {"both blank", " ", std::nullopt, {}},
        {"moment first", "First kiss", "Ceremony", {"First kiss", "Ceremony"}},
        {"bare comma", "a,b", std::nullopt, {"a \u00B7 b"}},
        {"only chapter", std::nullopt, "Morning", {"Morning"}},
    };
    for (const Case& c : cases) {
        Item item;
        item.moment = c.moment;
        item.chapter = c.chapter;
        EXPECT_EQ(item.keywords(), c.keywords) << c.name;
    }
}

// Twelve frames at 25 are 0.48 s: 0.2 - 0.48 stops at 0, and 5.0 + 0.48 gives 5.48 unless the clip
// ends sooner. A range that already ends past its clip keeps that end rather than being cut back.
TEST(FCPXMLItem, HandlesWidenAsFarAsTheClipReaches) {
    struct Case {
        const char* name;
        Item item;
        ExportHandles handles;
        TimeRange widened;
    };
    const ExportHandles twelve{ExportHandles::Frames{12}};
    Item still = itemOf(0, 0, 1, 2);
    still.clip.kind = MediaKind::photo;
    const Case cases[] = {
        {"12 frames at 25", itemOf(10, 25, 0.2, 5.0), twelve, {0, 5.48}},
        {"end stops at the clip's end", itemOf(5.3, 25, 0.2, 5.0), twelve, {0, 5.3}},
        {"no duration, no limit", itemOf(0, 25, 1, 2), ExportHandles{ExportHandles::Seconds{1}}, {0, 3}},
        {"end already beyond the clip", itemOf(4, 25, 1, 5), ExportHandles{ExportHandles::Seconds{1}}, {0, 5}},
        {"fps 0 counts 25", itemOf(10, 0, 2, 3), ExportHandles{ExportHandles::Frames{25}}, {1, 4}},
        {"a still keeps its range", still, twelve, {1, 2}},
        {"none", itemOf(10, 25, 1, 2), ExportHandles{}, {1, 2}},
    };
    for (const Case& c : cases) {
        const TimeRange range = c.item.withHandles(c.handles).range;
        EXPECT_NEAR(range.start, c.widened.start, 1e-9) << c.name;
        EXPECT_NEAR(range.end, c.widened.end, 1e-9) << c.name;
    }
}

// The select's clamped growth is what counts: its start moves 0.2 s and its end 0.3 s, not 0.48 s.
// The angle therefore goes from 10 to 9.8 and from 14.8 to 15.1, while the alternate may go below
// zero.
TEST(FCPXMLItem, AnglesAndAlternatesMoveWithTheSelectUnclamped) {
    Item item = itemOf(5.3, 25, 0.2, 5.0);
    item.angles.push_back({Clip{}, {10, 14.8}, "B"});
    item.alternates.push_back({Clip{}, {-1, 3}, "take 2"});
    const Item widened = item.withHandles(ExportHandles{ExportHandles::Frames{12}});
    EXPECT_NEAR(widened.angles[0].range.start, 9.8, 1e-9);
    EXPECT_NEAR(widened.angles[0].range.end, 15.1, 1e-9);
    EXPECT_NEAR(widened.alternates[0].range.start, -1.2, 1e-9);
    EXPECT_EQ(widened.angles[0].name, "B");
}

TEST(FCPXMLItem, MulticamListsAndLocatesItsClips) {
    Clip a, b, c;
    a.id = ClipID(1);
    b.id = ClipID(2);
    c.id = ClipID(3);
    const Multicam group{"G", {{"A", {{a, 0}, {b, 4}}}, {"B", {{c, 1}, {b, 9}}}}};
    std::vector<std::int64_t> ids;
    for (const Clip& clip : group.clips()) ids.push_back(clip.id.raw);
    // Clip 2 sits in both angles and is listed twice, but locating it gives the first angle that
    // holds it, with its offset of 4 there.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3, 2}));
    EXPECT_EQ(group.locate(ClipID(2)), (std::pair<std::size_t, double>{0, 4}));
    EXPECT_EQ(group.locate(ClipID(3)), (std::pair<std::size_t, double>{1, 1}));
    EXPECT_FALSE(group.locate(ClipID(4)));
}

TEST(FCPXMLItem, ExportErrorSentences) {
    EXPECT_STREQ(ExportError::offline({Clip{}}).what(), "Export needs the drive: 1 clip offline.");
    EXPECT_STREQ(ExportError::offline({Clip{}, Clip{}}).what(), "Export needs the drive: 2 clips offline.");
    EXPECT_STREQ(ExportError::emptyStack().what(), "The stack is empty.");
}

} // namespace
} // namespace tarnix::FCPXML
