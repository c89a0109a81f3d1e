#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/footage/add_media.h"
#include "core/footage/file_settling.h"
#include "core/footage/reachability.h"
#include "core/indexing/indexer.h"
#include "core/indexing/indexing_report.h"
#include "core/indexing/progress.h"
#include "core/indexing/reindexing.h"
#include "core/service/resume_indexing.h"
#include "store/annotations.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "support/deadline.h"
#include "support/footage_fixture.h"
#include "support/index_events.h"
#include "support/length_first_movies.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::LengthFirstMovies;

// The file's modification time, as a copy, a restore or `touch` sets it.
void setModified(const fs::path& file, double seconds) {
    timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

double modifiedAt(const fs::path& file) { return fileStampOf(file).value().modifiedAt.value(); }

// A studio holding a card of takes written a day ago, indexed, with a
// note, a reject and a select in a stack on each take the user worked on.
struct FileSettlingTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }
    // Each test settles before it ends: no look is left to read.
    void TearDown() override { fingerprintReadWatch() = nullptr; }

    std::shared_ptr<LengthFirstMovies> media = std::make_shared<LengthFirstMovies>();
    testing::StudioService service{testing::indexingAdapters(media)};
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    const fs::path card = service.dir / "card";
    const ProjectID shoot = createProject(store, "Shoot", {}, true).id;
    const double dayAgo = Date::now().secondsSince1970 - 86400;
    IndexEventStream stream = events(studio.indexer);
    std::optional<StackID> selects;

    // A take of that many seconds, its pictures a run of one letter.
    static void writeMovie(const fs::path& file, int seconds, char picture = 'x') {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << "IDX" << seconds << "\n"
                                              << std::string(static_cast<std::size_t>(1000 * seconds), picture);
    }

    // Each name's clip, indexed from the card.
    std::map<std::string, ClipID> indexCard(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            writeMovie(card / name, 2);
            setModified(card / name, dayAgo);
        }
        std::map<std::string, ClipID> clips;
        for (const Clip& added : addMedia(studio, {card}, shoot)) clips[added.filename] = added.id;
        testing::gatherUntilIdle(stream, 60s);
        // Idle is told before the sync pass that follows has let the clips
        // go: a test that claims one for another process waits for that.
        settle();
        return clips;
    }

    void makeWork(ClipID clip) {
        if (!selects) selects = insertStack(store, shoot, "Selects", std::nullopt).id;
        const Shot shot = shots(store, clip).at(0);
        insertAnnotation(store, shot.id, shot.range, "the gull lands");
        setShotsRejected(store, {shot.id}, true);
        insertRange(store, *selects, shot.id, shot.range, std::nullopt, std::nullopt, std::nullopt);
    }

    // The note, the reject and the select, still on the shot they were
    // made on.
    bool keepsWork(ClipID clip) {
        const std::vector<Shot> now = shots(store, clip);
        if (now.empty() || !now[0].rejected || annotations(store, now[0].id).size() != 1) return false;
        const std::vector<Range> selected = selects ? ranges(store, *selects) : std::vector<Range>{};
        return std::any_of(selected.begin(), selected.end(),
                           [&](const Range& range) { return range.shotID == now[0].id; });
    }

    std::optional<std::string> saidChanged(ClipID id) {
        for (const IndexingClip& row : indexing(studio, std::nullopt).clips)
            if (row.clip == id) return row.changed;
        ADD_FAILURE() << "no row for clip " << id.raw;
        return std::nullopt;
    }

    // What the looks hand back to the main thread has run, a look again at
    // clips held meanwhile included, whatever they queued is indexed, and no
    // clip is held (a stage may let go of its clip a moment after the
    // indexer says it is idle, and a look or a reindex leaves a held clip
    // alone). Told by the indexer's state, seen all at once: an idle event
    // of an earlier pass may still wait in the stream.
    void settle() {
        const testing::Deadline deadline(60s);
        while (!deadline.token().stop_requested()) {
            ASSERT_TRUE(testing::drainUntil(service.queue, [&] { return studio.background.idle(); }));
            service.queue.drain();
            if (isIdle(studio.indexer) && studio.background.idle() && !anyHeld()) return;
            std::this_thread::sleep_for(10ms);
        }
        FAIL() << "the studio never settled";
    }

    // Fingerprint reads from now on, counted by the thread they run on (the
    // test's own is the studio's main thread); `meanwhile` runs on the
    // reading thread before each read.
    std::atomic<int> readsOnMain = 0;
    std::atomic<int> readsElsewhere = 0;
    void countFingerprintReads(std::function<void(const fs::path&)> meanwhile = {}) {
        fingerprintReadWatch() = [this, main = std::this_thread::get_id(), meanwhile](const fs::path& file) {
            ++(std::this_thread::get_id() == main ? readsOnMain : readsElsewhere);
            if (meanwhile) meanwhile(file);
        };
    }

    bool anyHeld() {
        std::vector<ClipID> ids;
        for (const Clip& added : clipsIn(store, shoot)) ids.push_back(added.id);
        return !heldClips(store, ids, Date::now()).empty();
    }
};

