#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct mpv_event;
struct mpv_event_property;
struct mpv_handle;

namespace tarnix {

class PictureRenderer;

// The viewer's one player: an mpv core, driven
// from the GUI thread only. Every command is sent without waiting, and what
// the core reports (time, pause, end of item, new pictures) comes back as
// events on the GUI thread, so that the thread that draws the pictures never
// waits on the core. Its pictures are drawn by the drawing chosen when it
// starts, OpenGL or software, which the view shows. Seeks are exact; a seek's completion runs once the core
// has shown the frame it landed on. At the end of an item the player pauses
// on its last frame.
class MpvPlayer final : public QObject {
public:
    explicit MpvPlayer(QObject* parent = nullptr);
    ~MpvPlayer() override;

    // The audio outputs tried in order by players made from now on: the
    // desktop's sound server, else nowhere, so that a computer without
    // sound still plays pictures at their own pace.
    static inline std::string audioOutputs = "pipewire,pulse,alsa,null";

    // The file playing, none without an item.
    const std::optional<std::filesystem::path>& item() const { return item_; }
    // Replaces the item with the file, paused, positioned exactly at the
    // start; ready runs once its first picture (or, for sound alone, its
    // first sample) is there, or when the file cannot be played. A later
    // replacement or removal drops a ready that has not run.
    void replaceItem(const std::filesystem::path& file, double start, std::function<void()> ready);
    void removeItem();

    // Seconds into the item as last reported, never past the start of its
    // last frame (the core reports a little more at the end); 0 without an
    // item.
    double currentTime() const;
    // 0 while paused or without an item, else the speed.
    double rate() const;
    // The core plays forward at any speed; it refuses to play backwards,
    // and its backward play stands still between keyframes.
    static bool canPlay(double rate) { return rate > 0; }
    // 0 pauses; a positive rate plays at that speed.
    void setRate(double rate);
    void play() { setRate(1); }
    void pause() { setRate(0); }
    // An exact seek; done runs once the frame is shown, or at once when
    // there is no item.
    void seek(double seconds, std::function<void()> done = {});
    // Seeks sent whose frame has not been shown yet.
    int seeksInFlight() const { return static_cast<int>(seeks_.size()); }

    // 0 to 1.
    float volume() const { return volume_; }
    void setVolume(float volume);
    bool muted() const { return muted_; }
    void setMuted(bool muted);

    // The item's length; 0 until known.
    double duration() const { return duration_; }
    // The length of one frame, set by the viewer once it knows the clip's
    // frames: seeks land on the frame that covers their time, and the
    // reported time stays inside the item.
    double frameDuration = 1.0 / 30;
    // The start of the frame that covers the time.
    double frameStart(double seconds) const;

    // The item played to its end: the player has paused on its last frame.
    std::function<void()> onEnd;
    // A new picture is ready to draw.
    std::function<void()> onFrame;

    // The size pictures are drawn at (letterboxed, black around); the
    // item's own picture size when empty.
    QSize renderSize;
    // How pictures are drawn; the view's widget is the drawing's.
    PictureRenderer& drawing() const { return *drawing_; }
    // The item's present picture as last drawn, read into memory; null
    // without one.
    QImage picture() const;
    // Draws the present picture again, at the render size of now.
    void redraw();
    // The present frame drawn anew at the item's own picture size,
    // unturned; null without a picture. The frame on screen follows it.
    QImage grabFrame();
    // Whether there is a video picture to draw.
    bool hasVideo() const { return hasVideo_; }

private:
    struct PendingSeek {
        std::uint64_t id = 0;
        bool accepted = false;
        std::function<void()> done;
    };

    void command(std::initializer_list<const char*> words, std::uint64_t reply = 0);
    void setFlag(const char* name, bool on);
    void setNumber(const char* name, double value);
    // Runs on the GUI thread after the core has woken it.
    void drainEvents();
    // What drainEvents makes of each kind of event.
    void commandReplied(const mpv_event& event);
    void fileEnded(const mpv_event& event);
    void playbackRestarted();
    void propertyChanged(const mpv_event_property& property);
    // Runs the ready of the item loading, once.
    void finishLoading();
    void frameWoken();
    void settleSeeks();

    mpv_handle* handle_ = nullptr;
    std::unique_ptr<PictureRenderer> drawing_;
    std::optional<std::filesystem::path> item_;
    // Bumped by each replacement, so a late report of an old item is known.
    std::uint64_t itemGeneration_ = 0;
    std::uint64_t loadingGeneration_ = 0;
    std::function<void()> ready_;
    bool loaded_ = false;
    double timePos_ = 0;
    double speed_ = 1;
    bool paused_ = true;
    bool eof_ = false;
    double duration_ = 0;
    float volume_ = 1;
    bool muted_ = false;
    bool hasVideo_ = false;
    // The item's own picture size, before any turning; empty without one.
    QSize videoSize_;
    std::uint64_t nextReply_ = 1;
    std::deque<PendingSeek> seeks_;
    // Set by the core's threads, cleared by the GUI thread: at most one
    // wake-up of each kind waits in the GUI queue.
    std::atomic<bool> eventsPosted_{false};
    std::atomic<bool> framePosted_{false};
};

} // namespace tarnix
