// Staging a clip: the one place a clip and its shot reach the player or
// the backdrop, and the painting of proxy frames for a clip offline.

#include <unistd.h>

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <stop_token>

#include "app/kit/picture_image.h"
#include "app/link/studio_link.h"
#include "app/viewer/media_backdrop.h"
#include "app/viewer/mpv_player.h"
#include "app/viewer/player_view.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/read_threads.h"
#include "app/viewer/video_geometry.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_controls.h"
#include "core/footage/clip_access.h"
#include "core/footage/clip_pictures.h"
#include "core/studio/studio.h"
#include "domain/base/reading_now.h"
#include "media/media_source.h"

namespace tarnix {

namespace {

// What the studio thread finds of a clip before it is staged.
struct ClipFiles {
    std::optional<ClipAccess::Scoped> opened;
    std::optional<std::filesystem::path> audioProxy;
    ProxyLayout layout;
};

ClipFiles findFiles(Studio& studio, const Clip& clip) {
    ClipFiles files{std::nullopt, std::nullopt, studio.proxy};
    try {
        // Noted as read while the viewer holds it: its player and the
        // read of its track do so on threads of their own.
        files.opened = studio.access->read(clip, Reader::stills);
        files.opened->leaveThread();
    } catch (const std::exception& error) {
        // Counted as not opened; the access tells the log once per clip.
        studio.access->report(clip, error.what());
    }
    files.audioProxy = studio.proxy.existingAudio(clip.id);
    return files;
}

// A photo's own picture, else its proxy frame at 0.
std::optional<Picture> photoPicture(Studio& studio, const Clip& clip) {
    try {
        const ClipAccess::Scoped opened = studio.access->open(clip);
        Picture picture = studio.adapters.media->picture(opened.url, 0, 2048, std::stop_token());
        opened.stop();
        return picture;
    } catch (const std::exception& error) {
        studio.access->report(clip, error.what());
    }
    return proxyPicture(studio, clip, 0);
}

} // namespace

bool ViewerController::canUseFile(const std::filesystem::path& file) const {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) || ::access(file.c_str(), R_OK) != 0) return false;
    return std::none_of(state.ejecting().begin(), state.ejecting().end(),
                        [&](const std::filesystem::path& volume) { return isOnVolume(file, volume); });
}

void ViewerController::stageClip(const Clip& clip, const Shot& shot, std::function<bool()> stillWanted, double start,
                                 std::function<void(StageOutcome)> done) {
    releaseFile();
    state.stage(clip, shot);
    clearBackdrop();
    const bool photo = clip.kind == MediaKind::photo;
    views.loopToggle->setVisible(!photo);
    views.volumeControl->setVisible(!photo);
    views.rangeBar->setVisible(!photo);
    if (photo) return stagePhoto(clip, std::move(stillWanted), std::move(done));

    studio.call(
        *this, [clip](Studio& studio) { return findFiles(studio, clip); },
        [this, clip, shot, stillWanted, start, done](ClipFiles files) {
            if (!stillWanted()) {
                if (files.opened) files.opened->stop();
                return done(StageOutcome::superseded);
            }
            proxyLayout_ = files.layout;
            scoped = std::move(files.opened);
            const bool usable = scoped && canUseFile(scoped->url);
            state.foundFile(usable ? std::optional<std::filesystem::path>(scoped->url) : std::nullopt, clip);
            // A proxy frame asked for while the clip was offline may have
            // been painted since staging began: the clip's own file covers it.
            if (usable) views.backdrop->hideBackdrop();
            const std::optional<std::filesystem::path> source = usable ? state.staged().source : files.audioProxy;
            if (!source) {
                player->pause();
                player->removeItem();
                paintOfflineFrame(start);
                return done(StageOutcome::shown);
            }
            loadSource(*source, clip, shot, usable, start, stillWanted, done);
        });
}

