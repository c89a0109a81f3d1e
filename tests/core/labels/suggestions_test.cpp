/*
 * Checks two kinds of label suggestion. suggestCut works on a plain list of falling probabilities
 * and proposes a threshold in its clearest drop, or nothing. unnamedClusters reads a studio's
 * indexed shots and groups those that look alike but have no label in the given category. The
 * group tests write shots and labels first, since the clusters are formed from what is stored.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/labels/label_suggestions.h"
#include "core/search/index_loader.h"
#include "core/studio/index_invalidation.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shot_text.h"
#include "store/shots.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

// The given leading probabilities, then small ones up to `total` shots.
std::vector<float> falling(std::vector<float> top, std::size_t total = 40) {
    while (top.size() < total) top.push_back(0.01f);
    return top;
}

TEST(CutSuggestion, SuggestsACutInTheClearDrop) {
    const std::vector<float> top{0.9f, 0.58f, 0.55f, 0.2f, 0.18f, 0.17f, 0.16f, 0.15f};
    const std::optional<CutSuggestion> cut = suggestCut(falling(top), 0.18f);
    ASSERT_TRUE(cut);
    // The cut lies halfway across the drop, (0.55 + 0.2) / 2 = 0.375, which leaves the three
    // values 0.9, 0.58 and 0.55 above it.
    EXPECT_NEAR(cut->cut, 0.375f, 1e-6);
    EXPECT_EQ(cut->matching, 3);
    EXPECT_EQ(cut->total, 40);
    EXPECT_EQ(cut->reason, "Matches drop off from 55% to 20% here");

    struct Case {
        const char* name;
        std::vector<float> probabilities;
        float threshold;
    };
    // Each list misses one condition. 39 shots are refused where 40 were enough, and seven leading
    // values where eight were. The even steps of 0.05 have no drop that stands out, and a
    // threshold of 0.39 is already within 0.015 of the cut at 0.375.
    const Case none[] = {
        {"too few shots", falling(top, 39), 0.18f},
        {"too few matches", falling({0.5f, 0.45f, 0.4f, 0.1f, 0.09f, 0.08f, 0.07f}), 0.18f},
        {"a drop from above the ceiling", falling({0.8f, 0.3f, 0.29f, 0.28f, 0.27f, 0.26f, 0.25f, 0.24f}), 0.18f},
        {"no drop stands out", falling({0.5f, 0.45f, 0.4f, 0.35f, 0.3f, 0.25f, 0.2f, 0.15f}), 0.18f},
        {"the threshold is already there", falling(top), 0.39f},
    };
    for (const Case& c : none) EXPECT_FALSE(suggestCut(c.probabilities, c.threshold)) << c.name;

    // Of two equal drops the one higher up wins.
    const auto twice = suggestCut(falling({0.5f, 0.49f, 0.3f, 0.29f, 0.1f, 0.09f, 0.08f, 0.07f}), 0.9f);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->matching, 2);
}

TEST(UnnamedGroups, EightLookAlikeUnlabelledShotsMakeAGroup) {
    testing::SearchStudio search;
    const std::vector<std::vector<float>> seven(7, testing::along(2));
    const std::vector<ShotID> firsts = search.addClip("a.mov", seven);
    // Seven alike shots are one short of a group.
    EXPECT_TRUE(unnamedClusters(search.studio, "subject", 4, std::nullopt, 0.82f).empty());

    const std::vector<ShotID> more = search.addClip("b.mov", {testing::along(2), testing::along(0), testing::along(2)});
    // A shot with a label of the category never joins; the other categories
    // of half the group make its context.
    writeShotAttributes(search.store, more[2], {}, {{"subject", "dog"}, {"setting", "beach"}});
    // "beach" is on four of the eight shots, exactly half, and becomes context. "wide" is on only
    // three, and the fourth framing value is blank, so it stays out.
    for (std::size_t k = 0; k < 4; ++k)
        writeShotAttributes(search.store, firsts[k], {}, {{"setting", "beach"}, {"framing", k < 3 ? "wide" : ""}});
    // The labels were written straight to the store after the first call had read the studio, so
    // the index must be marked stale for the next call to see them.
    markIndexStale(search.studio);
    const std::vector<UnnamedGroup> groups = unnamedClusters(search.studio, "subject", 4, std::nullopt, 0.82f);
    ASSERT_EQ(groups.size(), 1u);
    // Seven shots from a.mov and the first from b.mov. The second has a different vector and the
    // third already has a subject.
    EXPECT_EQ(groups[0].size, 8);
    EXPECT_NE(groups[0].representative, more[1]);
    EXPECT_NE(groups[0].representative, more[2]);
    EXPECT_EQ(groups[0].context, std::vector<std::string>{"beach"});
    // A limit of zero groups and a project without shots both give an empty list.
    EXPECT_TRUE(unnamedClusters(search.studio, "subject", 0, std::nullopt, 0.82f).empty());
    EXPECT_TRUE(unnamedClusters(search.studio, "subject", 4, ProjectID(999), 0.82f).empty());
}

TEST(UnnamedGroups, PromptsOfAnotherLengthNameNoNearestLabel) {
    // The plain embedder's prompts have 2 values, the index's rows 768.
    testing::StudioService service;
    StudioStore& store = *service.store;
    const ProjectID project = createProject(store, "Shoot", {}, true).id;
    const ClipID clip =
        tarnix::addClip(store, project, "/footage/a.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
    updateClipProbe(store, clip, 100, 25, 1920, 1080, MediaKind::video, true, std::nullopt, std::nullopt);
    std::vector<NewShot> shots;
    // Eight shots with the same vector, one second long and end to end, are just enough for a
    // group.
    for (int k = 0; k < 8; ++k) shots.push_back({{k * 1.0, k + 1.0}, k * 1.0, testing::along(0)});
    replaceShots(store, clip, shots);
    setIndexState(store, clip, IndexState::indexed, std::nullopt);

    const std::vector<UnnamedGroup> groups = unnamedClusters(service.studio, "subject", 4, std::nullopt, 0.82f);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].size, 8);
    // The mismatch in length costs only the nearest labels. The group itself is still found.
    EXPECT_TRUE(groups[0].nearest.empty());
}

} // namespace
} // namespace tarnix
