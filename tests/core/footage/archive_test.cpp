/*
 * Checks how a folder of old footage is divided into proposed shoots and how accepted shoots
 * become projects. Proposals are made from files on disk whose modification dates are set by hand,
 * while splitting and merging work on values built in memory. Adding is checked for a full success
 * and for a failure partway, comparing projects, clips, queue, index generation and log. Times are
 * offsets from one fixed day, so the grouping does not depend on when the tests run.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/footage/archive_proposals.h"
#include "core/indexing/indexer.h"
#include "core/indexing/work_queues.h"
#include "core/studio/file_dates.h"
#include "core/studio/index_invalidation.h"
#include "domain/projects/shoot_naming.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "store/usage.h"
#include "support/footage_fixture.h"
#include "support/logs.h"
#include "support/utc_times.h"

namespace tarnix::testing {
namespace {

// A fixed date handed to split and merged, thirty days after the shoots, so the names they form do
// not change with the day the tests run.
const Date archivedAt{may1 + 30 * day};

struct ArchiveTest : ::testing::Test {
    void SetUp() override { quietLogs(); }

    FootageService footage;
    // These references are bound while the fixture is built, and members are initialized in the
    // order they are declared, so footage has to stand above them.
    Studio& studio = footage.studio();
    StudioStore& store = footage.store();
    TempDir drive;

    // The date is set after writing, since writing would move it to now. The offset is in seconds
    // from the start of the fixed day.
    std::filesystem::path footageAt(const std::filesystem::path& file, double at) {
        writeFile(file);
        setModificationDate(file, Date{may1 + at});
        return file;
    }

    // Makes a project hold a file by name and size, not by path: the clip points elsewhere, and
    // its size of 1 equals that of the one-byte files the tests write.
    void held(ProjectID project, const std::string& name) {
        addClip(store, project, "/elsewhere/" + name, std::nullopt, MediaKind::video, 1);
    }
};

// Three files lie at ten o'clock on the first day and two at the same hour five days later; the
// pause between them makes two shoots although all five share one folder.
TEST_F(ArchiveTest, ProposesShootsAndTellsWhichAreHeld) {
    const std::filesystem::path root = drive / "Archive";
    for (const char* name : {"a1.mov", "a2.mov", "a3.mov"}) footageAt(root / "DCIM" / name, 10 * hour);
    for (const char* name : {"b1.mov", "b2.mov"}) footageAt(root / "DCIM" / name, 5 * 86400 + 10 * hour);
    footageAt(root / "X.tarnixproject" / "inside.mov", 10 * hour);
    writeFile(root / "X.tarnixproject" / "inside.r3d");
    writeFile(root / ".hidden" / "secret.mov");
    writeFile(root / "raw.R3D");
    writeFile(root / "notes.txt");
    const ProjectID p = createProject(store, "P", {}, false).id;
    for (const char* name : {"a1.mov", "a2.mov", "b1.mov"}) held(p, name);

    const ArchiveProposal proposal = proposeProjects(studio, root);
    ASSERT_EQ(proposal.shoots.size(), 2u);
    const ArchiveShoot& first = proposal.shoots[0];
    EXPECT_EQ(first.files.size(), 3u);
    EXPECT_EQ(first.alreadyIn, p); // two of three files
    EXPECT_EQ(first.firstRecorded(), Date{may1 + 10 * hour});
    EXPECT_EQ(first.bytes(), 3);
    EXPECT_EQ(proposal.shoots[1].files.size(), 2u);
    EXPECT_FALSE(proposal.shoots[1].alreadyIn); // one of two is not more than half
    // Only raw.R3D is counted, under its extension in lower case. The r3d file inside the package
    // is not, because packages and hidden folders are not entered at all.
    EXPECT_EQ(proposal.skipped, (std::map<std::string, std::int64_t>{{"r3d", 1}}));
    EXPECT_EQ(proposal.root, root);
    EXPECT_TRUE(proposal.studioBytesFree);
    // A hundredth of the two bytes the studio lacks.
    EXPECT_EQ(proposal.studioBytesNeeded, 0);
}

// Folder names such as DCIM and CLIPS say nothing about a shoot, so the root lends its name; a
// folder called Ceremony keeps its own. A case without a name expects no shoot.
TEST_F(ArchiveTest, ALoneShootTakesTheRootsNameOnlyAmongGenericFolders) {
    struct Case {
        const char* root;
        std::vector<const char*> files;
        const char* name;
    };
    const Case cases[] = {
        {"Smith Wedding", {"DCIM/C0001.MP4", "CLIPS/C0002.MP4"}, "Smith Wedding"},
        {"Smith Wedding", {"Ceremony/C0001.MP4"}, "Ceremony"},
        {"Nothing", {}, nullptr},
    };
    for (const Case& c : cases) {
        const std::filesystem::path root = drive / c.root;
        // Two cases share a root, and files left by the first would be proposed again in the
        // second.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        for (const char* file : c.files) footageAt(root / file, 10 * hour);
        const ArchiveProposal proposal = proposeProjects(studio, root);
        if (!c.name) {
            EXPECT_TRUE(proposal.shoots.empty());
            continue;
        }
        ASSERT_EQ(proposal.shoots.size(), 1u) << c.root;
        EXPECT_EQ(proposal.shoots[0].name, c.name);
    }
    // A root that does not exist gives an empty proposal instead of an exception.
    EXPECT_TRUE(proposeProjects(studio, drive / "missing").shoots.empty());
}

// Builds a shoot whose files, times and sizes run in parallel, so one index describes one file in
// all three. An hour without a value makes an undated file. The sizes count up from 1, which shows
// after a split whether each size stayed with its file.
ArchiveShoot shootOf(const std::string& name, std::vector<std::optional<double>> hours,
                     std::optional<ProjectID> held = std::nullopt) {
    ArchiveShoot shoot;
    shoot.name = name;
    for (std::size_t i = 0; i < hours.size(); ++i) {
        shoot.files.push_back(name + std::to_string(i) + ".mov");
        shoot.times.push_back(hours[i] ? std::optional<Date>(Date{may1 + *hours[i] * hour}) : std::nullopt);
        shoot.sizes.push_back(static_cast<std::int64_t>(i) + 1);
    }
    shoot.alreadyIn = held;
    return shoot;
}

TEST(ArchiveShoot, SplitsAtTheLongestPause) {
    // The times are 10:00, none, 10:05 and 14:00. The longest pause runs from 10:05 to 14:00, so
    // the cut falls before the fourth file, and the undated one stays with the files around it.
    const ArchiveShoot shoot = shootOf("Wedding", {10, std::nullopt, 10 + 5.0 / 60, 14}, ProjectID{3});
    const auto parts = shoot.split(archivedAt, utc);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first.name, "Wedding");
    EXPECT_EQ(parts->first.files, (std::vector<std::filesystem::path>{"Wedding0.mov", "Wedding1.mov", "Wedding2.mov"}));
    EXPECT_EQ(parts->first.sizes, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(parts->second.files, std::vector<std::filesystem::path>{"Wedding3.mov"});
    // The first part keeps the name and the second is named after its day. Neither keeps the
    // project, since what was true of the whole need not hold for a part.
    EXPECT_EQ(parts->second.name, "May 1");
    EXPECT_FALSE(parts->first.alreadyIn);
    EXPECT_FALSE(parts->second.alreadyIn);

    const auto even = shootOf("Even", {10, 11, 12}).split(archivedAt, utc);
    ASSERT_TRUE(even);
    EXPECT_EQ(even->first.files.size(), 1u); // the first of equal pauses

    // A split needs two different dates: one dated file has no pause, and two files at the same
    // time have a pause of zero.
    EXPECT_FALSE(shootOf("One", {10, std::nullopt}).split(archivedAt, utc));
    EXPECT_FALSE(shootOf("Same", {10, 10}).split(archivedAt, utc));
}

// Whichever side has a real name wins, as receiver or as argument; if both names are dates, the
// result is a date again.
TEST(ArchiveShoot, MergingKeepsANameThatIsNotADate) {
    const ArchiveShoot dated = shootOf("May 1", {10});
    const ArchiveShoot otherDated = shootOf("May 1", {12});
    const ArchiveShoot named = shootOf("Ceremony", {11}, ProjectID{4});
    struct Case {
        ArchiveShoot receiver;
        ArchiveShoot other;
        std::string name;
    };
    const Case cases[] = {
        {dated, named, "Ceremony"},
        {named, dated, "Ceremony"},
        {dated, otherDated, "May 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.receiver.merged(c.other, archivedAt, utc).name, c.name) << c.receiver.name;

    const ArchiveShoot both = named.merged(dated, archivedAt, utc);
    // The receiver's files come first even though they are an hour later, so merging appends and
    // does not sort by time. "May 10.mov" is the name "May 1" followed by the index 0.
    EXPECT_EQ(both.files, (std::vector<std::filesystem::path>{"Ceremony0.mov", "May 10.mov"}));
    EXPECT_FALSE(both.alreadyIn);
    // The project survives only if both sides were in the same one; above, one side had none and
    // the result has none.
    EXPECT_EQ(named.merged(shootOf("Reception", {9}, ProjectID{4}), archivedAt, utc).alreadyIn, ProjectID{4});
}

// Shoots of the same name stay separate projects, and a shoot without files makes none, so three
// entries give two projects.
TEST_F(ArchiveTest, AddsEachShootWithFilesAsAProjectOutOfSearch) {
    const std::filesystem::path one = footageAt(drive / "one.mov", 0);
    const std::filesystem::path two = footageAt(drive / "two.mov", 0);
    const ProjectID current = createProject(store, "Current", {}, true).id;
    const Clip waiting = *addClip(store, current, "/elsewhere/w.mov", std::nullopt, MediaKind::video, 1);
    // Puts work in the queue beforehand, to show that the new clips line up behind it.
    enqueue(studio.indexer, {waiting.id}, false);

    const std::vector<Project> made = addProjects(studio, {{"Same", {one}}, {"Nothing", {}}, {"Same", {two}}});
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NE(made[0].id, made[1].id);
    std::vector<ClipID> added;
    for (const Project& project : made) {
        EXPECT_EQ(project.name, "Same");
        EXPECT_FALSE(project.inSearch);
        const std::vector<Clip> clips = clipsIn(store, project.id);
        ASSERT_EQ(clips.size(), 1u);
        EXPECT_TRUE(clips[0].volumeID) << "every clip lies on a recorded drive";
        added.push_back(clips[0].id);
    }
    // Behind the work already waiting, in the order of the shoots.
    const std::vector<ClipID> queue = studio.indexer.withState(
        [](Indexer::State& state) { return std::vector<ClipID>(state.queue.begin(), state.queue.end()); });
    EXPECT_EQ(queue, (std::vector<ClipID>{waiting.id, added[0], added[1]}));
    footage.service.queue.drain();
    EXPECT_EQ(recentTimings(store, "add_media", 10).size(), 2u) << "add_media runs once per shoot";

    const std::int64_t generation = indexGeneration(studio);
    EXPECT_TRUE(addProjects(studio, {}).empty());
    // Even a call with no shoots moves the generation on by one.
    EXPECT_EQ(indexGeneration(studio), generation + 1);
}

// A shoot that fails is not made and ends the call with a sentence naming
// it, its file and why; the shoots before it stay made and queued, the ones
// after it are not tried, and the log says which shoot failed and why
// without the user's names.
TEST_F(ArchiveTest, AFailingShootKeepsTheShootsBeforeItAndSaysWhichFileAndWhy) {
    const std::filesystem::path before = footageAt(drive / "before.mov", 0);
    const std::filesystem::path fine = footageAt(drive / "fine.mov", 0);
    const std::filesystem::path after = footageAt(drive / "after.mov", 0);
    ASSERT_EQ(::mkfifo((drive / "fifo.mov").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", drive / "zero.mov");
    // A store that refuses one clip: the shoot's first clip is written
    // before it, and must go with it.
    const std::filesystem::path refused = footageAt(drive / "refused.mov", 0);
    // The trigger stays for the rest of the test but fires only for this file. ABORT undoes just
    // the failing insert, so the clip written for fine.mov before it goes away only if the whole
    // shoot is rolled back. SQLite reports the raise as a constraint failure, code 19.
    store.connection()->run("CREATE TRIGGER refuse BEFORE INSERT ON clip WHEN NEW.path LIKE '%refused.mov' "
                            "BEGIN SELECT RAISE(ABORT, 'clip refused'); END");
    // The user's sentence gives the path, while the log gives only positions counted from one:
    // shoot 2 of 3, file 2.
    struct Case {
        std::filesystem::path bad;
        std::string why; // after the file in the sentence
        std::string logged; // after "add_projects: shoot 2 of 3 not added"
    };
    const Case cases[] = {
        {drive / "fifo.mov", "can't be used: it is neither a regular file nor a folder.",
         ", at its file 2: can't be used: it is neither a regular file nor a folder."},
        {drive / "zero.mov", "can't be used: it is one of the system's own files.",
         ", at its file 2: can't be used: it is one of the system's own files."},
        {"./fine.mov", "can't be used: its path isn't absolute.",
         ", at its file 2: can't be used: its path isn't absolute."},
        {drive / "gone.mov", "doesn't exist.", ", at its file 2: doesn't exist."},
        {refused, "could not be added. Something went wrong. Try again.", ": SQLite error 19: clip refused"},
    };
    for (const Case& c : cases) {
        // Counted anew in each round, because every round leaves one more project called Before.
        const std::size_t projectsBefore = projects(store).size();
        const std::int64_t generation = indexGeneration(studio);
        std::string sentence;
        // If nothing is thrown the sentence stays empty and the comparison below fails.
        try {
            addProjects(studio, {{"Before", {before}}, {"Trip", {fine, c.bad}}, {"After", {after}}});
        } catch (const Error& error) {
            sentence = error.what();
        }
        EXPECT_EQ(sentence, "The shoot \"Trip\" was not added because " + c.bad.string() + " " + c.why);
        EXPECT_TRUE(logged("add_projects: shoot 2 of 3 not added" + c.logged + ", 1 made before it")) << c.bad;
        const std::vector<Project> all = projects(store);
        ASSERT_EQ(all.size(), projectsBefore + 1) << c.bad;
        EXPECT_EQ(all.back().name, "Before");
        const std::vector<Clip> clips = clipsIn(store, all.back().id);
        ASSERT_EQ(clips.size(), 1u);
        EXPECT_TRUE(clips[0].volumeID);
        EXPECT_TRUE(studio.indexer.withState([&](Indexer::State& state) {
            return std::find(state.queue.begin(), state.queue.end(), clips[0].id) != state.queue.end();
        }));
        // fine.mov comes before the bad file in its shoot, so its absence shows the shoot was
        // undone; after.mov is absent because its shoot was never tried.
        EXPECT_TRUE(clipsAt(store, fine.string()).empty());
        EXPECT_TRUE(clipsAt(store, after.string()).empty());
        // A call that fails leaves the generation as it was, even though the first shoot was made.
        EXPECT_EQ(indexGeneration(studio), generation);
    }

    // Past the first hundred shoots, the failing one still keeps every
    // shoot before it, and only those.
    std::vector<std::pair<std::string, std::vector<std::filesystem::path>>> many;
    for (int shoot = 0; shoot < 150; ++shoot)
        many.push_back(
            {"Many " + std::to_string(shoot), {footageAt(drive / ("many" + std::to_string(shoot) + ".mov"), 0)}});
    // Index 130 is the 131st shoot, so the shoots numbered 0 to 129 must remain: 130 projects, the
    // last called "Many 129".
    many[130].second = {drive / "gone.mov"};
    const std::size_t projectsBefore = projects(store).size();
    EXPECT_THROW(addProjects(studio, many), Error);
    const std::vector<Project> all = projects(store);
    ASSERT_EQ(all.size(), projectsBefore + 130);
    EXPECT_EQ(all.back().name, "Many 129");
    EXPECT_EQ(clipsAt(store, many[129].second[0].string()).size(), 1u);
    EXPECT_TRUE(clipsAt(store, many[131].second[0].string()).empty());
}

} // namespace
} // namespace tarnix::testing
