/*
 * Drives stack exports and loose select exports against a studio on a test store, with the
 * documents written into a temporary folder. Most tests follow one path: shots and selects go
 * straight into the store, exportStacks, exportRanges or stackTimelines reads them back, and the
 * checks look at the document, the returned values and the rows and timings left in the store.
 * Small placeholder files make clips count as online, while the fixture's own clips stay offline
 * and serve the refusals. Helpers such as momentName, exportNotes and alternateSources are also
 * called directly with hand-built values, where order and edge cases are easier to see.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "../../export/documents.h"
#include "core/search/search_index.h"
#include "core/stacks/export_destination.h"
#include "core/stacks/export_documents.h"
#include "core/stacks/export_timeline.h"
#include "core/stacks/stack_commands.h"
#include "core/stacks/stack_export.h"
#include "core/studio/user_message.h"
#include "domain/coverage/moment_pack.h"
#include "domain/footage/drives_needed.h"
#include "store/annotations.h"
#include "store/moment_row.h"
#include "store/outcomes.h"
#include "store/sync.h"
#include "store/volumes.h"
#include "support/fake_media_source.h"
#include "support/stacks_fixture.h"

namespace tarnix {
namespace {

// A file that cannot be opened reads as empty text: streaming its buffer yields no character and
// only sets a fail state. A missing document therefore shows up as a failed comparison and not as
// an exception.
std::string contents(const std::filesystem::path& file) {
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

// Stacks on clips whose files exist, beside the fixture's offline ones.
struct StackExportTest : testing::ExportFixture, testing::StacksStudio {
    // Initialised after both bases, so the studio and the project already exist here. The command
    // also leaves the undo step "New Stack", which AnUntouchedMachineSelectIsKeptOnce expects to
    // find on top after its exports.
    StackID stack = createStack(studio, project, "Selects").id;

    // An indexed clip on disk with one shot over its whole length.
    Shot onlineShot(const std::string& name, double duration = 10, std::optional<Date> recorded = std::nullopt) {
        // One zero byte is enough, since the file only has to exist. Length, rate, size and
        // recording time are not read from it but written to the store by updateClipProbe below.
        const std::filesystem::path file = folder / name;
        std::ofstream(file).put('\0');
        const ClipID clip = addClip(store, project, file.string(), std::nullopt, MediaKind::video, 1)->id;
        updateClipProbe(store, clip, duration, 25, 1920, 1080, MediaKind::video, true, std::nullopt, recorded);
        // Each shot gets the same vector, a one followed by zeros, so any two shots made here are
        // equally alike. The multicam test needs that for its retake to be found among the other
        // takes.
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        vector[0] = 1;
        // One shot range goes in, 0 to the full duration, so the first element is the only shot
        // that comes back.
        const Shot made = replaceShotsAndFrames(store, clip, {{0, 1, vector}}, {{{0, duration}, 0, vector}})[0];
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
        return made;
    }

    // Writes to the store directly and not through a studio command, so it leaves no undo step.
    // Without a moment key the select stands for one the editor made; with a key it stands for one
    // the machine made.
    Range add(StackID to, const Shot& shot, TimeRange range, std::optional<std::string> moment = std::nullopt) {
        return insertRange(store, to, shot.id, range, std::nullopt, std::move(moment), "why");
    }

    // Counts events, not distinct selects: a select recorded as kept by two exports would count
    // twice, which is what the test of repeated exports relies on.
    std::int64_t keptRows() {
        std::int64_t kept = 0;
        for (const PrepOutcomeEvent& event : outcomeEvents(store, std::nullopt))
            kept += event.outcome == PrepOutcome::kept;
        return kept;
    }
};

TEST_F(StackExportTest, DetailNamesFormatStacksHandlesAndFile) {
    add(stack, onlineShot("A001.mov"), {1, 3});
    struct Case {
        ExportHandles handles;
        const char* detail;
    };
    // The handle part keeps its unit, f for frames and s for seconds, and drops a needless
    // fraction: 1.0 gives "1s" while 1.5 gives "1.5s". No handles give a bare 0. The file appears
    // by name alone, without its folder.
    const Case cases[] = {
        {{ExportHandles::Frames{12}}, "finalCut 1 stacks handles 12f Selects.fcpxml"},
        {{ExportHandles::Seconds{1.0}}, "finalCut 1 stacks handles 1s Selects.fcpxml"},
        {{ExportHandles::Seconds{1.5}}, "finalCut 1 stacks handles 1.5s Selects.fcpxml"},
        {{ExportHandles::None{}}, "finalCut 1 stacks handles 0 Selects.fcpxml"},
    };
    // All four runs write to the same path, so each later export has to replace an existing
    // document. Timings pile up across the runs, hence the look at the last one.
    for (const Case& c : cases) {
        ExportOptions options;
        options.handles = c.handles;
        exportStacks(studio, {stack}, folder / "Selects.fcpxml", ExportFormat::finalCut, options);
        EXPECT_EQ(timings("export_stack").back(), c.detail);
    }
    // Only the last run's document is still there, the one without handles.
    expectValidFCPXML(contents(folder / "Selects.fcpxml"));
}

TEST_F(StackExportTest, NothingToExportFailsButIsTimed) {
    const StackID empty = createStack(studio, project, "Empty").id;
    const std::filesystem::path target = folder / "None.xml";
    struct Case {
        std::vector<StackID> stacks;
        const char* detail;
    };
    // The detail counts the stacks asked for, not those found: an empty stack and an id that
    // belongs to none still give 2. Both lists end in the same error, as neither yields a select.
    const Case cases[] = {
        {{}, "premiere 0 stacks handles 0 None.xml"},
        {{empty, StackID(999)}, "premiere 2 stacks handles 0 None.xml"},
    };
    for (const Case& c : cases) {
        try {
            exportStacks(studio, c.stacks, target, ExportFormat::premiere, {});
            ADD_FAILURE() << c.detail;
        } catch (const FCPXML::ExportError& error) {
            EXPECT_STREQ(error.what(), "The stack is empty.");
        }
        // Checked outside the try block, because the timing has to be recorded on the failing path
        // too, and the target must not have been created by then.
        EXPECT_EQ(timings("export_stack").back(), c.detail);
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

TEST_F(StackExportTest, TimelinesFollowTheStacksWithSectionsAndMoments) {
    // The keys come from the built-in pack so that they resolve to names without rows of their
    // own. Two different ones are needed, which the size check guards before the second is read.
    const std::vector<Moment>& pack = MomentPack::core().moments;
    ASSERT_GE(pack.size(), 2u);
    const std::string a = pack[0].key, b = pack[1].key;
    const Shot shot = onlineShot("A001.mov");
    // Six selects of one second each, lying end to end: moment a twice, b, a again, none, and a
    // key that no moment has. The runs of equal keys decide the sections checked below.
    add(stack, shot, {0, 1}, a);
    add(stack, shot, {1, 2}, a);
    add(stack, shot, {2, 3}, b);
    add(stack, shot, {3, 4}, a);
    add(stack, shot, {4, 5});
    add(stack, shot, {5, 6}, "pack/nothing");
    // The point at 1.5 falls in the second select only. The stretch 0.2 to 1.0 ends exactly where
    // the second select starts, so it belongs to the first alone.
    insertAnnotation(store, shot.id, {1.5, 1.5}, "point");
    insertAnnotation(store, shot.id, {0.2, 1.0}, "touching the second select's in");
    const StackID other = createStack(studio, project, "Other").id;
    add(other, shot, {6, 7}, "own/77");

    // The unknown id is skipped without an error, and a stack listed twice gives two timelines:
    // four ids in, three timelines out, in the order asked for.
    const StackTimelines built = stackTimelines(studio, {other, StackID(999), stack, other}, {});
    ASSERT_EQ(built.timelines.size(), 3u);
    EXPECT_EQ(built.timelines[0].name, "Other");
    EXPECT_EQ(built.timelines[1].name, "Selects");
    ASSERT_EQ(built.timelines[2].items.size(), 1u);
    EXPECT_EQ(built.timelines[2].items[0].range, built.timelines[0].items[0].range);

    const std::vector<FCPXML::Item>& items = built.timelines[1].items;
    ASSERT_EQ(items.size(), 6u);
    const std::optional<std::string> nameA = pack[0].name, nameB = pack[1].name, none;
    // A section opens only where the moment changes. The second select continues a and gets none;
    // the fourth is a again but follows b, so its section is named anew. The moment itself is
    // repeated on each select, and an unresolved key counts as no moment.
    const std::vector<std::optional<std::string>> sections{nameA, none, nameB, nameA, none, none};
    const std::vector<std::optional<std::string>> moments{nameA, nameA, nameB, nameA, none, none};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].section, sections[i]) << i;
        EXPECT_EQ(items[i].moment, moments[i]) << i;
        EXPECT_EQ(items[i].range, (TimeRange{double(i), double(i + 1)})) << "ranges as stored";
        EXPECT_EQ(items[i].why, "why");
    }
    EXPECT_EQ(items[0].notes, (std::vector<FCPXML::Note>{{0.2, "touching the second select's in"}}));
    EXPECT_EQ(items[1].notes, (std::vector<FCPXML::Note>{{1.5, "point"}}));

    // Every select of every timeline, in order, with its moment key.
    ASSERT_EQ(built.exported.size(), 8u);
    // Other, Selects and Other again give 1 + 6 + 1 = 8 pairs, so index 1 is the first select of
    // Selects and index 7 the repeated Other. The raw key is kept here, not the moment's name.
    EXPECT_EQ(built.exported[1].second, a);
    EXPECT_EQ(built.exported[7].second, "own/77");
}

TEST_F(StackExportTest, SelectsCarryTheirPartOfTheDay) {
    const Shot dated = onlineShot("A001.mov", 10, Date{1714730400});
    add(stack, dated, {1, 2});
    // Asking about no shots gives an empty map, even though the project has a dated clip that
    // would form a chapter.
    EXPECT_TRUE(chapterNamesByShot(studio, {}, project).empty());
    const std::unordered_map<ShotID, std::string> names = chapterNamesByShot(studio, {dated.id}, project);
    // The expected name is taken from the search index and not spelled out, so the test holds
    // whatever the chapter is called. One dated clip gives exactly one chapter.
    const std::vector<Chapter>& chapters = searchIndex(studio).chapters().at(project);
    ASSERT_EQ(chapters.size(), 1u);
    EXPECT_EQ(names, (std::unordered_map<ShotID, std::string>{{dated.id, chapters[0].name}}));

    const StackTimelines built = stackTimelines(studio, {stack}, {});
    ASSERT_EQ(built.timelines.size(), 1u);
    EXPECT_EQ(built.timelines[0].items[0].chapter, chapters[0].name);
    // Loose selects have no stack to carry the chapter, so this checks that exportRanges looks it
    // up too and writes it into the document.
    const std::string text =
        exportRanges(studio, {{dated.id, {1, 2}}}, ExportFormat::finalCut, std::nullopt, std::nullopt).text;
    EXPECT_NE(text.find(chapters[0].name), std::string::npos);
}

TEST_F(StackExportTest, MomentNames) {
    MomentRow own;
    own.id = 7;
    own.name = "First dance";
    const Moment& packed = MomentPack::core().moments.front();
    struct Case {
        std::string key;
        std::optional<std::string> name;
    };
    // Only the row with id 7 is passed in, so "own/8" finds nothing. A tail that is no number, or
    // is missing, gives no name and must not throw. Pack keys resolve without any row, and a
    // "found/" key has no name here.
    const Case cases[] = {
        {"own/7", "First dance"}, {"own/8", std::nullopt},   {"own/seven", std::nullopt},
        {"own/", std::nullopt},   {packed.key, packed.name}, {"found/3", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(momentName(c.key, {own}), c.name) << c.key;
}

TEST_F(StackExportTest, NotesInsideTheSelect) {
    const auto note = [](double start, double end, std::string text) {
        return Annotation{AnnotationID(1), ShotID(1), {start, end}, std::move(text), Date()};
    };
    const std::vector<Annotation> notes{
        note(5, 5, "point on the out"),
        note(0, 2, "stretch ending on the in"),
        note(1, 3, "stretch over the in"),
        note(3, 3, ""),
        note(5.5, 6, "after"),
        note(4, 4, "point inside"),
    };
    // The select runs from 2 to 5. A point on the out is kept, a stretch that ends on the in is
    // dropped, and one begun earlier is moved to the in: 1 to 3 becomes a note at 2. Empty text is
    // left out. Notes stay in the order given, so 5, 2, 4 is not sorted.
    EXPECT_EQ(exportNotes(notes, 2, 5),
              (std::vector<FCPXML::Note>{{5, "point on the out"}, {2, "stretch over the in"}, {4, "point inside"}}));
}

TEST_F(StackExportTest, AlternatesAreNumberedAcrossTakesAndLines) {
    const auto alternate = [&](Alternate::Kind kind, bool current, double start) {
        Alternate made;
        made.kind = kind;
        made.isCurrent = current;
        made.range = {start, start + 1};
        return made;
    };
    // The current take is not listed but holds number 1, so the next take is 2. The angle is
    // passed over without using up a number, the line gets 3 and the last take 4: takes and lines
    // share one count.
    const std::vector<FCPXML::Source> sources = alternateSources({
        alternate(Alternate::Kind::take, true, 0),
        alternate(Alternate::Kind::take, false, 1),
        alternate(Alternate::Kind::angle, false, 2),
        alternate(Alternate::Kind::line, false, 3),
        alternate(Alternate::Kind::take, false, 4),
    });
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].name, "Take 2");
    EXPECT_EQ(sources[0].range, (TimeRange{1, 2}));
    EXPECT_EQ(sources[1].name, "Line 3");
    EXPECT_EQ(sources[2].name, "Take 4");
}

TEST_F(StackExportTest, MulticamStackPassesTheDTD) {
    // CamB's recording time lies 1.5 s after CamA's, in agreement with the sync set below. The
    // retake begins 120 s after CamA, long after that 20 s clip has ended, so it can be another
    // take but not another angle of the same time.
    const Shot camA = onlineShot("CamA_0001.mov", 20, Date{1714730400});
    const Shot camB = onlineShot("CamB_0012.mov", 20, Date{1714730401.5});
    const Shot retake = onlineShot("CamA_0002.mov", 20, Date{1714730520});
    setSyncs(store, {ClipSync::reference(camA.clipID), {camB.clipID, camA.clipID, 1.5, 1, 0.9}});
    add(stack, camA, {2, 6});
    add(stack, camB, {3, 5});
    ExportOptions options;
    options.multicam = true;
    options.alternates = true;
    options.handles = {ExportHandles::Frames{12}};

    const StackTimelines built = stackTimelines(studio, {stack}, options);
    ASSERT_EQ(built.timelines.size(), 1u);
    const FCPXML::Item& first = built.timelines[0].items[0];
    ASSERT_TRUE(first.multicam);
    ASSERT_EQ(first.multicam->angles.size(), 2u);
    EXPECT_EQ(first.multicam->angles[1].name, "CamB");
    // CamB starts 1.5 s after CamA on the common clock, so CamA's 2..6 is
    // CamB's 0.5..4.5; its file name without counter names it.
    ASSERT_EQ(first.angles.size(), 1u);
    EXPECT_EQ(first.angles[0].name, "CamB");
    EXPECT_EQ(first.angles[0].clip.id, camB.clipID);
    EXPECT_EQ(first.angles[0].range, (TimeRange{0.5, 4.5}));
    EXPECT_EQ(first.range, (TimeRange{2, 6})) << "handles show only in the document";
    // The retake is among the other takes, which are numbered on from 2;
    // CamB, as alike and as close in time as a take, stays an angle.
    ASSERT_FALSE(first.alternates.empty());
    // Numbering starts at 2 because the select itself is the first take. The loop doesn't fix
    // where the retake stands in the list, only that it is there and that CamB is not.
    bool retakeFound = false;
    for (std::size_t i = 0; i < first.alternates.size(); ++i) {
        EXPECT_EQ(first.alternates[i].name, "Take " + std::to_string(i + 2));
        EXPECT_NE(first.alternates[i].clip.id, camB.clipID);
        retakeFound = retakeFound || first.alternates[i].clip.id == retake.clipID;
    }
    EXPECT_TRUE(retakeFound);

    exportStacks(studio, {stack}, folder / "Multicam.fcpxml", ExportFormat::finalCut, options);
    const std::string text = contents(folder / "Multicam.fcpxml");
    EXPECT_NE(text.find("<multicam"), std::string::npos);
    expectValidFCPXML(text);

    // What the document names beside a select is named too when said
    // changed: the other camera, then the other take.
    const StackID alone = createStack(studio, project, "Alone").id;
    // This stack holds only CamA, which is not marked as changed. Both names reported below can
    // therefore come only from the angle and the alternate take, not from a select.
    add(alone, camA, {2, 6});
    markFileChanged(store, camB.clipID);
    markFileChanged(store, retake.clipID);
    EXPECT_EQ(exportStacks(studio, {alone}, folder / "Alone.fcpxml", ExportFormat::finalCut, options).changedClips,
              (std::vector<std::string>{"CamB_0012.mov", "CamA_0002.mov"}));
}

TEST_F(StackExportTest, OfflineMediaNamesTheDriveAndLeavesNothing) {
    const VolumeID card =
        noteVolume(store, {"uuid-a", "Card A", "/media/editor/Card A", std::nullopt, false}, Date::now()).id;
    // Both offline clips are put on the same volume, so the message has to name Card A once while
    // the error still carries two clips.
    setClipVolumes(store, {{video[0].clipID, card}, {lengthless.clipID, card}});
    insertRange(store, stack, video[0].id, {1, 2}, std::nullopt, "core/a", std::nullopt);
    insertRange(store, stack, lengthless.id, {0, 1}, std::nullopt, "core/b", std::nullopt);
    const std::filesystem::path target = folder / "Offline.fcpxml";
    try {
        exportStacks(studio, {stack}, target, ExportFormat::finalCut, {});
        ADD_FAILURE() << "exported offline media";
    } catch (const DrivesNeeded& error) {
        EXPECT_STREQ(error.what(), "Export needs Card A.");
        EXPECT_EQ(error.clips().size(), 2u);
    }
    // Holds because this test puts no placeholder clips into the folder; an online shot added here
    // would make the check fail.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "no document and no temporary file";
    // Both selects carry a moment, so a finished export could have recorded them as kept. A failed
    // one must record nothing, yet its timing is still taken.
    EXPECT_EQ(keptRows(), 0);
    EXPECT_EQ(timings("export_stack").size(), 1u);
}

TEST_F(StackExportTest, AnUntouchedMachineSelectIsKeptOnce) {
    // Only this select has a moment and counts as the machine's; the one after it stands for the
    // editor's own. Two exports therefore leave one kept row: the second run must not record the
    // same select again.
    add(stack, onlineShot("A001.mov"), {1, 3}, "core/a");
    add(stack, onlineShot("A002.mov"), {1, 3});
    for (int run = 0; run < 2; ++run) exportStacks(studio, {stack}, folder / "Twice.xml", ExportFormat::resolve, {});
    EXPECT_EQ(keptRows(), 1);
    EXPECT_EQ(studio.undoManager.undoActionName(), "New Stack") << "an export is not undone";
}

TEST_F(StackExportTest, LooseSelectsNameTheirSequence) {
    const Shot first = onlineShot("A001_C003.mov");
    const Shot second = onlineShot("A001_C004.mov");
    struct Case {
        std::vector<ShotRange> selects;
        std::optional<std::string> event;
        const char* name;
    };
    // The event names the sequence when there is one. Without it, a single clip lends its file
    // name without the extension, and several clips fall back to the application's name.
    const Case cases[] = {
        {{{first.id, {1, 2}}, {second.id, {1, 2}}}, std::nullopt, "Tarnix"},
        {{{first.id, {1, 2}}}, std::nullopt, "A001_C003"},
        {{{first.id, {1, 2}}, {second.id, {1, 2}}}, "Wedding", "Wedding"},
    };
    for (const Case& c : cases) {
        const std::string text = exportRanges(studio, c.selects, ExportFormat::premiere, c.event, "/lib").text;
        EXPECT_NE(text.find("<sequence"), std::string::npos);
        EXPECT_NE(text.find(std::string("<name>") + c.name + "</name>"), std::string::npos) << c.name;
        EXPECT_EQ(text.find("/lib"), std::string::npos) << "the library is Final Cut Pro's";
    }
    EXPECT_EQ(timings("export_ranges"),
              (std::vector<std::optional<std::string>>{"premiere 2", "premiere 1", "premiere 2"}));
    // The range starts before the clip and ends 20 s past its 10 s length. It is accepted, and the
    // document must still be valid; an empty range such as 4 to 4 is refused in
    // LooseSelectsThatCannotBeExported.
    expectValidFCPXML(exportRanges(studio, {{first.id, {-1, 30}}}, ExportFormat::finalCut, "Day", std::nullopt).text);
}

// A take replaced by another file under the user's selects keeps its old
// shots: an export of them is still written, and names the clip.
TEST_F(StackExportTest, AnExportNamesTheClipsSaidChangedThatItHolds) {
    const Shot a = onlineShot("A001.mov");
    const Shot b = onlineShot("B001.mov");
    const Shot c = onlineShot("C001.mov");
    // The clip of c is used twice, with a between. Its name must come out once, and ahead of B001,
    // because the names follow first use in the stack and not the alphabet.
    add(stack, c, {1, 2});
    add(stack, a, {1, 2});
    add(stack, c, {3, 4});
    add(stack, b, {1, 2});
    const StackID plain = createStack(studio, project, "Plain").id;
    add(plain, a, {5, 6});
    EXPECT_TRUE(exportStacks(studio, {stack}, folder / "Before.xml", ExportFormat::premiere, {}).changedClips.empty());

    markFileChanged(store, c.clipID);
    markFileChanged(store, b.clipID);
    const std::filesystem::path target = folder / "Changed.fcpxml";
    EXPECT_EQ(exportStacks(studio, {stack}, target, ExportFormat::finalCut, {}).changedClips,
              (std::vector<std::string>{"C001.mov", "B001.mov"}));
    expectValidFCPXML(contents(target));
    // Other clips of the studio are marked by now, but this stack holds only a: the list covers
    // what an export contains, not the whole project.
    EXPECT_TRUE(exportStacks(studio, {plain}, folder / "Plain.xml", ExportFormat::resolve, {}).changedClips.empty());
    EXPECT_EQ(exportRanges(studio, {{a.id, {1, 2}}, {b.id, {1, 2}}}, ExportFormat::premiere, std::nullopt, std::nullopt)
                  .changedClips,
              std::vector<std::string>{"B001.mov"});

    // Read again from the file it has now, the clip is no longer named.
    setFileStamp(store, c.clipID, {1, std::nullopt}, "new content");
    EXPECT_EQ(exportStacks(studio, {stack}, target, ExportFormat::finalCut, {}).changedClips,
              std::vector<std::string>{"B001.mov"});
}

TEST(ChangedClipsSentence, NamesAFewAndCountsTheRest) {
    struct Case {
        std::vector<std::string> names;
        std::optional<std::string> sentence;
    };
    // Up to three names are written out. With five, the first two are named and the rest counted,
    // 5 - 2 = 3. A single clip takes the singular wording throughout, and no names give no
    // sentence at all, not an empty one.
    const Case cases[] = {
        {{}, std::nullopt},
        {{"A001.mov"}, "A001.mov changed since it was indexed: its shots were read from the file it replaced."},
        {{"A001.mov", "B001.mov"},
         "A001.mov and B001.mov changed since they were indexed: their shots were read from the files they "
         "replaced."},
        {{"A001.mov", "B001.mov", "C001.mov"},
         "A001.mov, B001.mov and C001.mov changed since they were indexed: their shots were read from the files "
         "they replaced."},
        {{"A001.mov", "B001.mov", "C001.mov", "D001.mov", "E001.mov"},
         "A001.mov, B001.mov and 3 other clips changed since they were indexed: their shots were read from the "
         "files they replaced."},
    };
    for (const Case& c : cases) EXPECT_EQ(changedClipsSentence(c.names), c.sentence) << c.names.size();
}

// Channels as each file's header tells them: one for a recorder's mono take;
// a file that cannot be read for them leaves the writer's two.
class ChannelSource final : public testing::FakeMediaSource {
public:
    ChannelSource() : FakeMediaSource({"mov", "wav"}) {}
    // Throwing, where the return type would also allow an empty value, puts the export through its
    // unreadable-file path: the error must not end the export.
    std::optional<std::int64_t> audioChannels(const std::filesystem::path& file) const override {
        if (file.extension() == ".wav") return 1;
        throw std::runtime_error("No header to read.");
    }
};

StudioAdapters channelAdapters() {
    StudioAdapters adapters = testing::plainAdapters();
    adapters.media = std::make_shared<ChannelSource>();
    return adapters;
}

struct ChannelExportTest : testing::ExportFixture, testing::StacksStudio {
    // The media source has to be handed to the base's constructor, because the studio is built
    // there, before any member or test body of this fixture runs.
    ChannelExportTest() : StacksStudio(channelAdapters()) {}

    // Unlike the helper of StackExportTest, this one takes the media kind. Audio is stored with a
    // frame rate of 0, and no frames are added, only the one shot over the clip's 10 s.
    Shot onlineShot(const std::string& name, MediaKind kind) {
        const std::filesystem::path file = folder / name;
        std::ofstream(file).put('\0');
        const ClipID clip = addClip(store, project, file.string(), std::nullopt, kind, 1)->id;
        updateClipProbe(store, clip, 10, kind == MediaKind::video ? 25 : 0, 1920, 1080, kind, true, std::nullopt,
                        std::nullopt);
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        vector[0] = 1;
        const Shot made = replaceShotsAndFrames(store, clip, {}, {{{0, 10}, 0, vector}})[0];
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
        return made;
    }
};

TEST_F(ChannelExportTest, EachFileSaysItsOwnChannels) {
    const Shot take = onlineShot("T001.wav", MediaKind::audio);
    const Shot camera = onlineShot("A001.mov", MediaKind::video);
    const std::string text =
        exportRanges(studio, {{take.id, {1, 2}}, {camera.id, {1, 2}}}, ExportFormat::premiere, "Day", std::nullopt)
            .text;
    const auto count = [&](const std::string& piece) {
        std::size_t found = 0;
        for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++found;
        return found;
    };
    // Each value has to occur exactly once: 1 from the wav file's own header, 2 as the fallback
    // for the mov file. A count taken from one file and used for both would give two of one and
    // none of the other.
    EXPECT_EQ(count("<channelcount>1</channelcount>"), 1u) << text;
    EXPECT_EQ(count("<channelcount>2</channelcount>"), 1u) << text;
}

TEST_F(StackExportTest, LooseSelectsThatCannotBeExported) {
    const Shot online = onlineShot("A001.mov");
    struct Case {
        std::vector<ShotRange> selects;
        const char* sentence;
    };
    // One bad select refuses the whole export, even beside a good one. A single offline clip is
    // named by its file, while two are only counted. No volume is set for them here, so the
    // sentence can't name a drive.
    const Case cases[] = {
        {{}, "The stack is empty."},
        {{{online.id, {1, 2}}, {ShotID(9999), {1, 2}}}, "The studio has no such shot."},
        {{{online.id, {4, 4}}}, "The out point has to come after the in point, inside the clip."},
        {{{video[0].id, {1, 2}}}, "Connect the drive a.mov is on to export it."},
        {{{video[0].id, {1, 2}}, {lengthless.id, {0, 1}}}, "Connect the drive to export. 2 clips are offline."},
    };
    for (const Case& c : cases) {
        try {
            exportRanges(studio, c.selects, ExportFormat::resolve, std::nullopt, std::nullopt);
            ADD_FAILURE() << c.sentence;
        } catch (...) {
            // The catch takes any exception type, since the sentence shown to the user is what
            // matters. The current exception exists only inside the handler, so it has to be
            // turned into text here.
            EXPECT_EQ(userMessage(std::current_exception()), c.sentence);
        }
    }
}

TEST_F(StackExportTest, DestinationsThatAreRefused) {
    using Case = ExportDestinationError::Case;
    // The folder and the link both carry the accepted extension .fcpxml, so what they are, and not
    // how they are named, must be the reason for the refusal.
    std::filesystem::create_directory(folder / "Folder.fcpxml");
    std::ofstream(folder / "Target.txt") << "keep me";
    std::filesystem::create_symlink(folder / "Target.txt", folder / "Link.fcpxml");
    struct Row {
        std::filesystem::path destination;
        Case refusal;
    };
    // A relative path is refused even with a good extension, and the extension is matched by case,
    // so .FCPXML fails as .txt does.
    const Row rows[] = {
        {"Selects.fcpxml", Case::notDocumentPath},          {folder / "Selects.txt", Case::notDocumentPath},
        {folder / "Selects.FCPXML", Case::notDocumentPath}, {folder / "missing" / "Selects.xml", Case::noFolder},
        {folder / "Folder.fcpxml", Case::notRegularFile},   {folder / "Link.fcpxml", Case::symbolicLink},
    };
    add(stack, onlineShot("A001.mov"), {1, 3}, "core/a");
    for (const Row& row : rows) {
        try {
            exportStacks(studio, {stack}, row.destination, ExportFormat::finalCut, {});
            ADD_FAILURE() << row.destination;
        } catch (const ExportDestinationError& error) {
            EXPECT_EQ(error.which(), row.refusal) << row.destination;
        }
    }
    // The text behind the link is unchanged and the link is still a link: the export neither wrote
    // through it nor replaced it. The select carries a moment, so a kept row would show that a
    // refused export had been recorded.
    EXPECT_EQ(contents(folder / "Target.txt"), "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "Link.fcpxml"));
    EXPECT_EQ(keptRows(), 0);

    // A regular file is replaced whole.
    std::ofstream(folder / "Old.fcpxml") << "old";
    writeDocument(folder / "Old.fcpxml", "<fcpxml/>");
    EXPECT_EQ(contents(folder / "Old.fcpxml"), "<fcpxml/>");
}

} // namespace
} // namespace tarnix
