#pragma once

#include <QImage>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/studio_on_thread.h"
#include "app/viewer/mpv_player.h"
#include "app/viewer/viewer_controller.h"
#include "platform/jpeg_sequence_encoder.h"
#include "recording_viewer_host.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/transcripts.h"
#include "support/test_adapters.h"

namespace tarnix::testing {

inline void run(const std::string& command) {
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

// The clip every viewer test plays: 4 s of 160 × 90 at 25 frames a second,
// one keyframe, frame N of luma 20 + 2N, with a tone. Made once a run.
inline const std::filesystem::path& lumaClip() {
    static const TempDir folder;
    static const std::filesystem::path file = [] {
        const std::filesystem::path made = folder / "luma.mp4";
        run("ffmpeg -nostdin -y -f lavfi -i \"color=c=black:s=160x90:r=25:d=4,format=yuv420p,"
            "geq=lum='20+2*N':cb=128:cr=128\" -f lavfi -i sine=f=440:d=4 -c:v libx264 -qp 0 -g 1000 "
            "-x264-params scenecut=0 -c:a aac -shortest '" +
            made.string() + "'");
        return made;
    }();
    return file;
}

// The frame a picture of the luma clip shows, read off its centre pixel:
// the renderer turns luma Y into grey (Y - 16) × 255 / 219.
inline int frameShown(const QImage& picture) {
    if (picture.isNull()) return -1;
    const double grey = qRed(picture.pixel(picture.width() / 2, picture.height() / 2));
    return static_cast<int>(std::lround((grey * 219.0 / 255.0 + 16 - 20) / 2));
}

// A 20-s grey clip of 64 × 36 at 25 frames a second, no sound: for times
// the luma clip is too short for. Made once a run.
inline const std::filesystem::path& longClip() {
    static const TempDir folder;
    static const std::filesystem::path file = [] {
        const std::filesystem::path made = folder / "long.mp4";
        run("ffmpeg -nostdin -y -f lavfi -i \"color=c=gray:s=64x36:r=25:d=20,format=yuv420p\" -c:v libx264 "
            "-g 50 -an '" +
            made.string() + "'");
        return made;
    }();
    return file;
}

inline StudioAdapters encodingAdapters() {
    StudioAdapters adapters = plainAdapters();
    adapters.encoder = std::make_shared<JpegSequenceEncoder>();
    return adapters;
}

// A real studio whose one clip, on the volume "Card", has three shots:
// 0–1, 1–3 and 3–4 s.
struct LumaStudio {
    StudioOnThread service;
    std::filesystem::path card = service.dir / "Card";
    std::filesystem::path file = card / "A001_C002.mp4";
    Clip clip;
    std::vector<Shot> shots;

    explicit LumaStudio(StudioAdapters adapters = encodingAdapters()) : service(std::move(adapters)) {
        // The machines the tests run on have no sound.
        MpvPlayer::audioOutputs = "null";
        std::filesystem::create_directories(card);
        std::filesystem::copy_file(lumaClip(), file);
        service.thread.run([this] {
            StudioStore& store = *service.store;
            const ProjectID project = createProject(store, "Shoot", {}, true).id;
            const ClipID id = addClip(store, project, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
            updateClipProbe(store, id, 4, 25, 160, 90, MediaKind::video, true, std::string("FX6"), std::nullopt);
            std::vector<float> vector(StudioStore::vectorValues, 0.0f);
            vector[0] = 1;
            shots = replaceShots(store, id, {{{0, 1}, 0.5, vector}, {{1, 3}, 2, vector}, {{3, 4}, 3.5, vector}});
            clip = *tarnix::clip(store, id);
        });
    }

    // The long clip beside the luma clip, with shots 0–10 and 10–20 s.
    struct Long {
        Clip clip;
        std::vector<Shot> shots;
    };
    Long addLongClip() {
        const std::filesystem::path copy = card / "B002_C001.mp4";
        std::filesystem::copy_file(longClip(), copy);
        Long made;
        service.thread.run([&] {
            StudioStore& store = *service.store;
            const ClipID id =
                addClip(store, clip.projectID, copy.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
            updateClipProbe(store, id, 20, 25, 64, 36, MediaKind::video, false, std::string("FX3"), std::nullopt);
            // Pictures unlike each other's and the luma clip's.
            std::vector<float> first(StudioStore::vectorValues, 0.0f);
            std::vector<float> second = first;
            first[1] = 1;
            second[2] = 1;
            made.shots = replaceShots(store, id, {{{0, 10}, 5, first}, {{10, 20}, 15, second}});
            made.clip = *tarnix::clip(store, id);
        });
        return made;
    }

    // Gives the clip its transcript.
    void addTranscript(ClipID id, const std::vector<TranscriptSegment>& segments) {
        service.thread.run([&] { replaceTranscript(*service.store, id, segments, {}); });
    }

    // Waits until every answer the studio owes the viewer has arrived: the
    // studio answers in order.
    bool flush(QObject& receiver) {
        bool answered = false;
        service.link->call(
            receiver, [](Studio&) {}, [&answered] { answered = true; });
        return processEventsUntil([&] { return answered; });
    }

    ShotResult result(std::size_t shot, double hit, std::optional<TimeRange> hitRange = std::nullopt,
                      std::vector<std::string> why = {"wide shot"}) const {
        return ShotResult(shots[shot], clip, 1, hit, hitRange, std::move(why), {}, false, {});
    }

    // Proxy frames every 0.5 s whose red is 20 + 30 × their index, and an
    // audio copy of the clip.
    void makeProxies() const {
        const ProxyLayout& layout = service.proxy();
        std::vector<Picture> pictures;
        for (int index = 0; index < 8; ++index)
            pictures.emplace_back(160, 90, static_cast<std::uint8_t>(20 + 30 * index), 0, 0);
        JpegSequenceEncoder().writeSequence(pictures, layout.sequenceFile(clip.id, 0), 0.95);
        std::filesystem::create_directories(layout.audioProxy(clip.id).parent_path());
        run("ffmpeg -nostdin -y -f lavfi -i sine=f=220:d=4 -c:a aac '" + layout.audioProxy(clip.id).string() + "'");
    }
};

// The frame the viewer's picture shows.
inline int frameOn(const ViewerController& viewer) { return frameShown(viewer.player->picture()); }

// Runs events until the picture shows the frame and no seek is on its way.
inline bool settlesOn(const ViewerController& viewer, int wanted) {
    return processEventsUntil([&] { return frameOn(viewer) == wanted && viewer.player->seeksInFlight() == 0; });
}

// Shows the result of the luma clip and waits until it is in the player,
// its frames known.
inline bool showAndSettle(ViewerController& viewer, const ShotResult& result,
                          std::optional<TimeRange> range = std::nullopt) {
    viewer.showResult(result, range);
    const int wanted = static_cast<int>(std::floor((range ? range->start : result.hitTime) * 25 + 0.01));
    return settlesOn(viewer, wanted) && viewer.state.staged().source.has_value() &&
           processEventsUntil([&] { return viewer.state.frameDuration() == 0.04; });
}

// A viewer in a window over the luma studio.
struct ViewerBench : LumaStudio {
    RecordingViewerHost host;
    QWidget window;
    ViewerController* viewer = new ViewerController(*service.link, host, &window);

    ViewerBench() {
        window.resize(640, 760);
        viewer->setGeometry(0, 0, 640, 760);
        window.show();
    }

    int frame() const { return frameOn(*viewer); }
    bool settlesOn(int wanted) const { return testing::settlesOn(*viewer, wanted); }
    bool show(const ShotResult& result, std::optional<TimeRange> range = std::nullopt) {
        return showAndSettle(*viewer, result, range);
    }
};

} // namespace tarnix::testing