void ViewerController::stagePhoto(const Clip& clip, std::function<bool()> stillWanted,
                                  std::function<void(StageOutcome)> done) {
    player->pause();
    player->removeItem();
    state.stagePhoto();
    studio.call(
        *this, [clip](Studio& studio) { return photoPicture(studio, clip); },
        [this, name = displayName(clip), stillWanted, done](std::optional<Picture> picture) {
            if (!stillWanted()) return done(StageOutcome::superseded);
            if (picture)
                views.backdrop->showPhoto(imageOf(*picture));
            else
                views.backdrop->showOffline(name);
            done(StageOutcome::shown);
        });
}

void ViewerController::loadSource(const std::filesystem::path& source, const Clip& clip, const Shot& shot, bool usable,
                                  double start, std::function<bool()> stillWanted,
                                  std::function<void(StageOutcome)> done) {
    // The track is read beside the item's load; staging goes on when both
    // are done.
    struct Join {
        std::optional<VideoGeometry> geometry;
        bool installed = false;
    };
    auto join = std::make_shared<Join>();
    QPointer<ViewerController> self(this);
    const auto resume = [self, join, clip, shot, usable, start, stillWanted, done] {
        if (!self || !join->geometry || !join->installed) return;
        if (!stillWanted()) return done(StageOutcome::superseded);
        self->applyGeometry(*join->geometry, clip, usable);
        if (clip.kind == MediaKind::audio) return self->showWaveform(clip, shot, stillWanted, done);
        if (!usable) {
            self->state.paintedFrame(std::nullopt);
            self->paintOfflineFrame(start);
        }
        done(StageOutcome::playing);
    };
    ReadThreads::run([file = source, path = clip.path, join, resume] {
        VideoGeometry geometry;
        {
            const ReadingMark reading({std::string(toText(Reader::stills)), path});
            geometry = videoGeometry(file);
        }
        // qApp outlives the viewer; the viewer is asked for there.
        QMetaObject::invokeMethod(
            qApp,
            [join, resume, geometry] {
                join->geometry = geometry;
                resume();
            },
            Qt::QueuedConnection);
    });
    // The rate the clip was indexed at places the first seek until the
    // track's own is read.
    if (clip.fps > 0) player->frameDuration = 1.0 / clip.fps;
    player->replaceItem(source, start, [join, resume] {
        join->installed = true;
        resume();
    });
}

void ViewerController::applyGeometry(const VideoGeometry& geometry, const Clip& clip, bool usable) {
    videoTransform = geometry.videoTransform;
    // An audio copy has no frames of its own: the clip's rate keeps steps
    // and marks on the clip's frames.
    state.setFrameDuration(!usable && clip.fps > 0 ? 1.0 / clip.fps : geometry.frameDuration);
    player->frameDuration = state.frameDuration();
    views.playerView->setVideoTransform(videoTransform);
}

void ViewerController::showWaveform(const Clip& clip, const Shot& shot, std::function<bool()> stillWanted,
                                    std::function<void(StageOutcome)> done) {
    studio.call(
        *this, [shot, clip](Studio& studio) { return waveform(studio, shot, clip, 96); },
        [this, name = displayName(clip), stillWanted, done](std::vector<float> levels) {
            if (!stillWanted()) return done(StageOutcome::superseded);
            views.backdrop->showAudio(levels, name);
            done(StageOutcome::playing);
        });
}

void ViewerController::paintOfflineFrame(double seconds) {
    if (!state.staged().offline || !proxyLayout_) return;
    const std::optional<std::int64_t> index = proxyLayout_->frameIndex(std::max(seconds, 0.0));
    if (!index || (state.staged().paintedPoint && *state.staged().paintedPoint == *index)) return;
    state.paintedFrame(*index);
    const Clip clip = *state.staged().offline;
    studio.call(
        *this, [clip, seconds](Studio& studio) { return proxyPicture(studio, clip, std::max(seconds, 0.0)); },
        [this, clip, index = *index](std::optional<Picture> picture) {
            // A later frame, or another clip, has been asked for since.
            if (!state.staged().offline || state.staged().offline->id != clip.id ||
                state.staged().paintedPoint != index)
                return;
            if (picture)
                views.backdrop->showPhoto(imageOf(*picture));
            else
                views.backdrop->showOffline(displayName(clip));
        });
}

} // namespace tarnix
