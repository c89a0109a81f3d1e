#pragma once

#include <QImage>
#include <QString>
#include <cstddef>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarnix {

// The drawer's pictures of blocks by key (clip, half-second and pixel
// height), the 400 used or added most recently kept. Every tile of every
// block asks on every draw, so a look-up and a use cost the same whatever
// the count.
class StripFrames {
public:
    explicit StripFrames(std::size_t limit = 400) : limit(limit) {}

    // A hit counts as a use.
    std::optional<QImage> image(const QString& key);
    // A key already there keeps its place in the order.
    void insert(const QString& key, QImage picture);

    std::size_t size() const { return places_.size(); }
    // The keys, least recently used first.
    std::vector<QString> order() const;
    const std::size_t limit;

private:
    struct Entry {
        QString key;
        QImage picture;
    };
    // Least recently used first.
    std::list<Entry> entries_;
    std::unordered_map<QString, std::list<Entry>::iterator> places_;
};

// The picture reduced to `height` pixels high, keeping its shape, when it
// is more than 1.2 × that tall; otherwise the picture itself.
QImage downscaled(const QImage& picture, double height);

} // namespace tarnix
