/*
 * Checks which other shots are offered in place of a given shot: similar takes, other angles of
 * the same moment and other deliveries of the same line. The fixture writes clips, shots, syncs
 * and transcripts into a studio store, and the tests then ask through alternates, or through
 * rangeAlternates for a select. Results are reduced to rows of shot, kind and range, so that a
 * test can compare the order and the exact stretch proposed. Clips have to be written before the
 * question is asked, and their recording times decide which shots can be takes of each other.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/search/index_loader.h"
#include "core/selects/alternates.h"
#include "store/stacks.h"
#include "store/studio_store.h"
#include "store/sync.h"
#include "store/transcripts.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

using testing::along;

// When the day's first clip was recorded, in seconds since 1970.
constexpr double morning = 1.7e9;

// The range is in seconds of the clip. Tests put shots on different axes when they must not pass
// for takes.
struct AlternateSpec {
    TimeRange range;
    std::size_t axis = 0; // of its mean vector: shots on one axis are alike
};

struct AlternatesTest : ::testing::Test {
    AlternatesTest() { testing::quietLogs(); }

    // Declaration order matters: the references below point into the service, and the project is
    // created through the store, so the service has to be built first.
    testing::StudioService service;
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    ProjectID project = createProject(store, "Shoot", {}, true).id;

    // An indexed video clip; `recorded` is seconds after the morning.
    std::vector<Shot> clipOf(const std::string& name, const std::vector<AlternateSpec>& shots,
                             std::optional<double> recorded = 0, std::optional<std::string> camera = std::nullopt,
                             double duration = 10, std::optional<ProjectID> in = std::nullopt) {
        // The clip goes into the fixture's project unless another is given, which is how a test
        // places a shot out of reach.
        const ClipID clip =
            addClip(store, in.value_or(project), "/footage/" + name, std::nullopt, MediaKind::video, std::nullopt)->id;
        // Without a recording time the clip has no date at all, which is not the same as a time of
        // zero, the morning itself.
        const std::optional<Date> date = recorded ? std::optional(Date{morning + *recorded}) : std::nullopt;
        updateClipProbe(store, clip, duration, 25, 16, 16, MediaKind::video, true, camera, date);
        std::vector<NewShot> made;
        for (const AlternateSpec& shot : shots) made.push_back({shot.range, shot.range.start, along(shot.axis)});
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
        // The stored shots are returned because they carry the ids the tests ask with; callers
        // index them in the order of the specs.
        return replaceShots(store, clip, made);
    }

    // Segments of the clip, one word a second from `from`.
    void says(const Shot& shot, double from, const std::vector<std::vector<std::string>>& segments) {
        std::vector<TranscriptSegment> written;
        // The clock runs on across segments: four words from 0 fill 0 to 4, and the next segment
        // starts at 4.
        double at = from;
        for (const std::vector<std::string>& texts : segments) {
            TranscriptSegment segment{shot.clipID, {at, at + static_cast<double>(texts.size())}, "", {}};
            for (const std::string& text : texts) {
                // A word lasts 0.9 s, which leaves a gap of 0.1 s before the next one.
                segment.words.push_back({{at, at + 0.9}, text});
                segment.text += text + " ";
                ++at;
            }
            written.push_back(segment);
        }
        // This sets the transcript of the whole clip, so all segments of a clip have to be passed
        // in one call.
        replaceTranscript(store, shot.clipID, written, {});
    }

    std::vector<Alternate> of(const Shot& shot, std::optional<TimeRange> wanted = std::nullopt,
                              const std::vector<ShotID>& known = {}) {
        // Only the shot's id is passed on, not the range it carries. Without a wanted stretch the
        // shot's whole range is asked about.
        return alternates(studio, shot.id, wanted, known, RankingOptions::production());
    }
};

// (shot, kind, range) of each alternate, in order.
std::vector<std::tuple<ShotID, Alternate::Kind, TimeRange>> found(const std::vector<Alternate>& alternates) {
    std::vector<std::tuple<ShotID, Alternate::Kind, TimeRange>> rows;
    for (const Alternate& alternate : alternates) rows.emplace_back(alternate.shot.id, alternate.kind, alternate.range);
    return rows;
}

TEST_F(AlternatesTest, ALoneShotIsItsOwnOnlyAlternate) {
    const Shot lone = clipOf("a.mov", {{{2, 6}, 0}, {{6, 9}, 1}})[0];
    // The time of a shot is its clip's date plus its start: 602.5 against 0 + 2 is 600.5 s, just
    // past the window of 600 s, although the two shots are alike.
    clipOf("late.mov", {{{0, 4}, 0}}, 602.5);
    const std::vector<Alternate> alternates = of(lone);
    ASSERT_EQ(alternates.size(), 1u);
    EXPECT_EQ(alternates[0].shot, lone);
    EXPECT_EQ(alternates[0].kind, Alternate::Kind::take);
    EXPECT_EQ(alternates[0].range, lone.range);
    EXPECT_TRUE(alternates[0].isCurrent);
    EXPECT_TRUE(alternates[0].reasons.empty());
    // An unknown id gives an empty list and not the one row that a lone shot gets for itself.
    EXPECT_TRUE(of(Shot{ShotID(999), lone.clipID, {0, 1}, 0, false}).empty()) << "no such shot";
}

TEST_F(AlternatesTest, TakesAreAlikeShotsOfTheWindowOrKnownOnes) {
    const Shot asked = clipOf("a.mov", {{{0, 4}, 0}})[0];
    // Exactly 600 s after the shot asked about, which is still inside the window.
    const Shot shorter = clipOf("b.mov", {{{0, 2}, 0}, {{2, 6}, 1}}, 600)[0];
    const Shot longer = clipOf("c.mov", {{{3, 9}, 0}}, -300)[0];
    // Neither alike nor within the window: it can only come in through the list of known shots.
    const Shot knownUnlike = clipOf("d.mov", {{{5, 9}, 1}}, 5000)[0];
    clipOf("e.mov", {{{0, 4}, 0}}, 600.5); // too late
    clipOf("f.mov", {{{0, 4}, 0}}, std::nullopt); // undated: a time of its own
    const ProjectID other = createProject(store, "Other", {}, true).id;
    // Alike, close in time and passed as known, yet left out because it belongs to another
    // project.
    const Shot elsewhere = clipOf("g.mov", {{{0, 4}, 0}}, 1, std::nullopt, 10, other)[0];

    // Asked from 1 to 3: each take from 1 s into it, for 2 s as it allows.
    // The latest take leads; one shorter than 0.4 of the longest comes last.
    const auto rows = found(of(asked, TimeRange{1, 3}, {knownUnlike.id, elsewhere.id}));
    using Kind = Alternate::Kind;
    // The wanted stretch is 1 s in and 2 s long, so the shot at 5 to 9 gives 6 to 8. The shot of 2
    // s cannot start 1 s in and keep that length, so it gives 0 to 2. It comes last, though
    // recorded later than two of the others, because 2 s is less than 0.4 of the longest take's 6
    // s.
    EXPECT_EQ(rows, (std::vector<std::tuple<ShotID, Alternate::Kind, TimeRange>>{
                        {knownUnlike.id, Kind::take, {6, 8}},
                        {asked.id, Kind::take, {1, 3}},
                        {longer.id, Kind::take, {4, 6}},
                        {shorter.id, Kind::take, {0, 2}},
                    }));
}

TEST_F(AlternatesTest, TheWantedStretchIsHeldInsideTheClipAndTheTakes) {
    // The clip runs to 8 s, beyond both shots, so that the end of the clip and the end of the shot
    // can be told apart.
    const std::vector<Shot> undated = clipOf("a.mov", {{{0, 4}, 0}, {{4, 5}, 0}}, std::nullopt, std::nullopt, 8);
    clipOf("b.mov", {{{0, 4}, 0}}, std::nullopt);
    struct Case {
        const char* name;
        TimeRange wanted;
        TimeRange own, take;
    };
    // The shot asked about may run past its own end up to the clip's, so 2 to 20 becomes 2 to 8; a
    // take stays inside its shot, 4 to 5. An out before the in gives an empty stretch at 3, and 3
    // s into the take is held at its end, 5. A negative in is raised to 0.
    const Case cases[] = {
        {"past the clip's end", {2, 20}, {2, 8}, {4, 5}},
        {"out before in", {3, 1}, {3, 3}, {5, 5}},
        {"in before the clip", {-2, 2}, {0, 2}, {4, 5}},
    };
    for (const Case& c : cases) {
        // Shots of one undated clip are takes of each other, never of another
        // undated clip's.
        const auto rows = found(of(undated[0], c.wanted));
        ASSERT_EQ(rows.size(), 2u) << c.name;
        EXPECT_EQ(std::get<2>(rows[0]), c.own) << c.name;
        EXPECT_EQ(std::get<0>(rows[1]), undated[1].id) << c.name;
        EXPECT_EQ(std::get<2>(rows[1]), c.take) << c.name;
    }
}

TEST_F(AlternatesTest, AnglesComeFromTheSyncGroupAndLinesFromTheWordsSaid) {
    const std::vector<Shot> main = clipOf("a.mov", {{{0, 5}, 0}, {{5, 10}, 2}}, 0, "Alpha");
    const std::vector<Shot> wide = clipOf("b.mov", {{{0, 3}, 3}, {{3, 10}, 4}}, 0, "Bravo");
    const std::vector<Shot> again = clipOf("c.mov", {{{0, 2}, 5}, {{2, 9}, 6}}, 3000, "alpha");
    const std::vector<Shot> gap = clipOf("d.mov", {{{6, 9}, 7}}, 4000, "Alpha");
    const std::vector<Shot> take = clipOf("e.mov", {{{1, 6}, 0}}, 1, "Alpha");
    // b started 2 s after a; e is a take of a's first shot and in the group too.
    setSyncs(store, {ClipSync::reference(main[0].clipID),
                     {wide[0].clipID, main[0].clipID, -2, 1, 1, ClipSync::Assigned::user, ClipSync::Basis::audio},
                     {take[0].clipID, main[0].clipID, 0, 1, 1, ClipSync::Assigned::user, ClipSync::Basis::audio}});
    // Seven words, enough to be looked for in other clips, unlike the segment of four words spoken
    // before them.
    const std::vector<std::string> line{"we", "will", "meet", "at", "the", "old", "mill"};
    // The line starts at 4 s, inside the first shot, which ends at 5, so it counts as said there
    // although it runs on to 11.
    says(main[0], 0, {{"oh", "hello", "there", "you"}, line});
    // The words differ a little, with "so" added and "old" left out, and still match. They run
    // from 3 to 9.9 s, and the range found has a small margin on both sides.
    says(again[1], 3, {{"so", "we", "will", "meet", "at", "the", "mill"}, {"nothing", "like", "it", "here"}});
    says(gap[0], 1, {line});

    const std::vector<Alternate> alternates = of(main[0]);
    const auto rows = found(alternates);
    using Kind = Alternate::Kind;
    // By kind as collected; ranking reorders them, so compare as a set.
    const std::vector<std::tuple<ShotID, Alternate::Kind, TimeRange>> expected{
        {main[0].id, Kind::take, {0, 5}},
        {take[0].id, Kind::take, {1, 6}},
        {wide[1].id, Kind::angle, {2, 7}},
        {again[1].id, Kind::line, {2.9, 10.15}},
        // gap's line starts before its only shot.
    };
    // The expected rows are distinct, so an equal count together with each of them being found
    // means that nothing else was returned. The shot of e.mov is listed once, as a take and not as
    // an angle too. Of b.mov the second shot is offered, as it covers 3 to 7 of the stretch 2 to 7
    // and the first only 2 to 3.
    EXPECT_EQ(rows.size(), expected.size());
    for (const auto& row : expected) EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end());
    // Two cameras: each gets its name, as written.
    for (const Alternate& alternate : alternates)
        EXPECT_EQ(alternate.reasons.back(), *alternate.clip.cameraModel) << alternate.clip.filename;

    // Only the first passage is asked about: four words are too few.
    const std::vector<Alternate> short_ = of(main[0], TimeRange{0, 3.5});
    // The stretch ends at 3.5 s, before the long line starts at 4.
    EXPECT_TRUE(std::none_of(short_.begin(), short_.end(),
                             [](const Alternate& alternate) { return alternate.kind == Alternate::Kind::line; }));
}

// Names are compared without regard to case, so Alpha and ALPHA are one camera and naming it would
// not tell the takes apart.
TEST_F(AlternatesTest, OneCameraNamedAlikeGivesNoCameraReason) {
    const Shot asked = clipOf("a.mov", {{{0, 4}, 0}}, 0, "Alpha")[0];
    clipOf("b.mov", {{{0, 4}, 0}}, 10, "ALPHA");
    const std::vector<Alternate> alternates = of(asked);
    ASSERT_EQ(alternates.size(), 2u);
    for (const Alternate& alternate : alternates) EXPECT_TRUE(alternate.reasons.empty()) << alternate.clip.filename;
}

TEST_F(AlternatesTest, ASelectAsksOverItsInAndOut) {
    const std::vector<Shot> shots = clipOf("a.mov", {{{0, 4}, 0}, {{4, 8}, 0}}, std::nullopt);
    const StackID stack = insertStack(store, project, "Selects", std::nullopt).id;
    // The select covers 1 to 2 s of the first shot, so the other shot, which starts at 4, is
    // offered from 5 to 6.
    const Range select = insertRange(store, stack, shots[0].id, {1, 2}, std::nullopt, std::nullopt, std::nullopt);
    const auto rows = found(rangeAlternates(studio, select.id));
    // Equal takes: the shot asked about wins the tie.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::get<0>(rows[0]), shots[0].id);
    EXPECT_EQ(std::get<2>(rows[0]), (TimeRange{1, 2}));
    EXPECT_EQ(std::get<2>(rows[1]), (TimeRange{5, 6}));
    EXPECT_TRUE(rangeAlternates(studio, RangeID(999)).empty());
}

} // namespace
} // namespace tarnix
