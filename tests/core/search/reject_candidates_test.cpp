/*
 * Checks which shots get suggested for rejection, and why, on indexes built in memory from short
 * specs and once through the studio command. The in-memory tests turn specs into index inputs,
 * build a SearchIndex, and ask computeSuggestions for project 1 with default cuts; its answer is
 * keyed by entry position, not by shot id. One test then writes such an answer back with
 * applySuggestions and follows it until a fold drops it. The last test goes through
 * suggestedRejects, which loads the project from the store and leaves its default answer in the
 * shared index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/search/index_loader.h"
#include "core/search/reject_candidates.h"
#include "core/search/search_index.h"
#include "core/search/search_state.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "support/studio_fixture.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::may3;

// The tests fill this by position, so the order of the fields matters. A spec that gives a clip
// and a time alone stands for a sharpness-less 10 s video in project 1.
struct ShotSpec {
    std::int64_t clip;
    std::optional<double> recorded;
    double clipDuration = 10;
    std::optional<double> sharpness = std::nullopt;
    std::vector<float> vector = {1.0f};
    MediaKind kind = MediaKind::video;
    std::int64_t project = 1;
};

// One shot per spec, covering its clip; vectors are padded with zeros.
IndexInputs shotInputs(const std::vector<ShotSpec>& specs) {
    IndexInputs inputs;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const ShotSpec& spec = specs[i];
        IndexEntry entry;
        entry.clip.id = ClipID{spec.clip};
        entry.clip.projectID = ProjectID{spec.project};
        entry.clip.kind = spec.kind;
        entry.clip.duration = spec.clipDuration;
        entry.clip.path = "/m/" + std::to_string(spec.clip) + ".mov";
        // Without a time the clip stays undated, which the takes test relies on.
        if (spec.recorded) entry.clip.recordedAt = Date{*spec.recorded};
        // Shot ids start at 1 while entry positions start at 0: the shot at entry 0 has id 1.
        // Reasons use the position, listed suggestions carry the id.
        entry.shot.id = ShotID{static_cast<std::int64_t>(i + 1)};
        entry.shot.clipID = entry.clip.id;
        entry.shot.range = {0, spec.clipDuration};
        if (spec.sharpness) entry.numeric["sharpness"] = *spec.sharpness;
        entry.embedding = spec.vector;
        // Padding with zeros keeps lengths and dot products as written: {1} against {0.95, 0.31}
        // still gives 0.95.
        entry.embedding.resize(SearchIndex::dim, 0.0f);
        inputs.entries.push_back(std::move(entry));
    }
    return inputs;
}

// Works out project 1 on a fresh index, so nothing from an earlier answer can leak into the
// result. A shot without a suggestion has no key in the map.
std::map<std::size_t, RejectReason> reasonsOf(const IndexInputs& inputs) {
    const SearchIndex index = SearchIndex::build(inputs);
    return index.computeSuggestions({ProjectID{1}}, RejectCuts{}, RankingOptions::production()).reasons;
}

// Each case changes one thing about the 1.5 s video that counts as accidental. A duration of 0
// means not known here, so it must not pass for a very short clip.
TEST(RejectCandidatesTest, AccidentalRecordingsAreShortClipsWithoutSpeech) {
    struct Case {
        std::string name;
        double duration;
        MediaKind kind;
        bool speech;
        bool accidental;
    };
    for (const Case& c : std::vector<Case>{
             {"a 1.5 s clip", 1.5, MediaKind::video, false, true},
             {"one that says something", 1.5, MediaKind::video, true, false},
             {"one without a duration", 0, MediaKind::video, false, false},
             {"an audio clip", 1.5, MediaKind::audio, false, false},
             {"a still", 1.5, MediaKind::photo, false, false},
         }) {
        SCOPED_TRACE(c.name);
        IndexInputs inputs = shotInputs({{1, may3, c.duration, std::nullopt, {1.0f}, c.kind}});
        // The segment runs from 5 to 6 s, past the end of the 1.5 s clip, and is still expected to
        // clear it: speech counts for the clip as a whole, without overlapping the shot.
        if (c.speech) inputs.segments.push_back(TranscriptSegment{ClipID{1}, {5, 6}, "later", {}});
        const SearchIndex index = SearchIndex::build(inputs);
        const auto answer = index.computeSuggestions({ProjectID{1}}, RejectCuts{}, RankingOptions::production());
        // Every shot of the project is a member, suggested or not.
        EXPECT_EQ(answer.members, std::vector<std::size_t>{0});
        // Checked for every case before the reason is read, since at() throws when the key is
        // absent.
        EXPECT_EQ(answer.reasons.contains(0), c.accidental);
        if (c.accidental) {
            EXPECT_EQ(answer.reasons.at(0), RejectReason::accidental);
        }
    }
}

// Two shots count as takes when both limits hold, time and likeness; the cases sit just on either
// side of each.
TEST(RejectCandidatesTest, TakesAreCloseInTimeAndAlike) {
    // Alone, each shot is judged by nothing; as takes of one set-up the
    // softer one is out of focus next to the sharp one.
    const float cosine = 0.95f;
    // The second component makes the vector unit length: 1 - 0.95² = 0.0975, whose root is about
    // 0.312. Its dot product with {1, 0} is then 0.95.
    const std::vector<float> alike = {cosine, std::sqrt(1 - cosine * cosine)};
    struct Case {
        std::string name;
        double apart;
        std::vector<float> vector;
        MediaKind kind;
        bool grouped;
    };
    // 599 s passes and 601 s does not; 0.95 passes and 0.94 does not. The pair {0.94, 0.3412} is
    // also of unit length, so likeness alone decides that case.
    for (const Case& c : std::vector<Case>{
             {"599 s apart with a dot product of 0.95", 599, alike, MediaKind::video, true},
             {"601 s apart", 601, {1.0f}, MediaKind::video, false},
             {"less alike", 10, {0.94f, 0.3412f}, MediaKind::video, false},
             {"beside an audio clip", 10, {1.0f}, MediaKind::audio, false},
         }) {
        SCOPED_TRACE(c.name);
        // Sharpness is 0.1 for the first shot and 0.01 for the second, so a grouped pair must
        // blame entry 1 and leave entry 0 without a reason.
        const auto reasons =
            reasonsOf(shotInputs({{1, may3, 10, 0.1, {1.0f}}, {2, may3 + c.apart, 10, 0.01, c.vector, c.kind}}));
        if (c.grouped)
            EXPECT_EQ(reasons, (std::map<std::size_t, RejectReason>{{1, RejectReason::soft}}));
        else
            EXPECT_TRUE(reasons.empty());
    }
    // Undated clips lie a billion seconds apart per clip id: never takes.
    EXPECT_TRUE(reasonsOf(shotInputs({{1, std::nullopt, 10, 0.1}, {2, std::nullopt, 10, 0.01}})).empty());
}

TEST(RejectCandidatesTest, SuggestionsAreWorkedOutOncePerBuildAndListedWithoutRejectedOrExcludedShots) {
    // Entries 0 to 2 belong to project 1 and entry 3 to project 2; all are 1.5 s long and would
    // count as accidental.
    IndexInputs inputs = shotInputs(
        {{1, may3, 1.5}, {2, may3 + 100, 1.5}, {3, may3 + 200, 1.5}, {4, may3, 1.5, {}, {1}, MediaKind::video, 2}});
    // Both marks are set before the build, because the index takes its entries from these inputs.
    inputs.entries[1].shot.rejected = true;
    inputs.entries[2].clip.excluded = true;
    SearchIndex index = SearchIndex::build(inputs);
    const auto answer = index.computeSuggestions({ProjectID{1}}, RejectCuts{}, RankingOptions::production());
    // Computing leaves the index as it was; the answer takes effect once it is applied, and the
    // result tells whether it fitted.
    ASSERT_TRUE(index.applySuggestions(answer));
    EXPECT_EQ(index.suggestedProjects(), std::unordered_set<ProjectID>{ProjectID{1}});
    // A project already worked out is skipped, so the second answer names no projects.
    EXPECT_TRUE(index.computeSuggestions({ProjectID{1}}, RejectCuts{}, RankingOptions::production()).projects.empty());

    // The attribute finds all three; the list leaves out the rejected shot
    // and the excluded clip, and the other project was not worked out.
    const FilterPredicate suggested{"suggested", FilterPredicate::Op::equals, {"accidental"}};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(matches(suggested, index.values(i))) << i;
    EXPECT_FALSE(index.values(3).suggestion);
    const auto listed = index.suggestions(ProjectID{1});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].shot.id, ShotID{1});

    // An answer for another index does not fit; a fold forgets them all.
    SearchIndex other = SearchIndex::build(shotInputs({{5, may3, 1.5}}));
    EXPECT_FALSE(other.applySuggestions(answer));
    // Folding in clip 9 can change what counts as a take, so project 1 has to be worked out again,
    // as the next computation shows.
    ASSERT_TRUE(index.fold(shotInputs({{9, may3, 20}}), {ClipID{9}}));
    EXPECT_TRUE(index.suggestedProjects().empty());
    EXPECT_EQ(index.computeSuggestions({ProjectID{1}}, RejectCuts{}, RankingOptions::production()).projects.size(), 1u);
}

TEST(RejectCandidatesTest, TheCommandLoadsTheProjectAndKeepsOtherCutsToItself) {
    testing::StudioService service;
    StudioStore& store = *service.store;
    const ProjectID project = createProject(store, "Shoot", {}, true).id;
    const ClipID clip = addClip(store, project, "/m/a.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
    updateClipProbe(store, clip, 1.5, 25, 1920, 1080, MediaKind::video, false, std::nullopt, std::nullopt);
    replaceShots(store, clip, {{{0, 1.5}, 0.75, std::vector<float>(768, 0.01f)}});
    // The clip is marked as indexed after its probe and shots are stored, before the command loads
    // the project.
    setIndexState(store, clip, IndexState::indexed, std::nullopt);

    const auto defaults = suggestedRejects(service.studio, project);
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0].reason, RejectReason::accidental);
    EXPECT_TRUE(service.studio.search.index->suggestedProjects().contains(project));

    RejectCuts strict;
    // A cut of 1 s lets the 1.5 s clip through, so the strict answer is empty.
    strict.accidentalLength = 1;
    EXPECT_TRUE(suggestedRejects(service.studio, project, strict).empty());
    // The strict answer must not stay in the index as the project's own. If it did, the default
    // call below would find nothing instead of one shot.
    EXPECT_FALSE(service.studio.search.index->suggestedProjects().contains(project));
    EXPECT_EQ(suggestedRejects(service.studio, project).size(), 1u);
}

} // namespace
} // namespace tarnix
