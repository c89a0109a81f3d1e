/*
 * Covers how pictures are cropped to squares for the reranker and how clips get their frames
 * encoded. The encoding test swaps in a media source that records the times it is asked for and an
 * embedder known by its name, then compares the times, the stored model name and the loader's
 * epoch. A clip counts as covered when its stored frames come from a model of the same name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/search/index_loader.h"
#include "core/search/rerank_frames.h"
#include "core/search/search_state.h"
#include "store/clips.h"
#include "store/shots.h"
#include "support/fake_embedder.h"
#include "support/fake_media_source.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

using testing::along;

// Hands out a landscape frame for every time asked, recording the times.
class FrameSource final : public testing::FakeMediaSource {
public:
    // Mutable because frames is a const method, yet has to note what it was asked for.
    mutable std::vector<double> times;

    std::optional<DataEnd> frames(const std::filesystem::path&, const std::vector<double>& asked, std::int64_t, double,
                                  const FrameSink& sink) const override {
        for (const double time : asked) {
            times.push_back(time);
            sink({time, Picture(720, 405, 10, 20, 30)});
        }
        // An empty result reports no early end of the data: every time asked for got its frame.
        return std::nullopt;
    }
    Picture picture(const std::filesystem::path&, double, std::int64_t, std::stop_token) const override {
        return Picture(1, 1, 0, 0, 0);
    }
};

// A picture tower that answers the picture's side, and is named as asked.
class SideEmbedder final : public testing::TwoAxisEmbedder {
public:
    explicit SideEmbedder(std::string name) : TwoAxisEmbedder(std::move(name)) {}

    // The two sides make a vector of two values, so no real model is needed.
    std::vector<float> embedPicture(const Picture& picture) const override {
        return {static_cast<float>(picture.width()), static_cast<float>(picture.height())};
    }
};

// The longer side is cut evenly at both ends, and an odd remainder rounds down: (720 - 405) / 2 =
// 157.5 gives 157, and (6 - 3) / 2 = 1.5 gives 1.
TEST(RerankFramesTest, CentredSquaresOfEveryShape) {
    // A picture whose red value is its column and green value its row.
    const auto ramp = [](std::int64_t width, std::int64_t height) {
        std::vector<std::uint8_t> rgba;
        // Values wrap at 256, but the crop can start no further than column or row 315, so no
        // wrong start lies a full 256 away from 157 and passes for the right one.
        for (std::int64_t y = 0; y < height; ++y)
            for (std::int64_t x = 0; x < width; ++x)
                rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255});
        return Picture(width, height, rgba);
    };
    struct Case {
        std::int64_t width, height, x, y;
    };
    for (const Case& c : std::vector<Case>{{720, 405, 157, 0}, {405, 720, 0, 157}, {9, 9, 0, 0}, {6, 3, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Picture picture = ramp(c.width, c.height);
        const std::optional<Picture> square = centredSquare(picture);
        const std::int64_t side = std::min(c.width, c.height);
        // Stops here if there is no square, since the lines below dereference it.
        ASSERT_TRUE(square);
        EXPECT_EQ(square->width(), side);
        EXPECT_EQ(square->rgba(), picture.cropped(c.x, c.y, side, side)->rgba());
    }
}

TEST(RerankCommandWithoutModelTest, NoRerankerEncodesNothing) {
    testing::quietLogs();
    testing::SearchStudio studio;
    studio.addClip("a.mov", {along(0)});
    EXPECT_EQ(refreshRerankVariant(studio.studio, studio.project), 0);
}

TEST(RerankCommandTest, ClipsLackingTheModelsFramesGetThem) {
    testing::quietLogs();
    // The test keeps its own pointer to the source, so it can read the recorded times after the
    // service has taken the adapters.
    auto source = std::make_shared<FrameSource>();
    StudioAdapters adapters = testing::plainAdapters();
    // Both adapters are set before the service is built from them.
    adapters.media = source;
    adapters.reranker = std::make_shared<SideEmbedder>("rerank-a");
    testing::StudioService service(adapters);
    StudioStore& store = *service.store;
    const ProjectID project = createProject(store, "Shoot", {}, true).id;
    std::vector<ClipID> clips;
    // One clip is long enough for several frames, the other shorter than a second. The duration
    // also goes into the path, which keeps the two paths apart.
    for (const double duration : {7.0, 0.8}) {
        const ClipID clip = tarnix::addClip(store, project, "/f/" + std::to_string(duration) + ".mov", std::nullopt,
                                            MediaKind::video, std::nullopt)
                                ->id;
        updateClipProbe(store, clip, duration, 25, 720, 405, MediaKind::video, false, std::nullopt, std::nullopt);
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
        clips.push_back(clip);
    }
    IndexLoader& loader = indexLoader(service.studio);
    const std::int64_t epoch = loader.epoch;

    EXPECT_EQ(refreshRerankVariant(service.studio, project), 2);
    // The 7 s clip is sampled at 1, 3 and 5 s; the 0.8 s clip gets a single frame at its middle,
    // 0.4 s.
    EXPECT_EQ(source->times, (std::vector<double>{1, 3, 5, 0.4}));
    EXPECT_EQ(rerankModel(store, clips[0]), "rerank-a");
    // Two clips were encoded, but the epoch moves once for the whole run.
    EXPECT_EQ(loader.epoch, epoch + 1);

    // Covered clips are left alone; another model lists them again.
    source->times.clear();
    // This is a new embedder object with the name already stored, so no clip is encoded and the
    // epoch stays.
    EXPECT_EQ(encodeRerankFrames(service.studio, project, SideEmbedder("rerank-a")), 0);
    EXPECT_EQ(loader.epoch, epoch + 1);
    EXPECT_EQ(encodeRerankFrames(service.studio, project, SideEmbedder("rerank-b")), 2);
    EXPECT_EQ(rerankModel(store, clips[1]), "rerank-b");
    // The other model asks for the same 3 + 1 frames again; the list was cleared above.
    EXPECT_EQ(source->times.size(), 4u);
}

} // namespace
} // namespace tarnix
