/*
 * Runs the proxy commands on a small project whose proxy files are written by hand, and checks
 * which clips a build picks, how many bytes are measured and what a removal leaves. The steps
 * build on each other: the size and the second build depend on the files and clips set up before.
 */
#include <gtest/gtest.h>

#include "core/footage/clip_pictures.h"
#include "core/indexing/proxy_commands.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "support/footage_fixture.h"

namespace tarnix::testing {
namespace {

struct ProxyCommandsTest : ::testing::Test {
    void SetUp() override { quietLogs(); }

    // Has to stay the first member, since the ones below are initialised from it in order.
    FootageService footage;
    Studio& studio = footage.studio();
    StudioStore& store = footage.store();
    ProjectID project = createProject(store, "Shoot", {}, false).id;

    Clip clipOf(const std::string& name, MediaKind kind, bool hasAudio) {
        const Clip made = *addClip(store, project, "/footage/" + name, std::nullopt, kind, 1);
        setHasAudio(store, made.id, hasAudio);
        // Read again because the clip returned by addClip predates the audio flag.
        return *clip(store, made.id);
    }
};

TEST_F(ProxyCommandsTest, BuildsWhatIsMissingAndMeasuresAndRemovesTheFolders) {
    EXPECT_EQ(buildProxies(studio, project), ProxiesBuilt{});

    const Clip video = clipOf("a.mov", MediaKind::video, false);
    const Clip silent = clipOf("b.wav", MediaKind::audio, false);
    const Clip sound = clipOf("c.wav", MediaKind::audio, true);
    // The measured 16 bytes are these 10 and the 6 of "frames"; the decoded audio is not counted.
    writeFile(studio.proxy.audioProxy(sound.id), "0123456789");
    writeFile(studio.proxy.audioCAF(sound.id), "decoded");
    writeFile(studio.proxy.proxyFolder(video.id) / "0.jpgs", "frames");

    // Without a frame encoder no picture copy can be written: the writer
    // answers nothing for the video and the silent clip every time.
    std::vector<ClipID> handed;
    const ProxiesBuilt built = buildProxies(studio, project, [&](const Clip& clip) { handed.push_back(clip.id); });
    EXPECT_EQ(built, (ProxiesBuilt{2, 0}));
    // Sorted so that the check does not depend on the order of the build.
    std::sort(handed.begin(), handed.end(), [](ClipID a, ClipID b) { return a.raw < b.raw; });
    EXPECT_EQ(handed, (std::vector<ClipID>{video.id, silent.id}));
    EXPECT_EQ(proxySize(studio, project), 16);

    removeProxies(studio, project);
    EXPECT_EQ(proxySize(studio, project), 0);
    EXPECT_FALSE(std::filesystem::exists(studio.proxy.proxyFolder(video.id)));
    // The analysis audio stays, and still serves the sound clip.
    EXPECT_TRUE(hasProxy(studio, sound));
    EXPECT_EQ(buildProxies(studio, project).clips, 2);
}

} // namespace
} // namespace tarnix::testing
