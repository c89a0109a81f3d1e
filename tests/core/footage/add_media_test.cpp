/*
 * Imports media into a scratch studio and checks the whole path from a folder on disk to clips,
 * recorded drives, the visual queue, timings and undo. Most tests write small files, call
 * addMedia, then compare both the returned MediaImport and what the store holds afterwards. Others
 * take single steps on their own: the walk, relinking, the offline check, folder hints and date
 * sampling. Each test gets a studio and a directory of its own, so the queue, the reachability
 * cache and the undo stack carry nothing over. Timings are written through the service queue,
 * which has to be drained before they are read.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/footage/add_media.h"
#include "core/footage/footage_state.h"
#include "core/footage/import_hints.h"
#include "core/footage/media_walk.h"
#include "core/footage/other_drive.h"
#include "core/footage/reachability.h"
#include "core/indexing/indexer.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/volume_identity.h"
#include "domain/base/text.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/focus.h"
#include "store/folders.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/studio_store.h"
#include "store/usage.h"
#include "store/volumes.h"
#include "support/footage_fixture.h"

namespace tarnix {
namespace {

using testing::FootageService;
using testing::makeMovie;
using testing::writeFile;

// Keeps the order of the clips, so a comparison with a list of names also checks the order in
// which the files were added.
std::vector<std::string> filenames(const std::vector<Clip>& clips) {
    std::vector<std::string> names;
    for (const Clip& clip : clips) names.push_back(clip.filename);
    return names;
}

// The queue is copied inside the callback, so the caller compares a snapshot and holds no
// reference into the indexer's state once withState has returned.
std::vector<ClipID> visualQueue(Studio& studio) {
    return studio.indexer.withState(
        [](Indexer::State& state) { return std::vector<ClipID>(state.queue.begin(), state.queue.end()); });
}

// Members are destroyed in reverse order of declaration, so the directory goes before the studio
// that was reading from it.
struct AddMediaTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }

    FootageService footage;
    testing::TempDir dir;

    // Drains the queue first, since an action still waiting there would be missing from the table.
    // Sorting by rowid gives the order in which the timings were written, which lets a test check
    // that one action was recorded before another.
    std::vector<std::string> timedActions() {
        footage.service.queue.drain();
        StudioStore::Guard conn = footage.store().connection();
        return conn->rows("SELECT action FROM timing ORDER BY rowid", {},
                          [](const Statement& row) { return row.text(0); });
    }
};

// Four files cover three outcomes: two movies are added whatever the case of their extension, the
// braw file is counted as skipped, and the text file is neither added nor counted.
TEST_F(AddMediaTest, AddsTheReadableFilesOfAFolderAndCountsTheRest) {
    const ProjectID project = createProject(footage.store(), "Shoot", {}, false).id;
    const std::filesystem::path folder = dir / "Card";
    makeMovie(folder / "a002.mp4");
    makeMovie(folder / "A001.MOV");
    writeFile(folder / "notes.txt");
    writeFile(folder / "B001.braw");

    // The optional matters: with one, or with nullopt, addMedia answers with a MediaImport, while
    // a bare ProjectID gets just the vector of added clips.
    const MediaImport imported = addMedia(footage.studio(), {folder}, std::optional(project));

    ASSERT_TRUE(imported.project);
    EXPECT_EQ(imported.project->id, project);
    EXPECT_EQ(filenames(imported.added), (std::vector<std::string>{"A001.MOV", "a002.mp4"}));
    EXPECT_EQ(imported.skipped, (std::map<std::string, std::int64_t>{{"braw", 1}}));
    EXPECT_EQ(imported.unreadable(), 1);
    EXPECT_FALSE(imported.createdProject);
    EXPECT_EQ(imported.folder, folder);
    // The closing "of 2 files" counts the movies alone; the braw file appears only as the 1
    // unreadable.
    EXPECT_TRUE(testing::logged("add_media: 2 new, 0 relinked, 0 found on another drive, 1 unreadable, of 2 files"));
    // Without the drain the timing could still be waiting in the queue and the list would be
    // empty.
    footage.service.queue.drain();
    const std::vector<RecentTiming> timings = recentTimings(footage.store(), "add_media", 10);
    ASSERT_EQ(timings.size(), 1u);
    // The detail counts what the caller passed, here one folder, and not the files found in it.
    EXPECT_EQ(timings[0].detail, "1 urls");

    const Clip& first = imported.added[0];
    EXPECT_EQ(first.path, (folder / "A001.MOV").string());
    // Finds the clip by size and name alone, without its path. The expected value is read back
    // from the store, so two stored rows are compared and not the copy the import returned.
    EXPECT_EQ(clipsMatching(footage.store(), static_cast<std::int64_t>(std::filesystem::file_size(folder / "A001.MOV")),
                            "A001.MOV"),
              std::vector<Clip>{*clip(footage.store(), first.id)});
    EXPECT_EQ(first.indexState, IndexState::pending);
    // Every clip lies on a recorded drive, and the folder is kept, not followed.
    EXPECT_TRUE(clip(footage.store(), first.id)->volumeID);
    const std::vector<ProjectFolder> folders = projectFolders(footage.store(), project);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].path, folder.string());
    EXPECT_FALSE(folders[0].following);
    // Not the current project: the new clips wait behind the queue.
    EXPECT_EQ(visualQueue(footage.studio()), (std::vector<ClipID>{imported.added[0].id, imported.added[1].id}));
}

// A second import of the same folder makes no second clip for a known path, but it gives a failed
// clip another try: its state goes from failed back to pending and it is queued again.
TEST_F(AddMediaTest, AddingTheSameFolderAgainAddsNothingAndRequeuesFailures) {
    const ProjectID project = createProject(footage.store(), "Shoot", {}, false).id;
    makeMovie(dir / "A.mov");
    const std::vector<Clip> first = addMedia(footage.studio(), {dir.path()}, project);
    ASSERT_EQ(first.size(), 1u);
    setIndexState(footage.store(), first[0].id, IndexState::failed, "could not decode");
    // Empties the queue left by the first import, so that whatever is found there at the end was
    // put there by the second one.
    footage.studio().indexer.withState([](Indexer::State& state) { state.queue.clear(); });

    const MediaImport again = addMedia(footage.studio(), {dir.path()}, std::optional(project));
    EXPECT_TRUE(again.added.empty());
    EXPECT_EQ(again.relinked, 0);
    EXPECT_EQ(clip(footage.store(), first[0].id)->indexState, IndexState::pending);
    EXPECT_EQ(visualQueue(footage.studio()), std::vector<ClipID>{first[0].id});
}

// The rules differ for what is passed in and what is met on the way. Inside a folder, dot names
// and both package kinds are passed over, but a hidden file named directly is taken. The package
// check is case-sensitive, so Loud.TARNIXPROJECT is walked like any folder, while media extensions
// match in either case. A path that does not exist is dropped without an error.
TEST_F(AddMediaTest, HiddenEntriesAndPackagesInsideFoldersAreNotWalked) {
    writeFile(dir / "top" / ".hidden.mov");
    writeFile(dir / "top" / ".cache" / "inside.mov");
    writeFile(dir / "top" / "Show.tarnixproject" / "Proxy" / "p.mov");
    writeFile(dir / "top" / "Home.tarnixstudio" / "x.mov");
    writeFile(dir / "top" / "Loud.TARNIXPROJECT" / "kept.mov");
    writeFile(dir / "top" / "clip.MOV" / "nested.mp4");
    writeFile(dir / "direct" / ".given.mov");
    const MediaWalk walk = mediaFiles({dir / "top", dir / "direct" / ".given.mov", dir / "nothing.mov",
                                       dir / "top" / "Loud.TARNIXPROJECT" / "kept.mov"},
                                      {"mov", "mp4"});
    std::vector<std::string> found;
    for (const FoundFile& file : walk.files) found.push_back(file.url.lexically_relative(dir.path()).string());
    // The list is sorted by path across all the inputs, so "direct" precedes "top" although it was
    // passed later. kept.mov stands twice because it was reached through its folder and also named
    // directly: the walk does not remove duplicates. The folder clip.MOV is listed for its
    // extension and entered as well.
    EXPECT_EQ(found,
              (std::vector<std::string>{"direct/.given.mov", "top/Loud.TARNIXPROJECT/kept.mov",
                                        "top/Loud.TARNIXPROJECT/kept.mov", "top/clip.MOV", "top/clip.MOV/nested.mp4"}));
    EXPECT_FALSE(walk.files[0].bookmark);
    EXPECT_FALSE(walk.files[3].bytes); // a folder has no file size
    EXPECT_TRUE(mediaFiles({}, {"mov"}).files.empty());
}

// The name comes from the nearest folder that tells something: "A cam" is passed over and its
// parent gives "Smith wedding". The new project is neither made current nor put in search.
TEST_F(AddMediaTest, WithoutAProjectItCreatesOneNamedAfterTheFolderAndUndoRemovesIt) {
    const std::filesystem::path folder = dir / "Smith wedding" / "A cam";
    makeMovie(folder / "A001.mov");

    const MediaImport imported = addMedia(footage.studio(), {folder}, std::nullopt);

    ASSERT_TRUE(imported.project);
    EXPECT_TRUE(imported.createdProject);
    EXPECT_EQ(imported.project->name, "Smith wedding");
    EXPECT_FALSE(imported.project->inSearch);
    EXPECT_TRUE(imported.project->tags.empty());
    EXPECT_FALSE(currentProject(footage.store()));
    // Both actions are timed, and the project's creation is recorded before the import that needed
    // it.
    EXPECT_EQ(timedActions(), (std::vector<std::string>{"create_project", "add_media"}));
    ASSERT_EQ(imported.added.size(), 1u);
    // No project named: the import goes first.
    EXPECT_EQ(visualQueue(footage.studio()).front(), imported.added[0].id);

    // The import has no undo step of its own on top here: one undo named "New Project" takes the
    // project and its clips away together.
    EXPECT_EQ(footage.studio().undoManager.undoActionName(), "New Project");
    footage.studio().undoManager.undo();
    EXPECT_FALSE(tarnix::project(footage.store(), imported.project->id));
    EXPECT_FALSE(clip(footage.store(), imported.added[0].id));
    footage.studio().undoManager.redo();
    ASSERT_TRUE(tarnix::project(footage.store(), imported.project->id));
    const std::vector<Clip> back = clipsIn(footage.store(), imported.project->id);
    ASSERT_EQ(back.size(), 1u) << "redo brings the project back with its import";
    // Redo restores the row under its old id, so anything that still refers to the clip by id
    // finds it again.
    EXPECT_EQ(back[0].id, imported.added[0].id);
}

// Two ways to pick a project when none is named: first by who already holds the files, then by
// when they were recorded.
TEST_F(AddMediaTest, WithoutAProjectTheHolderOrTheMatchingShootIsChosen) {
    const ProjectID three = createProject(footage.store(), "Three", {}, false).id;
    const ProjectID two = createProject(footage.store(), "Two", {}, false).id;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 5; ++i) files.push_back(makeMovie(dir / "Card" / format("C%d.mov", i)));
    for (int i = 0; i < 5; ++i)
        addClip(footage.store(), i < 3 ? three : two, files[i].string(), std::nullopt, MediaKind::video, 1);
    // Of the five files in the folder, Three holds C0 to C2 and Two holds C3 and C4, so Three wins
    // with three against two. This counts as holding the files, not as matching a shoot by date.
    const MediaImport held = addMedia(footage.studio(), {dir / "Card"}, std::nullopt);
    EXPECT_EQ(held.project->id, three);
    EXPECT_FALSE(held.createdProject);
    EXPECT_FALSE(held.matchedShoot);

    // The dates of new files fall into a project's footage: that project.
    const ProjectID trip = createProject(footage.store(), "Trip", {}, false).id;
    const ClipID known = addClip(footage.store(), trip, "/elsewhere/x.mov", std::nullopt, MediaKind::video, 1)->id;
    // Gives the known clip a recording date, which is what the new file's date is compared with.
    // Its path need not exist for that.
    updateClipProbe(footage.store(), known, 1, 25, 16, 16, MediaKind::video, false, std::nullopt, Date{1'000'000});
    const std::filesystem::path fresh = makeMovie(dir / "Later" / "D.mov");
    // One hour, 3600 seconds, after the clip in Trip. No project holds D.mov, so the date alone
    // decides.
    footage.media->recorded[fresh] = Date{1'000'000 + 3600};
    const MediaImport matched = addMedia(footage.studio(), {dir / "Later"}, std::nullopt);
    EXPECT_EQ(matched.project->id, trip);
    EXPECT_TRUE(matched.matchedShoot);
    // Not the current project, but no project was named: at the front.
    EXPECT_EQ(visualQueue(footage.studio()).front(), matched.added[0].id);
}

// A drive formatted under a legacy code page names its files in bytes that
// are not UTF-8: adding its folder again finds the project that holds them.
TEST_F(AddMediaTest, AFolderAddedAgainIsFoundByNamesThatAreNotUTF8) {
    const std::filesystem::path card = dir / "Card";
    // The byte E9 would open a three-byte sequence in UTF-8, and the dot after it cannot continue
    // one, so the name is invalid as UTF-8. The hex escape ends at that dot because a dot is no
    // hex digit.
    const std::filesystem::path legacy = writeFile(card / "Caf\xE9.mov");
    const MediaImport first = addMedia(footage.studio(), {card}, std::nullopt);
    ASSERT_TRUE(first.createdProject);
    ASSERT_EQ(first.added.size(), 1u);
    // The path is kept byte for byte; replacing the odd byte would make a path that no longer
    // opens the file or matches it on the next import.
    EXPECT_EQ(first.added[0].path, legacy.string());

    const MediaImport again = addMedia(footage.studio(), {card}, std::nullopt);
    ASSERT_TRUE(again.project);
    // The second import finds the holder by path and reuses it. Had the lookup missed, a second
    // project would have been created for the same folder.
    EXPECT_EQ(again.project->id, first.project->id);
    EXPECT_FALSE(again.createdProject);
    EXPECT_TRUE(again.added.empty());
    EXPECT_EQ(projects(footage.store()).size(), 1u);
}

// Opening a FIFO waits for a writer and a device never ends: taking one
// would hold indexing for good, so they are left out, and the answer says
// so as it says of any file named like media that cannot be taken. A link
// to a file is that file.
TEST_F(AddMediaTest, OnlyRegularFilesAndFoldersAreTaken) {
    // Each entry is named like media, so only its kind on disk can tell it apart. The FIFOs and
    // the links to devices are refused after following the link; the link to A001.mov is accepted
    // under its own name, as a clip beside its target.
    const ProjectID project = createProject(footage.store(), "Shoot", {}, false).id;
    const std::filesystem::path card = dir / "Card";
    writeFile(card / "A001.mov");
    ASSERT_EQ(::mkfifo((card / "fifo.mov").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((card / "fifo.braw").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", card / "zero.mov");
    std::filesystem::create_symlink("/dev/urandom", card / "random.mp4");
    std::filesystem::create_symlink(card / "A001.mov", card / "linked.mov");

    const MediaImport imported = addMedia(footage.studio(), {card}, std::optional(project));
    EXPECT_EQ(filenames(imported.added), (std::vector<std::string>{"A001.mov", "linked.mov"}));
    // Counts go by extension, whatever the reason for leaving a file out: fifo.mov and zero.mov
    // make 2 for mov, random.mp4 makes 1, and fifo.braw is counted under braw like any other.
    EXPECT_EQ(imported.skipped, (std::map<std::string, std::int64_t>{{"braw", 1}, {"mov", 2}, {"mp4", 1}}));
}

// Two calls that end before anything is written: one finds no readable file, the other names a
// project that does not exist. Neither creates a project, adds a clip or logs the usual summary
// line.
TEST_F(AddMediaTest, EarlyAnswers) {
    writeFile(dir / "x.braw");
    // Remembers how long the log already is, so the last check looks only at lines written by the
    // two calls below.
    const std::size_t logged = testing::loggedIn("commands").size();
    const MediaImport nothing = addMedia(footage.studio(), {dir.path()}, std::nullopt);
    EXPECT_FALSE(nothing.project);
    EXPECT_EQ(nothing.skipped, (std::map<std::string, std::int64_t>{{"braw", 1}}));
    EXPECT_TRUE(projects(footage.store()).empty());

    makeMovie(dir / "A.mov");
    // No project has been created in this store, so no id can match. The import must not fall back
    // to creating a project, as it would if none were named.
    const MediaImport unknown = addMedia(footage.studio(), {dir.path()}, std::optional(ProjectID(99)));
    EXPECT_FALSE(unknown.project);
    EXPECT_TRUE(unknown.added.empty());
    EXPECT_FALSE(testing::commandLoggedSince(logged, "add_media: "));
}

// Three offline clips meet one copy. Two share its name and size, but a copy is used for one clip
// only, so the first is moved and alsoGone stays. The third differs in both name and size and is
// left alone.
TEST_F(AddMediaTest, OfflineClipsArePointedAtCopiesOfTheSameNameAndSize) {
    const ProjectID project = createProject(footage.store(), "Old", {}, false).id;
    const std::filesystem::path copy = makeMovie(dir / "Backup" / "A001.mov");
    const std::int64_t size = static_cast<std::int64_t>(std::filesystem::file_size(copy));
    const ClipID gone =
        addClip(footage.store(), project, "/media/u/Gone/A001.mov", Bytes{7}, MediaKind::video, size)->id;
    const ClipID alsoGone =
        addClip(footage.store(), project, "/media/u/Gone2/A001.mov", std::nullopt, MediaKind::video, size)->id;
    const ClipID otherSize =
        addClip(footage.store(), project, "/media/u/Gone/B.mov", std::nullopt, MediaKind::video, size + 1)->id;
    const VolumeID old = noteVolume(footage.store(), {"G", "Gone", "/media/u/Gone", std::nullopt, true}, Date{1}).id;
    // Puts the clip on a recorded drive, so the test can see that relinking clears the volume and
    // that undo brings it back.
    setClipVolumes(footage.store(), {{gone, old}});
    // Plants an answer in the reachability cache. It describes the old path, so a relink has to
    // drop it or the clip would go on counting as offline.
    footage.studio().footage.reachable[gone] = false;

    const std::int64_t found = relinkOfflineMatches(footage.studio(), mediaFiles({dir / "Backup"}, {"mov"}).files);

    EXPECT_EQ(found, 1);
    const Clip relinked = *clip(footage.store(), gone);
    EXPECT_EQ(relinked.path, copy.string());
    EXPECT_FALSE(relinked.volumeID);
    EXPECT_EQ(bookmark(footage.store(), gone), Bytes{7}); // kept: the copy brought none
    EXPECT_EQ(clip(footage.store(), alsoGone)->path, "/media/u/Gone2/A001.mov");
    EXPECT_EQ(clip(footage.store(), otherSize)->path, "/media/u/Gone/B.mov");
    EXPECT_TRUE(footage.studio().footage.reachable.empty());

    EXPECT_EQ(footage.studio().undoManager.undoActionName(), "Use This Drive");
    footage.studio().undoManager.undo();
    const Clip back = *clip(footage.store(), gone);
    EXPECT_EQ(back.path, "/media/u/Gone/A001.mov");
    // Undo restores the path together with the volume it belonged to; restoring only one would
    // leave the clip on the wrong drive.
    EXPECT_EQ(back.volumeID, old);
    EXPECT_EQ(bookmark(footage.store(), gone), Bytes{7});

    // A clip already where the copy lies blocks the relink.
    addClip(footage.store(), project, copy.string(), std::nullopt, MediaKind::video, size);
    // alsoGone is offline again along with the first clip and both match the copy, yet neither is
    // moved, since the project now has a clip at that path.
    EXPECT_EQ(relinkOfflineMatches(footage.studio(), mediaFiles({dir / "Backup"}, {"mov"}).files), 0);
}

// The four paths are near misses for a careless lookup. A plain prefix test would take Card_010,
// and SQL LIKE would take CardX01, since an underscore there matches any character, and card_01,
// since it ignores ASCII case. Only the first path lies in the folder.
TEST_F(AddMediaTest, RelinkFindsClipsUnderTheFolderByWholeCaseSensitiveNames) {
    const ProjectID a = createProject(footage.store(), "A", {}, false).id;
    const ProjectID b = createProject(footage.store(), "B", {}, false).id;
    for (const char* path :
         {"/media/u/Card_01/A.mov", "/media/u/Card_010/A.mov", "/media/u/CardX01/A.mov", "/media/u/card_01/A.mov"})
        addClip(footage.store(), a, path, std::nullopt, MediaKind::video, 1);
    const Relinked card = relink(footage.studio(), "/media/u/Card_01");
    // One clip lies under the folder, but its file does not read now, so it is found without being
    // scoped, and the relink counts as refused.
    EXPECT_EQ(card.found, 1);
    EXPECT_EQ(card.scoped, 0);
    EXPECT_TRUE(card.refused());

    // Files that read now count per row; the cache goes and the index is stale.
    const std::string here = writeFile(dir / "Card" / "A.mov").string();
    const ClipID inA = addClip(footage.store(), a, here, std::nullopt, MediaKind::video, 1)->id;
    // The same path in a second project gives two rows over a single file.
    addClip(footage.store(), b, here, std::nullopt, MediaKind::video, 1);
    // Asking once fills the cache with "readable" for this file, which the removal below then
    // makes outdated.
    EXPECT_EQ(offlineClips(footage.studio(), {*clip(footage.store(), inA)}), std::unordered_set<ClipID>{});
    std::filesystem::remove(here);
    // Remembered: the deleted file still counts as readable.
    EXPECT_TRUE(offlineClips(footage.studio(), {*clip(footage.store(), inA)}).empty());
    // The file must be back before the relink, which looks at the disk anew and would refuse a
    // folder where nothing reads.
    writeFile(here);
    const std::int64_t generation = indexGeneration(footage.studio());
    const Relinked local = relink(footage.studio(), dir / "Card");
    // Both clips still lack their pictures: both are queued.
    EXPECT_EQ(local, (Relinked{1, 2, 2}));
    EXPECT_FALSE(local.refused());
    EXPECT_TRUE(footage.studio().footage.reachable.empty());
    // One step for the whole call, although two clips were affected.
    EXPECT_EQ(indexGeneration(footage.studio()), generation + 1);
    // With no clip under the folder the answer is empty, which is told apart from a refusal, where
    // clips exist but cannot be read.
    EXPECT_TRUE(relink(footage.studio(), dir / "Empty").isEmpty());
}

// Renamed away, reindexed, renamed back: the clip indexed before the rename
// has nothing left to do, even with faces on and no speaker model to tell
// its voices apart, so only the two that went offline are to index.
TEST_F(AddMediaTest, ARelinkCountsOnlyTheClipsItQueued) {
    // Guards the setup: the case is about a studio without a speaker model, and with one loaded
    // the test would no longer cover it.
    ASSERT_EQ(footage.studio().indexer.speakers, nullptr);
    setFacesEnabled(footage.store(), true);
    const ProjectID project = createProject(footage.store(), "Shoot", {}, false).id;
    std::vector<ClipID> clips;
    for (const char* name : {"A001.mov", "A002.mov", "A003.mov"})
        clips.push_back(
            addClip(footage.store(), project, writeFile(dir / "Day" / name).string(), std::nullopt, MediaKind::video, 1)
                ->id);
    const ClipID indexed = clips[0];
    // Pictures, sound and faces each keep a state of their own. All three are set because faces
    // are switched on, and any state left pending would be work that puts the clip in the queue.
    setIndexState(footage.store(), indexed, IndexState::indexed, std::nullopt);
    setAudioState(footage.store(), indexed, IndexState::indexed, std::nullopt);
    setFaceState(footage.store(), indexed, IndexState::indexed, std::nullopt);
    // Three files, three clips, but only two queued: A002 and A003 were never indexed, while A001
    // is finished.
    EXPECT_EQ(relink(footage.studio(), dir / "Day"), (Relinked{3, 3, 2}));
}

// Clips are grouped by the folder that holds them, across projects: x.mov in A and y.mov in B make
// 2 for /gone/one. The file that exists adds no entry for its folder.
TEST_F(AddMediaTest, UnreadableClipsAreCountedPerFolder) {
    const ProjectID a = createProject(footage.store(), "A", {}, false).id;
    const ProjectID b = createProject(footage.store(), "B", {}, false).id;
    addClip(footage.store(), a, "/gone/one/x.mov", std::nullopt, MediaKind::video, 1);
    addClip(footage.store(), b, "/gone/one/y.mov", std::nullopt, MediaKind::video, 1);
    addClip(footage.store(), b, "/gone/two/z.mov", std::nullopt, MediaKind::video, 1);
    addClip(footage.store(), b, writeFile(dir / "here.mov").string(), std::nullopt, MediaKind::video, 1);
    EXPECT_EQ(unreadableFolders(footage.studio()), (std::vector<UnreadableFolder>{{"/gone/one", 2}, {"/gone/two", 1}}));
}

// Names come nearest folder first. On the mounted card they end below the mount point, so neither
// "Card" nor anything above it appears. The second path lies under no volume but the root, and its
// list still ends before "Archive".
TEST(ImportHints, FolderNamesAboveAFileStopAtItsVolume) {
    const std::vector<MountedVolume> volumes{testing::volumeAt("/", "root"),
                                             testing::volumeAt("/media/u/Card", "card")};
    using Names = std::vector<std::string>;
    EXPECT_EQ(enclosingFolderNames(volumes, "/media/u/Card/DCIM/100CANON/IMG_0001.MOV"), (Names{"100CANON", "DCIM"}));
    EXPECT_EQ(enclosingFolderNames(volumes, "/media/u/Archive/2019/Smith wedding/Day 1/A cam/clip.mov"),
              (Names{"A cam", "Day 1", "Smith wedding", "2019"}));
    // A file at the top of its volume has no folder to take a name from, and a missing path gives
    // an empty list too.
    EXPECT_EQ(enclosingFolderNames(volumes, "/media/u/Card/clip.mov"), Names{});
    EXPECT_EQ(enclosingFolderNames(volumes, std::nullopt), Names{});
}

// Each file gets its own number as its date, so the dates returned show exactly which files were
// sampled.
TEST_F(AddMediaTest, DatesAreSampledEvenlyWithModificationDatesStandingIn) {
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 30; ++i) {
        files.push_back(writeFile(dir / format("f%d.mov", i)));
        footage.media->recorded[files.back()] = Date{static_cast<double>(i)};
    }
    std::vector<Date> expected;
    // Thirty files for twelve samples give a whole step of 30 / 12 = 2, so files 0, 2, 4 up to 22
    // are read and those after 22 are not.
    for (int i = 0; i < 24; i += 2) expected.push_back(Date{static_cast<double>(i)});
    EXPECT_EQ(sampleDates(footage.studio(), files, 12), expected);

    // Unprobed files give their modification date.
    const std::vector<std::filesystem::path> few{writeFile(dir / "g.mov"), dir / "missing.mov"};
    const std::vector<Date> dates = sampleDates(footage.studio(), few, 12);
    ASSERT_EQ(dates.size(), 1u);
    // The file was written moments ago; the minute of tolerance allows for a slow run.
    EXPECT_NEAR(dates[0].secondsSince1970, Date::now().secondsSince1970, 60);
}

} // namespace
} // namespace tarnix
