#include "app/viewer/mpv_player.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/viewer/picture_renderer.h"

namespace tarnix {

namespace {

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

} // namespace

MpvPlayer::MpvPlayer(QObject* parent) : QObject(parent) {
    handle_ = mpv_create();
    if (handle_ == nullptr) throw std::runtime_error("The player could not be started.");
    const std::pair<const char*, const char*> options[] = {
        {"config", "no"},
        {"terminal", "no"},
        {"input-default-bindings", "no"},
        {"osc", "no"},
        {"idle", "yes"},
        {"pause", "yes"},
        // Pictures are drawn by us through the render API.
        {"vo", "libmpv"},
        // The software renderer aborts on turned pictures; the view turns
        // them as it shows them, whichever drawing it is.
        {"video-rotate", "no"},
        // At the end of an item the player pauses on its last frame.
        {"keep-open", "yes"},
        // Every seek lands on its frame, keyframe or not.
        {"hr-seek", "yes"},
        {"audio-fallback-to-null", "yes"},
        // Pictures are handed over at their time rather than early with a
        // wait inside the drawing, which is on the GUI thread.
        {"video-timing-offset", "0"},
    };
    for (const auto& [name, value] : options) mpv_set_option_string(handle_, name, value);
    mpv_set_option_string(handle_, "ao", audioOutputs.c_str());
    if (mpv_initialize(handle_) < 0) {
        mpv_terminate_destroy(handle_);
        throw std::runtime_error("The player could not be started.");
    }
    // The drawing is there before the first item loads: an item loaded
    // without one plays no video.
    drawing_ = PictureRenderer::make(handle_);

    mpv_observe_property(handle_, 0, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle_, 0, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(handle_, 0, "speed", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle_, 0, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(handle_, 0, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle_, 0, "dwidth", MPV_FORMAT_INT64);
    mpv_observe_property(handle_, 0, "dheight", MPV_FORMAT_INT64);

    // Both callbacks come on the core's threads and may not call the core:
    // each only posts one wake-up to the GUI thread.
    mpv_set_wakeup_callback(
        handle_,
        [](void* context) {
            auto* player = static_cast<MpvPlayer*>(context);
            if (player->eventsPosted_.exchange(true)) return;
            QMetaObject::invokeMethod(
                player, [player] { player->drainEvents(); }, Qt::QueuedConnection);
        },
        this);
    if (drawing_->context() != nullptr)
        mpv_render_context_set_update_callback(
            drawing_->context(),
            [](void* context) {
                auto* player = static_cast<MpvPlayer*>(context);
                if (player->framePosted_.exchange(true)) return;
                QMetaObject::invokeMethod(
                    player, [player] { player->frameWoken(); }, Qt::QueuedConnection);
            },
            this);
}

MpvPlayer::~MpvPlayer() {
    // Once these return no callback runs or is running.
    mpv_set_wakeup_callback(handle_, nullptr, nullptr);
    if (drawing_->context() != nullptr) mpv_render_context_set_update_callback(drawing_->context(), nullptr, nullptr);
    drawing_.reset();
    mpv_terminate_destroy(handle_);
}

void MpvPlayer::command(std::initializer_list<const char*> words, std::uint64_t reply) {
    std::vector<const char*> arguments(words);
    arguments.push_back(nullptr);
    mpv_command_async(handle_, reply, arguments.data());
}

void MpvPlayer::setFlag(const char* name, bool on) { command({"set", name, on ? "yes" : "no"}); }

void MpvPlayer::setNumber(const char* name, double value) { command({"set", name, number(value).c_str()}); }

void MpvPlayer::replaceItem(const std::filesystem::path& file, double start, std::function<void()> ready) {
    item_ = file;
    ready_ = std::move(ready);
    loaded_ = false;
    eof_ = false;
    timePos_ = std::max(start, 0.0);
    duration_ = 0;
    hasVideo_ = false;
    videoSize_ = {};
    paused_ = true;
    loadingGeneration_ = ++itemGeneration_;
    setFlag("pause", true);
    // The start is sought exactly, as every seek is.
    const std::string options = "start=" + number(frameStart(start));
    command({"loadfile", file.c_str(), "replace", options.c_str()}, loadingGeneration_ << 32);
}

void MpvPlayer::removeItem() {
    item_.reset();
    ready_ = {};
    loaded_ = false;
    ++itemGeneration_;
    loadingGeneration_ = 0;
    hasVideo_ = false;
    videoSize_ = {};
    drawing_->drawPicture({});
    timePos_ = 0;
    duration_ = 0;
    paused_ = true;
    command({"stop"});
    if (onFrame) onFrame();
    // Seeks waiting for a frame will never see one.
    std::deque<PendingSeek> dropped;
    dropped.swap(seeks_);
    for (PendingSeek& seek : dropped)
        if (seek.done) seek.done();
}

double MpvPlayer::frameStart(double seconds) const {
    const double time = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    // The core shows the first frame at or after an exact seek's target;
    // the frame on screen at a time is the one that starts at or before it.
    if (frameDuration <= 0) return time;
    return frameDuration * std::floor(time / frameDuration + 0.01);
}

double MpvPlayer::currentTime() const {
    if (!item_ || !std::isfinite(timePos_)) return 0;
    double time = std::max(timePos_, 0.0);
    if (duration_ > 0 && frameDuration > 0) {
        const double frames = std::ceil(duration_ / frameDuration - 0.01);
        time = std::min(time, frameDuration * std::max(frames - 1, 0.0));
    }
    return time;
}

double MpvPlayer::rate() const { return !item_ || paused_ ? 0 : speed_; }

void MpvPlayer::setRate(double rate) {
    if (rate <= 0 || !std::isfinite(rate)) {
        paused_ = true;
        setFlag("pause", true);
        return;
    }
    speed_ = rate;
    paused_ = !item_.has_value();
    setNumber("speed", rate);
    setFlag("pause", false);
}

void MpvPlayer::seek(double seconds, std::function<void()> done) {
    if (!item_) {
        if (done) done();
        return;
    }
    const std::uint64_t id = nextReply_++;
    seeks_.push_back({id, false, std::move(done)});
    eof_ = false;
    const std::string target = number(frameStart(seconds));
    command({"seek", target.c_str(), "absolute+exact"}, id);
}

void MpvPlayer::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    setNumber("volume", volume_ * 100.0);
}

void MpvPlayer::setMuted(bool muted) {
    muted_ = muted;
    setFlag("mute", muted);
}

void MpvPlayer::settleSeeks() {
    // A frame shown answers every seek the core had taken by then: queued
    // seeks end on the last one.
    std::vector<std::function<void()>> done;
    while (!seeks_.empty() && seeks_.front().accepted) {
        if (seeks_.front().done) done.push_back(std::move(seeks_.front().done));
        seeks_.pop_front();
    }
    for (auto& call : done) call();
}

void MpvPlayer::drainEvents() {
    eventsPosted_ = false;
    for (;;) {
        mpv_event* event = mpv_wait_event(handle_, 0);
        switch (event->event_id) {
        case MPV_EVENT_NONE:
            return;
        case MPV_EVENT_COMMAND_REPLY:
            commandReplied(*event);
            break;
        case MPV_EVENT_START_FILE:
            loaded_ = false;
            break;
        case MPV_EVENT_FILE_LOADED:
            loaded_ = true;
            break;
        case MPV_EVENT_END_FILE:
            fileEnded(*event);
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            playbackRestarted();
            break;
        case MPV_EVENT_PROPERTY_CHANGE:
            propertyChanged(*static_cast<const mpv_event_property*>(event->data));
            break;
        default:
            break;
        }
    }
}

void MpvPlayer::finishLoading() {
    loadingGeneration_ = 0;
    std::exchange(ready_, {})();
}

void MpvPlayer::commandReplied(const mpv_event& event) {
    const std::uint64_t reply = event.reply_userdata;
    if (reply >> 32 != 0) {
        // A load the core refused: its ready still runs, with no item.
        if (event.error < 0 && (reply >> 32) == loadingGeneration_ && ready_) finishLoading();
        return;
    }
    const auto seek =
        std::find_if(seeks_.begin(), seeks_.end(), [reply](const PendingSeek& pending) { return pending.id == reply; });
    if (seek == seeks_.end()) return;
    if (event.error >= 0) {
        seek->accepted = true;
        return;
    }
    auto done = std::move(seek->done);
    seeks_.erase(seek);
    if (done) done();
}

void MpvPlayer::fileEnded(const mpv_event& event) {
    const auto* end = static_cast<const mpv_event_end_file*>(event.data);
    // A file that cannot be played still ends its load.
    if (end->reason == MPV_END_FILE_REASON_ERROR && loadingGeneration_ != 0 && ready_) finishLoading();
}

void MpvPlayer::playbackRestarted() {
    if (!loaded_ || loadingGeneration_ == 0 || !ready_) return settleSeeks();
    // The load's first picture answers its seeks before its ready runs.
    loadingGeneration_ = 0;
    settleSeeks();
    std::exchange(ready_, {})();
}

void MpvPlayer::propertyChanged(const mpv_event_property& property) {
    const std::string_view name = property.name;
    const bool has = property.format != MPV_FORMAT_NONE && property.data != nullptr;
    const auto number = [&] { return *static_cast<const double*>(property.data); };
    const auto flag = [&] { return *static_cast<const int*>(property.data) != 0; };
    if (name == "time-pos") {
        if (has) timePos_ = number();
    } else if (name == "pause") {
        paused_ = has ? flag() : true;
    } else if (name == "speed") {
        if (has) speed_ = number();
    } else if (name == "duration") {
        duration_ = has ? number() : 0;
    } else if (name == "dwidth" || name == "dheight") {
        const int value = has ? static_cast<int>(*static_cast<const std::int64_t*>(property.data)) : 0;
        if (name == "dwidth")
            videoSize_.setWidth(value);
        else
            videoSize_.setHeight(value);
        hasVideo_ = videoSize_.width() > 0 && videoSize_.height() > 0;
    } else if (name == "eof-reached") {
        const bool reached = has && flag();
        const bool ended = reached && !eof_;
        eof_ = reached;
        if (ended && item_ && onEnd) onEnd();
    }
}

void MpvPlayer::frameWoken() {
    framePosted_ = false;
    if (drawing_->context() == nullptr) return;
    // The picture's size may be waiting among the events.
    drainEvents();
    // A new frame is always drawn, watched or not: the core waits for it.
    if ((mpv_render_context_update(drawing_->context()) & MPV_RENDER_UPDATE_FRAME) == 0) return;
    redraw();
}

void MpvPlayer::redraw() {
    drawing_->drawPicture(item_ ? (renderSize.isEmpty() ? videoSize_ : renderSize) : QSize());
    if (onFrame) onFrame();
}

QImage MpvPlayer::picture() const { return drawing_->picture(); }

QImage MpvPlayer::grabFrame() {
    if (!hasVideo_ || !item_) return {};
    QImage frame = drawing_->drawImage(videoSize_);
    // Drawing may have taken a frame the core had waiting: the picture on
    // screen is drawn from the same one.
    if (!frame.isNull()) redraw();
    return frame;
}

} // namespace tarnix
