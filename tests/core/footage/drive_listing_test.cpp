/*
 * Checks what drives() reports for the drives that hold footage: their order, whether each is
 * connected, and its counts of clips, bytes and clips not ready to do without it. Each test
 * records volumes and clips straight in the store, so no footage file has to exist, then calls
 * drives() and compares the rows. Connection is decided from the recorded identity together with
 * the fixture's volume table, which a test must fill before the call.
 */
#include <gtest/gtest.h>

#include "core/footage/drive_listing.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/volumes.h"
#include "support/footage_fixture.h"

namespace tarnix::testing {
namespace {

// Members initialize in declaration order: the store reference comes out of the service, and the
// project is created through that reference, so neither may move above what it uses.
struct DriveListingTest : ::testing::Test {
    void SetUp() override { quietLogs(); }

    FootageService footage;
    StudioStore& store = footage.store();
    ProjectID project = createProject(store, "Shoot", {}, false).id;
    TempDir elsewhere;

    VolumeID volume(const std::string& uuid, const std::string& name, const std::string& mount) {
        return noteVolume(store, VolumeIdentity{uuid, name, mount, std::nullopt, true}, Date{1000}).id;
    }

    // The path is built from the name, so clips in one test need different names. The returned
    // clip was read before its volume was set; callers use it for its id.
    Clip clipOn(VolumeID on, const std::string& name, MediaKind kind = MediaKind::video, std::int64_t bytes = 10) {
        Clip made = *addClip(store, project, "/footage/" + name, std::nullopt, kind, bytes);
        setClipVolumes(store, {{made.id, on}});
        return made;
    }

    // Without shots the clip is still marked indexed, which gives the state of a file that was
    // read but yielded nothing.
    void indexed(const Clip& clip, bool withShots) {
        if (withShots)
            replaceShots(store, clip.id, {NewShot{{0, 1}, 0, std::vector<float>(StudioStore::vectorValues, 0.5f)}});
        setIndexState(store, clip.id, IndexState::indexed, std::nullopt);
    }
};

TEST_F(DriveListingTest, ListsDrivesWithFootageByNameAndTellsWhichAreMounted) {
    const std::string here = elsewhere.path().string();
    const VolumeID moved = volume("uuid-moved", "beta", "/media/old/beta");
    // A volume known by its path instead of a uuid: the directory exists, so it counts as
    // connected without an entry in the volume table. The same kind of identity with a missing
    // directory is not connected.
    const VolumeID byPath = volume("mount:" + here, "Alpha", here);
    const VolumeID gonePath = volume("mount:/media/nobody/gone", "delta", "/media/nobody/gone");
    const VolumeID away = volume("uuid-away", "Charlie", "/media/x/Charlie");
    volume("uuid-empty", "Empty", "/media/x/Empty");
    // The uuid decides, not the recorded mount point: this drive was noted at /media/old/beta and
    // is found at /media/new/beta.
    footage.volumes->table.push_back(volumeAt("/media/new/beta", "uuid-moved"));
    footage.volumes->table.push_back(volumeAt("/media/x/Empty", "uuid-empty"));
    clipOn(moved, "b1.mov", MediaKind::video, 5);
    clipOn(moved, "b2.mov", MediaKind::video, 7);
    clipOn(byPath, "a.mov");
    clipOn(gonePath, "d.mov");
    clipOn(away, "c.mov");

    const std::vector<Drive> listed = drives(footage.studio(), false);
    ASSERT_EQ(listed.size(), 4u); // the mounted drive without clips is not listed
    struct Expected {
        VolumeID id;
        bool connected;
        std::int64_t clips;
    };
    // Names sort without regard to case: Alpha, beta, Charlie, delta. A plain byte order would put
    // Charlie before beta.
    const Expected expected[] = {{byPath, true, 1}, {moved, true, 2}, {away, false, 1}, {gonePath, false, 1}};
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].id, expected[i].id) << i;
        EXPECT_EQ(listed[i].connected, expected[i].connected) << listed[i].name;
        EXPECT_EQ(listed[i].clips, expected[i].clips) << listed[i].name;
        // None of these clips was ever indexed, so each one still needs its drive.
        EXPECT_EQ(listed[i].unready, listed[i].clips) << listed[i].name;
    }
    EXPECT_EQ(listed[1].bytes, 12);
    EXPECT_EQ(listed[1].projects, std::vector<ProjectID>{project});
}

TEST_F(DriveListingTest, CountsTheClipsThatStillNeedTheirDrive) {
    // One drive a clip, so that each count tells one rule.
    struct Case {
        const char* name;
        MediaKind kind;
        IndexState state;
        bool shots;
        bool proxyFolder;
        bool audioProxy;
        bool unready;
    };
    // A failed clip and an indexed one without shots do not count as needing the drive, while
    // pending and indexing ones do. An indexed clip with shots counts until its proxy is there.
    // The shots flag is read for indexed cases alone, so failed.mov gets no shots despite its
    // true.
    const Case cases[] = {
        {"failed.mov", MediaKind::video, IndexState::failed, true, false, false, false},
        {"pending.mov", MediaKind::video, IndexState::pending, false, false, false, true},
        {"indexing.mov", MediaKind::video, IndexState::indexing, false, false, false, true},
        {"noshots.mov", MediaKind::video, IndexState::indexed, false, false, false, false},
        {"noproxy.mov", MediaKind::video, IndexState::indexed, true, false, false, true},
        // Without a frame encoder no picture copy can exist.
        {"folderonly.mov", MediaKind::video, IndexState::indexed, true, true, false, true},
        {"sound.wav", MediaKind::audio, IndexState::indexed, true, false, true, false},
        {"silent.wav", MediaKind::audio, IndexState::indexed, true, false, false, true},
    };
    for (const Case& c : cases) {
        // The case name serves as uuid and drive name too, which lets the results be looked up by
        // case below.
        const Clip made = clipOn(volume(c.name, c.name, std::string("/media/x/") + c.name), c.name, c.kind);
        if (c.state == IndexState::indexed)
            indexed(made, c.shots);
        else
            setIndexState(store, made.id, c.state, std::nullopt);
        if (c.proxyFolder) std::filesystem::create_directories(footage.studio().proxy.proxyFolder(made.id));
        if (c.audioProxy) {
            setHasAudio(store, made.id, true);
            writeFile(footage.studio().proxy.audioProxy(made.id));
        }
    }

    std::map<std::string, std::int64_t> unready;
    for (const Drive& drive : drives(footage.studio(), true)) unready[drive.name] = drive.unready;
    for (const Case& c : cases) EXPECT_EQ(unready[c.name], c.unready ? 1 : 0) << c.name;
    // One check a clip, eight here, whatever state the clip is in.
    EXPECT_EQ(footage.studio().work.proxyChecks, static_cast<std::int64_t>(std::size(cases)));
}

} // namespace
} // namespace tarnix::testing
