/*
 * Answers requests for shot thumbnails and clip frames from two bounded caches and loads what is
 * missing through a `ThumbnailSource`. A thumbnail request joins or starts the shot's `Load` and
 * leaves a ticket on it; the source's answer comes on another thread, `toGui` carries it back, and
 * `finishLoad` stores the picture and serves the tickets. Frames take a shorter path, with a set
 * of running keys and neither waiters nor stopping. The caches and the load records are touched on
 * the GUI thread only, so they have no lock.
 */
#include "app/pieces/thumbnail_cache.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/kit/picture_image.h"
#include "app/kit/theme.h"
#include "app/link/studio_link.h"
#include "core/footage/clip_pictures.h"
#include "core/studio/studio.h"

namespace tarnix {

namespace {

constexpr std::int64_t waveformSlices = 48;

// Pictures decoded on the studio's picture threads: the studio stops and
// joins them before it goes, so the studio they read outlives them.
class StudioPictures final : public ThumbnailSource {
public:
    explicit StudioPictures(StudioLink& link) : link_(link) {}

    void picture(const Clip& clip, double time, std::stop_token stop,
                 std::function<void(std::optional<Picture>)> done) override {
        // Clip, time and callback are captured by value because the work runs after this call has
        // returned.
        inBackground(stop, [clip, time, done](Studio& studio, std::stop_token either) {
            done(tarnix::picture(studio, clip, time, either));
        });
    }

    void levels(const Shot& shot, const Clip& clip, std::int64_t slices, std::stop_token stop,
                std::function<void(std::vector<float>)> done) override {
        inBackground(stop, [shot, clip, slices, done](Studio& studio, std::stop_token) {
            done(waveform(studio, shot, clip, slices));
        });
    }

private:
    // The work gets a token that stops for the caller and for the studio.
    template <class Work>
    void inBackground(std::stop_token stop, Work work) {
        // This call only gets the job started. The picture travels through `done`, so the
        // completion here has nothing to do.
        link_.call(
            receiver_,
            [stop, work](Studio& studio) {
                studio.pictures.start([&studio, stop, work](std::stop_token quitting) {
                    // Declared before the two callbacks that refer to it, so that it is destroyed
                    // after them. A callback made on a token already stopped runs at once, so an
                    // early stop is not missed.
                    std::stop_source either;
                    const std::stop_callback byCaller(stop, [&either] { either.request_stop(); });
                    const std::stop_callback byStudio(quitting, [&either] { either.request_stop(); });
                    work(studio, either.get_token());
                });
            },
            [] {});
    }

