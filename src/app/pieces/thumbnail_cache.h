#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/picture.h"
#include "domain/footage/shot.h"

namespace tarnix {

class StudioLink;

// Where the thumbnail cache's pictures come from. Each call returns at
// once; the work runs on another thread, watches the stop token and calls
// `done` once from there, unless the studio went first.
class ThumbnailSource {
public:
    virtual ~ThumbnailSource() = default;
    // The clip's picture at the time, or none.
    virtual void picture(const Clip& clip, double time, std::stop_token stop,
                         std::function<void(std::optional<Picture>)> done) = 0;
    // The loudness of the shot's stretch in `slices` levels from 0 to 1,
    // empty when it cannot be read.
    virtual void levels(const Shot& shot, const Clip& clip, std::int64_t slices, std::stop_token stop,
                        std::function<void(std::vector<float>)> done) = 0;
};

// The studio's pictures: decoded on the studio's own background threads,
// which it stops and joins before it goes.
std::unique_ptr<ThumbnailSource> studioPictures(StudioLink& studio);

// Pictures kept under both a count and a byte limit, the least recently
// used leaving first.
template <class Key>
class PictureLru {
public:
    PictureLru(std::size_t countLimit, std::int64_t costLimit) : countLimit_(countLimit), costLimit_(costLimit) {}

    std::optional<QImage> object(const Key& key) {
        const auto found = index_.find(key);
        if (found == index_.end()) return std::nullopt;
        order_.splice(order_.begin(), order_, found->second);
        return found->second->image;
    }
    bool contains(const Key& key) const { return index_.contains(key); }
    void insert(const Key& key, QImage image, std::int64_t cost) {
        if (const auto found = index_.find(key); found != index_.end()) {
            totalCost_ -= found->second->cost;
            order_.erase(found->second);
            index_.erase(found);
        }
        order_.push_front({key, std::move(image), cost});
        index_[key] = order_.begin();
        totalCost_ += cost;
        while (!order_.empty() && (order_.size() > countLimit_ || totalCost_ > costLimit_)) {
            totalCost_ -= order_.back().cost;
            index_.erase(order_.back().key);
            order_.pop_back();
        }
    }
    std::size_t count() const { return order_.size(); }
    std::int64_t totalCost() const { return totalCost_; }
    std::size_t countLimit() const { return countLimit_; }
    std::int64_t costLimit() const { return costLimit_; }

private:
    struct Entry {
        Key key;
        QImage image;
        std::int64_t cost;
    };
    std::size_t countLimit_;
    std::int64_t costLimit_;
    std::int64_t totalCost_ = 0;
    std::list<Entry> order_;
    std::unordered_map<Key, typename std::list<Entry>::iterator> index_;
};

// What a picture costs in the caches: 4 bytes a pixel, at least 1.
std::int64_t pictureCost(const QImage& image);
// The frame cache's key of a clip's frame: "<clip>@<2 × seconds, rounded>"
// and "/<size>" when a size is given; frames lie on a half-second grid.
std::string frameKey(ClipID clip, double seconds, std::optional<double> size);
// Scaled down so that its longer side is `size`; never enlarged.
QImage scaledDown(const QImage& image, double size);
// A 320 × 180 black picture of the levels as bars, or a grey line across
// the middle without levels.
QImage waveformPicture(const std::vector<float>& levels);

// The pictures a main window draws for shots and clips: one thumbnail per
// shot and frames of clips at half-second points, each loaded once however
// many views ask, kept within count and byte limits. A caller that stops
// waiting leaves without stopping the load for the others; the load stops
// when its last caller has left. Used on the GUI thread.
class ThumbnailCache final : public QObject {
public:
    using Ready = std::function<void(const QImage& picture)>;

    // One caller waiting for a shot's thumbnail; freeing it counts the
    // caller out, once, and its `ready` is then never called.
    class Waiter {
    public:
        Waiter(const Waiter&) = delete;
        Waiter& operator=(const Waiter&) = delete;
        ~Waiter();

    private:
        friend class ThumbnailCache;
        struct Ticket;
        Waiter(ThumbnailCache& cache, std::shared_ptr<Ticket> ticket);
        QPointer<ThumbnailCache> cache_;
        std::shared_ptr<Ticket> ticket_;
    };

    explicit ThumbnailCache(StudioLink& studio);
    explicit ThumbnailCache(std::unique_ptr<ThumbnailSource> source);
    ~ThumbnailCache() override;

    // The finished thumbnails by shot and frames by key.
    PictureLru<ShotID> cache{2000, 268435456};
    PictureLru<std::string> frames{400, 67108864};
    std::set<std::string> framesInflight;

    // A finished thumbnail, without starting a load.
    std::optional<QImage> cached(ShotID shot) { return cache.object(shot); }
    // The shot's thumbnail: a cached one is given to `ready` at once and no
    // waiter is returned; otherwise the caller joins the shot's load, or
    // starts it, and `ready` gets its picture (null when none could be
    // made) unless the waiter was freed first.
    std::unique_ptr<Waiter> thumbnail(const Shot& shot, const Clip& clip, Ready ready);
    // The clip's frame nearest the time on the half-second grid, scaled
    // down to `size` when given: the cached one, or none while one load for
    // the key runs. The completion of the call that started the load runs
    // once its picture is in the cache.
    std::optional<QImage> frame(const Clip& clip, double seconds, std::optional<double> size,
                                std::function<void()> completion);

    // Callers waiting for the shot, and whether its load runs.
    std::int64_t waiting(ShotID shot) const;
    bool loading(ShotID shot) const { return inflight_.contains(shot); }

private:
    struct Load;
    void startLoad(const Shot& shot, const Clip& clip, const std::shared_ptr<Load>& load);
    void finishLoad(ShotID shot, const std::shared_ptr<Load>& load, const QImage& picture);
    void release(Waiter::Ticket& ticket);
    // Runs the work on the GUI thread unless the cache has gone by then.
    std::function<void(std::function<void()>)> toGui();

    std::unique_ptr<ThumbnailSource> source_;
    std::unordered_map<ShotID, std::shared_ptr<Load>> inflight_;
    std::unordered_map<ShotID, std::int64_t> waiting_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tarnix