using testing::LookRoad;

struct FileLookRoadTest : FileSettlingTest, ::testing::WithParamInterface<LookRoad> {
    void lookAgain() {
        testing::lookAgainBy(studio, GetParam(), card, shoot);
        settle();
    }
};

// A moved time never costs the user's work, nor a clip read before
// fingerprints were kept; another content keeps the work and says so until
// the user's reindex, work made while the look reads included; a take
// replaced before anyone worked on it is read again at once. Whatever the
// road, no fingerprint is read on the main thread.
TEST_P(FileLookRoadTest, OnlyAChangedContentWithoutTheUsersWorkIsReadAgainOfItself) {
    enum class Change { time, touch, sameSizeOtherPictures, longerTake };
    enum class Work { none, before, whileLooking };
    struct Case {
        const char* file;
        Change change;
        double moved;
        Work work;
        bool keptWithoutFingerprint;
        bool saidChanged;
        bool readAgain;
    };
    const Case cases[] = {
        {"moved 37 min.mov", Change::time, 37 * 60, Work::before, false, false, false},
        {"moved 83 min.mov", Change::time, 83 * 60, Work::before, false, false, false},
        {"moved an hour.mov", Change::time, 3600, Work::before, false, false, false},
        {"moved back 83 min.mov", Change::time, -83 * 60, Work::before, false, false, false},
        {"touched.mov", Change::touch, 0, Work::before, false, false, false},
        {"read before fingerprints.mov", Change::time, 83 * 60, Work::before, true, false, false},
        {"other pictures.mov", Change::sameSizeOtherPictures, 0, Work::before, false, true, false},
        {"other pictures, worked on while looked at.mov", Change::sameSizeOtherPictures, 0, Work::whileLooking, false,
         true, false},
        {"other pictures, untouched.mov", Change::sameSizeOtherPictures, 0, Work::none, false, false, true},
        {"longer take.mov", Change::longerTake, 0, Work::before, false, true, false},
        {"longer take, untouched.mov", Change::longerTake, 0, Work::none, false, false, true},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.file);
    std::map<std::string, ClipID> clips = indexCard(names);
    ASSERT_EQ(clips.size(), std::size(cases));
    const int once = media->reads(cases[0].file);
    ASSERT_GT(once, 0);
    for (const Case& c : cases) {
        const ClipID id = clips.at(c.file);
        if (c.work == Work::before) makeWork(id);
        if (c.keptWithoutFingerprint) store.connection()->run("UPDATE clip SET fingerprint = NULL WHERE id = ?", {id});
        const fs::path file = card / c.file;
        switch (c.change) {
        case Change::time:
            setModified(file, dayAgo + c.moved);
            break;
        case Change::touch:
            setModified(file, Date::now().secondsSince1970);
            break;
        case Change::sameSizeOtherPictures:
            writeMovie(file, 2, 'y');
            setModified(file, dayAgo + 60);
            break;
        case Change::longerTake:
            writeMovie(file, 3);
            setModified(file, dayAgo + 60);
            break;
        }
    }

    // The user works on a clip while its file is read for the look, the
    // clip's row taken before the read saying nothing of the user's.
    std::atomic<bool> worked = false;
    countFingerprintReads([&](const fs::path& file) {
        for (const Case& c : cases)
            if (c.work == Work::whileLooking && file.filename() == c.file && !worked.exchange(true))
                makeWork(clips.at(c.file));
    });
    lookAgain();
    // What a look queues may start after the studio last looked settled:
    // each file read again is waited for once more.
    for (const Case& c : cases)
        if (c.readAgain) {
            const testing::Deadline deadline(60s);
            while (media->reads(c.file) < 2 * once && !deadline.token().stop_requested())
                std::this_thread::sleep_for(10ms);
            settle();
        }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ClipID id = clips.at(c.file);
        const KeptFile kept = keptFile(store, id).value();
        // A relink may queue a clip it reset once more while it is read:
        // a second read, never a first.
        EXPECT_TRUE(c.readAgain ? media->reads(c.file) >= 2 * once : media->reads(c.file) == once)
            << media->reads(c.file) << " reads";
        if (c.work != Work::none) {
            EXPECT_TRUE(keepsWork(id));
        }
        EXPECT_EQ(kept.changed, c.saidChanged);
        EXPECT_EQ(saidChanged(id),
                  c.saidChanged ? std::optional(std::string(c.file) + " changed since it was indexed") : std::nullopt);
        if (!c.saidChanged) {
            EXPECT_EQ(kept.stamp, fileStampOf(card / c.file)) << "the stamp seen is taken";
        }
        EXPECT_EQ(clip(store, id)->duration, c.readAgain && c.change == Change::longerTake ? 3 : 2);
    }
    EXPECT_TRUE(worked);

    // Looked at again, as the next launch does, nothing changes but the
    // fingerprint a clip read before them gains.
    forgetReachability(studio);
    resumeIndexing(studio);
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(c.readAgain ? media->reads(c.file) >= 2 * once : media->reads(c.file) == once)
            << media->reads(c.file) << " reads";
        EXPECT_EQ(saidChanged(clips.at(c.file)).has_value(), c.saidChanged);
        EXPECT_TRUE(keptFile(store, clips.at(c.file))->fingerprint.has_value())
            << "a clip read before fingerprints gains one";
    }
    EXPECT_GT(readsElsewhere, 0);
    EXPECT_EQ(readsOnMain, 0) << "fingerprints read on the main thread";

    // The user's own reindex takes up the changed files, and they are no
    // longer said changed.
    EXPECT_GT(reindex(studio, shoot).queued, 0);
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ClipID id = clips.at(c.file);
        EXPECT_EQ(saidChanged(id), std::nullopt);
        EXPECT_FALSE(keptFile(store, id)->changed);
        EXPECT_EQ(clip(store, id)->duration, c.change == Change::longerTake ? 3 : 2);
    }
}

