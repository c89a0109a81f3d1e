/*
 * Runs the picture, proxy and waveform functions against a studio whose encoder, media source and
 * audio analyzer are fakes that record what they were asked. A test creates proxy or clip files by
 * touching them, calls the function, then reads the fakes' records to see which route was taken.
 * Pictures come from a proxy frame where one exists and otherwise from a decode, which must hold a
 * slot of the studio's DecodeGate. Clips made by one bench share one id, so proxy files touched
 * for one of them count for the later ones too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "core/footage/clip_pictures.h"
#include "core/footage/footage_state.h"
#include "support/fake_audio_analyzer.h"
#include "support/fake_frame_encoder.h"
#include "support/fake_media_source.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

using ::testing::ElementsAre;

// Answers each frame read with a picture whose red value is the position,
// for files that exist.
class PositionEncoder final : public testing::FakeFrameEncoder {
public:
    // Mutable because frame() is const. The read is noted before the file is looked for, so a miss
    // is recorded as well.
    mutable std::vector<std::pair<std::int64_t, std::string>> reads;

    std::optional<Picture> frame(std::int64_t index, const std::filesystem::path& file) const override {
        reads.emplace_back(index, file.filename().string());
        if (!std::filesystem::exists(file)) return std::nullopt;
        // The position is cut to eight bits, so it is told apart only up to 255; 256 would come
        // out as 0.
        return Picture(4, 4, static_cast<std::uint8_t>(index), 0, 0);
    }
};

// Decodes a grey picture of the asked size; reports the loudness it is given.
class StillSource final : public testing::FakeMediaSource {
public:
    mutable std::vector<std::int64_t> sizes;
    // Runs before the file is looked for, so it also sees decodes that go on to fail.
    std::function<void()> whileDecoding;

    Picture picture(const std::filesystem::path& file, double, std::int64_t maxSize, std::stop_token) const override {
        if (whileDecoding) whileDecoding();
        if (!std::filesystem::exists(file)) throw std::runtime_error("gone");
        // Reached only when the file exists: an empty list means that no decode succeeded.
        sizes.push_back(maxSize);
        return Picture(8, 8, 128, 128, 128);
    }
};

class LevelAudio final : public testing::QuietAudio {
public:
    std::vector<double> answer;
    mutable std::vector<TimeRange> asked;

    std::vector<double> levels(const std::filesystem::path&, const std::vector<TimeRange>& ranges) const override {
        // Keeps the ranges of the latest call only.
        asked = ranges;
        return answer;
    }
};

// The three fakes must stay declared before the service: members are built in that order, and
// building the service calls adapters(), which reads them. The layout refers into the service and
// so comes after it.
struct PictureBench {
    PictureBench() : service(adapters()) {}

    std::shared_ptr<PositionEncoder> encoder = std::make_shared<PositionEncoder>();
    std::shared_ptr<StillSource> source = std::make_shared<StillSource>();
    std::shared_ptr<LevelAudio> audio = std::make_shared<LevelAudio>();
    testing::StudioService service;
    const ProxyLayout& layout = service.studio.proxy;

    // The studio gets the same shared objects the bench holds, so a test can change a fake's
    // answers after the studio is built.
    StudioAdapters adapters() {
        StudioAdapters chosen = testing::plainAdapters();
        chosen.encoder = encoder;
        chosen.media = source;
        chosen.audio = audio;
        return chosen;
    }

    Clip clipOf(MediaKind kind, double duration, bool hasAudio) const {
        Clip clip;
        clip.id = ClipID{7};
        clip.kind = kind;
        clip.duration = duration;
        clip.hasAudio = hasAudio;
        // Only names the file; nothing stands there until a test touches it.
        clip.path = (service.dir / "clip.mov").string();
        return clip;
    }

    // One byte is enough, since the fakes check only that a file exists. The parent folders are
    // made here because nothing else in the bench makes them.
    void touch(const std::filesystem::path& file) const {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }
};

TEST(ClipPictures, TheNearestProxyFrameIsReadByItsPlaceInItsSpan) {
    PictureBench bench;
    const Clip clip = bench.clipOf(MediaKind::video, 100, false);
    bench.touch(bench.layout.sequenceFile(clip.id, 0));
    bench.touch(bench.layout.sequenceFile(clip.id, 1));

    // The expected values fit spans of thirty seconds at two frames a second: 45 s lies 15 s into
    // span 1, so frame 30; 12.3 s gives 24.6, so frame 24. A time before the start is held at
    // frame 0.
    const struct {
        double time;
        std::int64_t position;
        const char* file;
    } cases[] = {{45.0, 30, "1.seq"}, {12.3, 24, "0.seq"}, {-3, 0, "0.seq"}};
    for (const auto& row : cases) {
        // Cleared for each row, so the check below also proves that a single frame was read.
        bench.encoder->reads.clear();
        const std::optional<Picture> found = picture(bench.service.studio, clip, row.time);
        ASSERT_TRUE(found) << row.time;
        EXPECT_THAT(bench.encoder->reads, ElementsAre(std::pair<std::int64_t, std::string>{row.position, row.file}))
            << row.time;
        EXPECT_EQ(found->rgba()[0], row.position) << row.time;
    }
    // With a proxy frame at hand the media itself is not decoded.
    EXPECT_TRUE(bench.source->sizes.empty());
}

// The fake source throws for a missing file, and picture() must turn that into no picture rather
// than let it through.
TEST(ClipPictures, WithoutAProxyFrameThePictureIsDecodedSmall) {
    PictureBench bench;
    const Clip clip = bench.clipOf(MediaKind::video, 100, false);
    EXPECT_FALSE(picture(bench.service.studio, clip, 80)); // no proxy and no file
    bench.touch(clip.path);
    ASSERT_TRUE(picture(bench.service.studio, clip, 80));
    // One entry only: the failed first try left none.
    EXPECT_THAT(bench.source->sizes, ElementsAre(640));
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(picture(bench.service.studio, clip, 80, stopped.get_token()));
}

TEST(ClipPictures, ADecodeHoldsOneOfTheStudiosSlots) {
    PictureBench bench;
    DecodeGate& gate = bench.service.studio.footage.decodes;
    const Clip clip = bench.clipOf(MediaKind::video, 100, false);
    std::vector<std::int64_t> held;
    // Called from inside the decode, so the count includes the slot that decode holds.
    bench.source->whileDecoding = [&] { held.push_back(gate.live()); };

    // The slot comes back whether the decode fails or succeeds.
    EXPECT_FALSE(picture(bench.service.studio, clip, 80));
    bench.touch(clip.path);
    EXPECT_TRUE(picture(bench.service.studio, clip, 80));
    EXPECT_THAT(held, ElementsAre(1, 1));
    EXPECT_EQ(gate.live(), 0);

    // With every slot taken a picture waits; stopped while waiting, it
    // decodes nothing and holds no slot.
    gate.acquire();
    // The test takes both slots itself and has to give both back at the end.
    gate.acquire();
    std::stop_source stop;
    auto waiting =
        std::async(std::launch::async, [&] { return picture(bench.service.studio, clip, 80, stop.get_token()); });
    // A picture that skipped the gate is already done.
    while (gate.waiting() < 1 && waiting.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {}
    stop.request_stop();
    EXPECT_FALSE(waiting.get());
    // Still the two decodes from above, so the stopped picture never reached the source.
    EXPECT_EQ(held.size(), 2u);
    gate.release();
    gate.release();
    EXPECT_EQ(gate.live(), 0);
}

TEST(ClipPictures, ProxiesAreTheEndSpansAndTheSoundCopy) {
    PictureBench bench;
    const Clip longClip = bench.clipOf(MediaKind::video, 100, false);
    bench.touch(bench.layout.sequenceFile(longClip.id, 0));
    EXPECT_FALSE(hasProxy(bench.service.studio, longClip));
    // A clip of 100 s ends in span 3, so its first and last span files now both exist.
    bench.touch(bench.layout.sequenceFile(longClip.id, 3)); // spans 1 and 2 are not looked at
    EXPECT_TRUE(hasProxy(bench.service.studio, longClip));

    // The span files from above already count for this clip; only its sound copy is lacking.
    const Clip withSound = bench.clipOf(MediaKind::video, 100, true);
    EXPECT_FALSE(hasProxy(bench.service.studio, withSound));
    bench.touch(bench.layout.audioCAF(withSound.id));
    EXPECT_TRUE(hasProxy(bench.service.studio, withSound));

    const Clip shortClip = bench.clipOf(MediaKind::video, 0.3, false); // span 0 twice
    EXPECT_TRUE(hasProxy(bench.service.studio, shortClip));
    // An audio clip without sound has no proxy to find, while the one with sound is satisfied by
    // the copy touched above.
    EXPECT_FALSE(hasProxy(bench.service.studio, bench.clipOf(MediaKind::audio, 10, false)));
    EXPECT_TRUE(hasProxy(bench.service.studio, bench.clipOf(MediaKind::audio, 10, true)));
}

TEST(ClipPictures, WaveformLevelsRunFromMinusSixtyDecibelsToZero) {
    PictureBench bench;
    const Clip clip = bench.clipOf(MediaKind::audio, 8, true);
    const Shot shot{ShotID{1}, clip.id, {2, 4}, 2};
    EXPECT_TRUE(waveform(bench.service.studio, shot, clip, 4).empty()); // no audio copy yet
    bench.touch(bench.layout.audioProxy(clip.id));

    // Levels map as (dB + 60) / 60, held between 0 and 1: -30 gives 0.5, -75 is raised to 0 and 3
    // is lowered to 1.
    bench.audio->answer = {-30, -60, -75, 3};
    EXPECT_THAT(waveform(bench.service.studio, shot, clip, 4), ElementsAre(0.5f, 0.0f, 0.0f, 1.0f));
    // The shot's two seconds in four parts make steps of half a second.
    EXPECT_THAT(bench.audio->asked,
                ElementsAre(TimeRange{2, 2.5}, TimeRange{2.5, 3}, TimeRange{3, 3.5}, TimeRange{3.5, 4}));

    // A shot whose range is empty, here 5 to 5, falls back to the clip's eight seconds, halved at
    // 4.
    bench.audio->answer = {-30, -30};
    waveform(bench.service.studio, Shot{ShotID{1}, clip.id, {5, 5}, 5}, clip, 2);
    EXPECT_THAT(bench.audio->asked, ElementsAre(TimeRange{0, 4}, TimeRange{4, 8})); // the whole clip
    EXPECT_TRUE(waveform(bench.service.studio, shot, clip, 0).empty());
}

} // namespace
} // namespace tarnix