    StudioLink& link_;
    QObject receiver_;
};

} // namespace

std::unique_ptr<ThumbnailSource> studioPictures(StudioLink& studio) { return std::make_unique<StudioPictures>(studio); }

// A 320 × 180 picture costs 230400, so the thumbnail cache's 268435456 bytes hold 1165 of them,
// fewer than its count limit of 2000. A null image has no pixels and costs 1.
std::int64_t pictureCost(const QImage& image) {
    const std::int64_t cost = 4 * std::int64_t(image.width()) * std::int64_t(image.height());
    return cost > 0 ? cost : 1;
}

// Clip 7 at 1.3 seconds and size 120.9 gives "7@3/120": 2.6 rounds to 3, and the size loses its
// fraction. Sizes that differ only in the fraction therefore share one entry.
std::string frameKey(ClipID clip, double seconds, std::optional<double> size) {
    std::string key = std::to_string(clip.raw);
    key.push_back('@');
    key.append(std::to_string(std::llround(seconds * 2)));
    if (size) {
        key.push_back('/');
        key.append(std::to_string(std::int64_t(*size)));
    }
    return key;
}

// A 1600 × 800 image at size 400 has a scale of 0.25 and becomes 400 × 200.
QImage scaledDown(const QImage& image, double size) {
    double longest = std::max(image.width(), image.height());
    // Keeps a null image from causing a division by zero.
    if (longest < 2) longest = 1;
    const double scale = size / longest;
    if (scale >= 1) return image;
    const int wide = int(scale * image.width());
    const int high = int(scale * image.height());
    // A very thin image would lose a whole side: 4096 × 2 at size 128 comes to a height of 0. It
    // is returned unscaled instead.
    if (wide < 1 || high < 1) return image;
    return image.scaled(wide, high, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage waveformPicture(const std::vector<float>& levels) {
    QImage picture(320, 180, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = picture.rect();
    if (!levels.empty()) {
        // Leaves 8 pixels free at either side. With 48 levels each slot is 304 / 48, about 6.3
        // pixels, and its bar about 3.8, centred in the slot.
        const double step = (bounds.width() - 16) / double(levels.size());
        const double bar = std::max(step * 0.6, 1.0);
        for (std::size_t i = 0; i < levels.size(); ++i) {
            // A level of 0.5 gives a bar 72 pixels high and a level of 1 gives 144; silence still
            // shows as 2 pixels.
            const double high = std::max(bounds.height() * levels[i] * 0.8, 2.0);
            const QRectF rect(bounds.left() + 8 + step * double(i) + (step - bar) / 2, bounds.center().y() - high / 2,
                              bar, high);
            QPainterPath path;
            path.addRoundedRect(rect, bar / 2, bar / 2);
            painter.fillPath(path, Theme::secondary().resolve());
        }
    } else {
        painter.setPen(QPen(Theme::tertiary().resolve(), 1));
        painter.drawLine(QPointF(bounds.left() + 8, bounds.center().y()),
                         QPointF(bounds.right() + 1 - 8, bounds.center().y()));
    }
    return picture;
}

// One run of loading a shot's picture. Its address is its identity: comparing pointers tells a
// stopped load that ends late from the one that replaced it.
struct ThumbnailCache::Load {
    std::stop_source stop;
    std::vector<std::shared_ptr<Waiter::Ticket>> tickets;
};

struct ThumbnailCache::Waiter::Ticket {
    ShotID shot;
    // Counted out already, by leaving or by the load's end.
    bool spent = false;
    Ready ready;
    // Weak because the load holds its tickets; a strong pointer back would keep both alive.
    std::weak_ptr<Load> load;
};

ThumbnailCache::Waiter::Waiter(ThumbnailCache& cache, std::shared_ptr<Ticket> ticket)
    : cache_(&cache), ticket_(std::move(ticket)) {}

ThumbnailCache::Waiter::~Waiter() {
    // Null once the cache has gone, which leaves nothing to count out.
    if (cache_) cache_->release(*ticket_);
}

ThumbnailCache::ThumbnailCache(StudioLink& studio) : ThumbnailCache(studioPictures(studio)) {}

ThumbnailCache::ThumbnailCache(std::unique_ptr<ThumbnailSource> source) : source_(std::move(source)) {}

ThumbnailCache::~ThumbnailCache() {
    // Comes first, so that work already queued for the GUI thread finds the cache gone and does
    // not run. That also covers frame loads, which are not stopped below.
    alive_.reset();
    // The callers still waiting are counted out and their `ready` freed: a
    // `ready` that holds its own waiter would otherwise keep both for good.
    for (auto& [shot, load] : inflight_) {
        load->stop.request_stop();
        for (const std::shared_ptr<Waiter::Ticket>& ticket : load->tickets) {
            // Set before `ready` is freed: freeing it may destroy the waiter it holds, which calls
            // `release` on this same ticket.
            ticket->spent = true;
            ticket->ready = nullptr;
        }
    }
}

std::int64_t ThumbnailCache::waiting(ShotID shot) const {
    const auto found = waiting_.find(shot);
    return found == waiting_.end() ? 0 : found->second;
}

std::unique_ptr<ThumbnailCache::Waiter> ThumbnailCache::thumbnail(const Shot& shot, const Clip& clip, Ready ready) {
    if (const std::optional<QImage> hit = cache.object(shot.id)) {
        if (ready) ready(*hit);
        return nullptr;
    }
    // The reference stays good until the ticket is added, since the load's end arrives as a queued
    // event and cannot erase the entry during this call.
    std::shared_ptr<Load>& load = inflight_[shot.id];
    if (!load) {
        load = std::make_shared<Load>();
        startLoad(shot, clip, load);
    }
    ++waiting_[shot.id];
    auto ticket = std::make_shared<Waiter::Ticket>();
    ticket->shot = shot.id;
    ticket->ready = std::move(ready);
    ticket->load = load;
    load->tickets.push_back(ticket);
    return std::unique_ptr<Waiter>(new Waiter(*this, std::move(ticket)));
}

// Counts one caller out. Of three callers, the first two to leave only lower the count to 1; the
// third removes it and stops the load if it still runs. Repeated calls for a ticket do nothing.
void ThumbnailCache::release(Waiter::Ticket& ticket) {
    if (ticket.spent) return;
    ticket.spent = true;
    ticket.ready = nullptr;
    const auto count = waiting_.find(ticket.shot);
    const std::int64_t remaining = (count == waiting_.end() ? 1 : count->second) - 1;
    if (remaining > 0) {
        count->second = remaining;
        return;
    }
    if (count != waiting_.end()) waiting_.erase(count);
    const auto running = inflight_.find(ticket.shot);
    // The load may have ended, or another may run for the shot by now; only the ticket's own load
    // may be stopped.
    if (running == inflight_.end() || running->second != ticket.load.lock()) return;
    running->second->stop.request_stop();
    // A stopped load yields nothing: a caller arriving before it ends
    // starts a load of its own rather than joining it.
    inflight_.erase(running);
}

void ThumbnailCache::startLoad(const Shot& shot, const Clip& clip, const std::shared_ptr<Load>& load) {
    // Made here, on the GUI thread, so that the source's thread never reads a member of the cache.
    const auto gui = toGui();
    const ShotID id = shot.id;
    const std::stop_token stop = load->stop.get_token();
    if (clip.kind == MediaKind::audio) {
        source_->levels(shot, clip, waveformSlices, stop, [this, gui, id, load](std::vector<float> levels) {
            // The waveform is drawn on the GUI thread, whereas a decoded picture is converted
            // below on the source's thread.
            gui([this, id, load, levels = std::move(levels)] { finishLoad(id, load, waveformPicture(levels)); });
        });
        return;
    }
    source_->picture(clip, shot.keyframe, stop, [this, gui, id, load](std::optional<Picture> picture) {
        QImage image = picture ? imageOf(*picture) : QImage();
        gui([this, id, load, image = std::move(image)] { finishLoad(id, load, image); });
    });
}

// The picture is cached and the load taken off the list before any `ready` runs. A `ready` that
// asks for the shot again thus gets the cached picture or starts a new load, and cannot add to the
// tickets being walked.
void ThumbnailCache::finishLoad(ShotID shot, const std::shared_ptr<Load>& load, const QImage& picture) {
    if (!picture.isNull()) cache.insert(shot, picture, pictureCost(picture));
    if (const auto running = inflight_.find(shot); running != inflight_.end() && running->second == load)
        inflight_.erase(running);
    for (const std::shared_ptr<Waiter::Ticket>& ticket : load->tickets) {
        // Checked at each step because an earlier `ready` may have freed this ticket's waiter.
        if (ticket->spent) continue;
        // Moved out first, as `release` clears the ticket's copy. The caller is counted out before
        // it is called, so it may free its waiter from inside.
        const Ready ready = std::move(ticket->ready);
        release(*ticket);
        if (ready) ready(picture);
    }
}

std::optional<QImage> ThumbnailCache::frame(const Clip& clip, double seconds, std::optional<double> size,
                                            std::function<void()> completion) {
    const std::string key = frameKey(clip.id, seconds, size);
    if (std::optional<QImage> hit = frames.object(key)) return hit;
    // The load already running serves this key; this call's completion is dropped.
    if (framesInflight.contains(key)) return std::nullopt;
    framesInflight.insert(key);
    const auto gui = toGui();
    // Rounded just as in the key, so that all times sharing a key load the same frame: 1.3 seconds
    // becomes 1.5.
    const double time = double(std::llround(seconds * 2)) / 2;
    source_->picture(clip, time, {}, [this, gui, key, size, completion](std::optional<Picture> picture) {
        QImage image = picture ? imageOf(*picture) : QImage();
        // Scaled before it is handed over, which keeps this work off the GUI thread and the
        // full-size image out of the cache.
        if (!image.isNull() && size) image = scaledDown(image, *size);
        gui([this, key, completion, image = std::move(image)] {
            // Removed after a failure too, so that the next request tries again; the completion is
            // not called then.
            framesInflight.erase(key);
            if (image.isNull()) return;
            frames.insert(key, image, pictureCost(image));
            if (completion) completion();
        });
    });
    return std::nullopt;
}

// The returned function may be called from any thread. Whether the cache still exists is checked
// when the work runs, on the GUI thread that also frees the cache, so it cannot go between check
// and work.
std::function<void(std::function<void()>)> ThumbnailCache::toGui() {
    return [alive = std::weak_ptr<bool>(alive_)](std::function<void()> work) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, work = std::move(work)] {
                if (alive.lock()) work();
            },
            Qt::QueuedConnection);
    };
}

} // namespace tarnix