// Another process takes the clip while its file is read for the look: the
// content changed, the clip is left to its holder, then read again once
// free, never said changed.
TEST_P(FileLookRoadTest, AClipTakenWhileItsFileIsReadIsReadAgainOnceFree) {
    const ClipID id = indexCard({"A001.mov"}).at("A001.mov");
    const int once = media->reads("A001.mov");
    writeMovie(card / "A001.mov", 2, 'y');
    setModified(card / "A001.mov", dayAgo + 60);
    const IndexerID other{"another process", static_cast<std::int32_t>(::getpid())};
    std::atomic<bool> taken = false;
    countFingerprintReads([&](const fs::path&) {
        if (!taken.exchange(true)) {
            EXPECT_TRUE(claimClip(store, id, other, Date::now()));
        }
    });

    testing::lookAgainBy(studio, GetParam(), card, shoot);
    ASSERT_TRUE(testing::drainUntil(service.queue, [] {
        return testing::logged("the files of 1 clips changed while they were worked on; they are indexed again once "
                               "free");
    }));
    EXPECT_EQ(media->reads("A001.mov"), once) << "read under its holder";
    releaseClaims(store, other);
    const testing::Deadline deadline(60s);
    while (media->reads("A001.mov") < 2 * once && !deadline.token().stop_requested()) {
        service.queue.drain();
        std::this_thread::sleep_for(10ms);
    }
    settle();
    EXPECT_GE(media->reads("A001.mov"), 2 * once);
    EXPECT_EQ(saidChanged(id), std::nullopt);
    EXPECT_EQ(readsOnMain, 0) << "fingerprints read on the main thread";
}

INSTANTIATE_TEST_SUITE_P(EachRoad, FileLookRoadTest,
                         ::testing::Values(LookRoad::relaunch, LookRoad::relink, LookRoad::driveBack,
                                           LookRoad::addedAgain),
                         [](const ::testing::TestParamInfo<LookRoad>& road) {
                             switch (road.param) {
                             case LookRoad::relaunch:
                                 return "relaunch";
                             case LookRoad::relink:
                                 return "relink";
                             case LookRoad::driveBack:
                                 return "driveBack";
                             case LookRoad::addedAgain:
                                 return "addedAgain";
                             }
                             return "";
                         });

