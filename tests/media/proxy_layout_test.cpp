#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "media/proxy_layout.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using testing::TempDir;

ProxyLayout layout(const std::filesystem::path& root = "/studio") { return ProxyLayout(root, "jseq", 30, 0.5); }

void touch(const std::filesystem::path& file, std::size_t bytes = 0) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << std::string(bytes, 'x');
}

TEST(ProxyLayout, Paths) {
    const ProxyLayout proxies = layout();
    EXPECT_EQ(proxies.sequenceFile(ClipID(42), 3), "/studio/Proxy/42/3.jseq");
    EXPECT_EQ(proxies.audioProxy(ClipID(42)), "/studio/Proxy/42/audio.m4a");
    EXPECT_EQ(proxies.audioCAF(ClipID(42)), "/studio/Audio/42.caf");
    EXPECT_EQ(proxies.sequenceFile(ClipID(-3), 0), "/studio/Proxy/-3/0.jseq");
}

TEST(ProxyLayout, PartialNamesAreFreshUUIDsBesideTheFile) {
    const auto first = ProxyLayout::partialURL("/studio/Proxy/42/3.jseq", "jseq");
    const auto second = ProxyLayout::partialURL("/studio/Proxy/42/3.jseq", "jseq");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), "/studio/Proxy/42");
    const std::string name = first.filename().string();
    ASSERT_EQ(name.size(), 2 + 36 + std::string(".partial.jseq").size());
    EXPECT_EQ(name.substr(0, 2), "3.");
    EXPECT_EQ(name.substr(38), ".partial.jseq");
    for (char c : name.substr(2, 36)) EXPECT_TRUE(c == '-' || std::isdigit(c) || (c >= 'A' && c <= 'F')) << name;
    EXPECT_EQ(name[2 + 14], '4');
}

TEST(ProxyLayout, Indices) {
    const ProxyLayout proxies = layout();
    struct Case {
        double time;
        std::int64_t frame, span, index;
    };
    const Case cases[] = {
        {0, 0, 0, 0},      {-4, 0, 0, 0},      {0.5, 1, 0, 1},     {29.75, 59, 0, 59},
        {30.25, 60, 1, 0}, {95.3, 190, 3, 10}, {29.99, 59, 0, 59},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proxies.frameIndex(std::max(c.time, 0.0)), c.frame) << c.time;
        EXPECT_EQ(proxies.locate(c.time), (ProxyLayout::Location{c.span, c.index})) << c.time;
    }
    EXPECT_EQ(proxies.spanIndex(95.3), 3);
    EXPECT_EQ(proxies.spanIndex(-1), 0);
    EXPECT_EQ(proxies.firstFrame(0), 0);
    EXPECT_EQ(proxies.firstFrame(1), 60);
    EXPECT_EQ(proxies.firstFrame(2), 120);
    EXPECT_EQ(proxies.locate(std::nan("")), std::nullopt);
    EXPECT_EQ(proxies.spanIndex(1e300), std::nullopt);
}

TEST(ProxyLayout, FramesInSpan) {
    const ProxyLayout proxies = layout();
    EXPECT_EQ(proxies.framesInSpan(0, 61), 60);
    EXPECT_EQ(proxies.framesInSpan(1, 61), 60);
    EXPECT_EQ(proxies.framesInSpan(2, 61), 2);
    EXPECT_EQ(proxies.framesInSpan(3, 61), 0);
    EXPECT_EQ(proxies.framesInSpan(0, 0.25), 0);
}

TEST(ProxyLayout, ProxiedClipsReadSignedDecimalNames) {
    TempDir dir;
    const ProxyLayout proxies = layout(dir.path());
    EXPECT_TRUE(proxies.proxiedClips().empty());
    for (const char* name : {"12", "+7", "-3", "0012"}) std::filesystem::create_directories(dir / "Proxy" / name);
    touch(dir / "Proxy" / "notes.txt");
    touch(dir / "Proxy" / ".DS_Store");
    touch(dir / "Proxy" / "99999999999999999999");
    EXPECT_EQ(proxies.proxiedClips(), (std::unordered_set<ClipID>{ClipID(12), ClipID(7), ClipID(-3)}));
}

TEST(ProxyLayout, AudioSizesAndRemoval) {
    TempDir dir;
    const ProxyLayout proxies = layout(dir.path());
    const ClipID clip(5);
    EXPECT_EQ(proxies.existingAudio(clip), std::nullopt);
    EXPECT_EQ(proxies.proxySize(clip), 0);
    proxies.removeProxies(clip);

    touch(proxies.audioCAF(clip), 7);
    EXPECT_EQ(proxies.existingAudio(clip), proxies.audioCAF(clip));
    touch(proxies.audioProxy(clip), 10);
    touch(proxies.sequenceFile(clip, 0), 100);
    touch(proxies.proxyFolder(clip) / "nested" / "deep", 1000);
    EXPECT_EQ(proxies.existingAudio(clip), proxies.audioProxy(clip));
    EXPECT_EQ(proxies.proxySize(clip), 110);

    proxies.removeProxies(clip);
    EXPECT_FALSE(std::filesystem::exists(proxies.proxyFolder(clip)));
    EXPECT_TRUE(std::filesystem::exists(proxies.audioCAF(clip)));
}

} // namespace
} // namespace tarnix
