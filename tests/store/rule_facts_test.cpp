/*
 * Checks the bundle of facts that rules are judged on, gathered for a list of clips. Each shot
 * yields an entry with its clip, tags, attributes and use, while sounds and speech are returned
 * beside the entries. The main test fills one clip with shots, another with sound and speech
 * alone, and a third that is not asked for, then compares the bundle with what was written.
 */
#include <gtest/gtest.h>

#include "store/clips.h"
#include "store/rule_facts.h"
#include "store/shots.h"
#include "store/tags.h"
#include "store/transcripts.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

// Makes a one-second shot: a start of 4 runs from 4 to 5. The embedding is filled so that a test
// can tell whether it was loaded.
NewShot newShot(double start) { return {{start, start + 1}, start, std::vector<float>(768, 0.5f)}; }

struct RuleFactsTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    ProjectID other = studio.addProject("Other");
    ClipID clip = studio.addClip(project, "/m/a.mov");
    ClipID silent = studio.addClip(project, "/m/b.mov");
    ClipID elsewhere = studio.addClip(other, "/m/c.mov");
};

TEST_F(RuleFactsTest, FactsOfEveryShotOfTheClipsGiven) {
    // Written out of time order, and returned in the order given: index 1 starts at 0, index 2 at
    // 2 and index 0 at 4. The names below sort that out.
    const std::vector<Shot> shots = replaceShots(*studio.store, clip, {newShot(4), newShot(0), newShot(2)});
    const std::vector<Shot> foreign = replaceShots(*studio.store, elsewhere, {newShot(0)});
    ASSERT_EQ(shots.size(), 3u);
    const ShotID first = shots[1].id, middle = shots[2].id, last = shots[0].id;
    // Covers the mixes of number and text: "luma" has both and must appear in both maps, "ocr" has
    // text alone, and "empty" has neither and must appear in no map.
    studio.sql->run("INSERT INTO shot_attr (shot_id, key, num, text) VALUES (?, 'luma', 0.5, 'bright'), "
                    "(?, 'empty', NULL, NULL), (?, 'ocr', NULL, 'exit')",
                    {first, first, last});
    // Used in a stack of another project, and noted.
    studio.sql->run("INSERT INTO stack (project_id, name, position) VALUES (?, 's', 0)", {other});
    // Stack 1 is the one just inserted. It belongs to the other project, yet the shot must still
    // count as used.
    studio.sql->run("INSERT INTO range (stack_id, shot_id, in_s, out_s, position) VALUES (1, ?, 0, 1, 0)", {middle});
    studio.sql->run("INSERT INTO annotation (shot_id, start, end, text, created_at) VALUES (?, 0, 1, 'n', 0)", {last});
    // Added in reverse, since the entries are expected to list tags sorted.
    addTag(*studio.store, "night", clip, std::nullopt);
    addTag(*studio.store, "beach", clip, std::nullopt);
    addTag(*studio.store, "far", elsewhere, std::nullopt);
    // Carries word timings so that their absence from the result means they were left out, not
    // that there were none.
    const TranscriptSegment said{silent, {0, 1}, "hello there", {{{0, 0.5}, "hello"}, {{0.5, 1}, "there"}}};
    const SoundEvent sound{silent, {0, 3}, "dog", 0.75};
    replaceTranscript(*studio.store, silent, {said}, {sound});
    replaceTranscript(*studio.store, elsewhere, {{elsewhere, {0, 1}, "not asked", {}}}, {});

    // The ids are out of order and include an unknown one, which is skipped without an error. The
    // silent clip has no shots and so adds no entry, leaving three.
    const RuleFacts facts = ruleFacts(*studio.store, {silent, clip, ClipID(99)});
    ASSERT_EQ(facts.entries.size(), 3u);
    std::vector<ShotID> order;
    for (const auto& entry : facts.entries) {
        order.push_back(entry.shot.id);
        EXPECT_EQ(entry.clip, *tarnix::clip(*studio.store, clip));
        EXPECT_EQ(entry.tags, (std::vector<std::string>{"beach", "night"}));
        // Every shot was stored with 768 values, so an empty embedding shows that this call does
        // not load them.
        EXPECT_TRUE(entry.embedding.empty());
        EXPECT_TRUE(entry.frames.empty());
        EXPECT_FALSE(entry.seen);
        EXPECT_FALSE(entry.bytes);
    }
    // Entries follow the start times 0, 2, 4, not the order in which the shots were inserted.
    EXPECT_EQ(order, (std::vector<ShotID>{first, middle, last}));
    EXPECT_EQ(facts.entries[0].shot, shots[1]);
    EXPECT_EQ(facts.entries[0].numeric, (std::map<std::string, double>{{"luma", 0.5}}));
    EXPECT_EQ(facts.entries[0].text, (std::map<std::string, std::string>{{"luma", "bright"}}));
    EXPECT_EQ(facts.entries[2].text, (std::map<std::string, std::string>{{"ocr", "exit"}}));
    EXPECT_TRUE(facts.entries[2].numeric.empty());
    // The middle shot alone sits in a stack, so it alone is not unused.
    EXPECT_EQ(std::vector<bool>({facts.entries[0].unused, facts.entries[1].unused, facts.entries[2].unused}),
              std::vector<bool>({true, false, true}));
    EXPECT_EQ(std::vector<bool>({facts.entries[0].annotated, facts.entries[1].annotated, facts.entries[2].annotated}),
              std::vector<bool>({false, false, true}));

    // The clip without shots still brings its sounds and speech, without words.
    EXPECT_EQ(facts.sounds, (std::vector<SoundEvent>{sound}));
    ASSERT_EQ(facts.transcripts.size(), 1u);
    EXPECT_EQ(facts.transcripts[0].text, "hello there");
    EXPECT_TRUE(facts.transcripts[0].words.empty());
    EXPECT_EQ(foreign.size(), 1u);

    // An empty list asks for no clips; it is not a shorthand for all of them.
    const RuleFacts none = ruleFacts(*studio.store, {});
    EXPECT_TRUE(none.entries.empty() && none.sounds.empty() && none.transcripts.empty());
}

TEST_F(RuleFactsTest, AllClipIDsInIdOrder) {
    // Clips of both projects are included, and the fixture created them in this order.
    EXPECT_EQ(allClipIDs(*studio.store), (std::vector<ClipID>{clip, silent, elsewhere}));
}

} // namespace
} // namespace tarnix