// The card copied to another drive without its times, the first drive
// gone: the clips are found there by name and size, and a time that moved
// costs nothing; a take of the same size with other pictures keeps the
// work on it and is said changed.
TEST_F(FileSettlingTest, ACopyWithoutItsTimesOnAnotherDriveKeepsTheWorkOnItsClips) {
    const std::map<std::string, ClipID> clips = indexCard({"A001.mov", "A002.mov"});
    for (const auto& [name, id] : clips) makeWork(id);
    const int once = media->reads("A001.mov");
    const fs::path other = service.dir / "B" / "card";
    fs::create_directories(other);
    fs::copy_file(card / "A001.mov", other / "A001.mov");
    writeMovie(other / "A002.mov", 2, 'y');
    fs::rename(card, service.dir / "card away");
    ASSERT_GT(modifiedAt(other / "A001.mov"), dayAgo + 3600);

    countFingerprintReads();
    EXPECT_TRUE(addMedia(studio, {other}, shoot).empty()) << "both are found on the other drive";
    settle();
    EXPECT_GT(readsElsewhere, 0);
    EXPECT_EQ(readsOnMain, 0) << "fingerprints read on the main thread";
    for (const auto& [name, id] : clips) {
        SCOPED_TRACE(name);
        EXPECT_EQ(clip(store, id)->path, (other / name).string());
        EXPECT_EQ(media->reads(name), once) << "nothing is read again";
        EXPECT_TRUE(keepsWork(id));
    }
    EXPECT_EQ(keptFile(store, clips.at("A001.mov"))->stamp, fileStampOf(other / "A001.mov"));
    EXPECT_EQ(saidChanged(clips.at("A001.mov")), std::nullopt);
    EXPECT_EQ(saidChanged(clips.at("A002.mov")), "A002.mov changed since it was indexed");
}

// A file put back as it was indexed is no longer said changed; once the
// user's work is gone from a changed clip, nothing holds it back.
TEST_F(FileSettlingTest, AChangedClipIsTakenUpAgainOnceNothingHoldsItBack) {
    const std::map<std::string, ClipID> clips = indexCard({"A001.mov", "A002.mov"});
    for (const auto& [name, id] : clips) makeWork(id);
    for (const auto& [name, id] : clips) {
        writeMovie(card / name, 2, 'y');
        setModified(card / name, dayAgo + 60);
    }
    const int once = media->reads("A001.mov");
    relink(studio, card);
    settle();
    for (const auto& [name, id] : clips) ASSERT_TRUE(saidChanged(id).has_value()) << name;

    writeMovie(card / "A001.mov", 2);
    setModified(card / "A001.mov", dayAgo + 120);
    deleteStack(store, *selects);
    for (const Shot& shot : shots(store, clips.at("A002.mov"))) {
        setShotsRejected(store, {shot.id}, false);
        for (const Annotation& note : annotations(store, shot.id)) deleteAnnotation(store, note.id);
    }
    relink(studio, card);
    settle();
    EXPECT_EQ(saidChanged(clips.at("A001.mov")), std::nullopt);
    EXPECT_EQ(media->reads("A001.mov"), once) << "put back as it was read";
    EXPECT_EQ(saidChanged(clips.at("A002.mov")), std::nullopt);
    EXPECT_GE(media->reads("A002.mov"), 2 * once) << "nothing of the user's left on it; a relink may read it twice";
}

// Three blocks and the size: a change anywhere in a long file's first,
// middle or last 64 KiB tells, a file too short for three blocks is read
// whole, and what is not a regular file has none.
TEST(FileFingerprint, TellsAChangeInAnyBlockReadAndNothingOfWhatIsNoFile) {
    testing::TempDir dir;
    const fs::path file = dir / "take.mov";
    const std::size_t size = 1024 * 1024;
    const auto writeWith = [&](std::size_t at, char byte) {
        std::string bytes(size, 'x');
        if (at < size) bytes[at] = byte;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    };
    writeWith(size, 'x');
    const std::optional<std::string> plain = fileFingerprintOf(file);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->size(), 16u);
    struct Case {
        const char* name;
        std::size_t at;
        bool tells;
    };
    const Case cases[] = {
        {"the first byte", 0, true},
        {"the middle block", size / 2, true},
        {"the last byte", size - 1, true},
        {"between the blocks", size / 4, false},
    };
    for (const Case& c : cases) {
        writeWith(c.at, 'y');
        EXPECT_EQ(fileFingerprintOf(file) != plain, c.tells) << c.name;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(size + 1, 'x');
    EXPECT_NE(fileFingerprintOf(file), plain) << "another size";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "short";
    const std::optional<std::string> shortOne = fileFingerprintOf(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "shorT";
    EXPECT_NE(fileFingerprintOf(file), shortOne);
    EXPECT_EQ(fileFingerprintOf(dir.path()), std::nullopt);
    EXPECT_EQ(fileFingerprintOf(dir / "gone.mov"), std::nullopt);
    ASSERT_EQ(::mkfifo((dir / "pipe.mov").c_str(), 0600), 0);
    EXPECT_EQ(fileFingerprintOf(dir / "pipe.mov"), std::nullopt) << "a pipe in a clip's place does not block";
}

} // namespace
} // namespace tarnix
