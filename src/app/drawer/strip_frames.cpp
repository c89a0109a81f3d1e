/*
 * Keeps recent pictures in a list ordered by use, with a map from key to list position that must
 * match it entry for entry, and scales pictures down.
 */
#include "app/drawer/strip_frames.h"

#include <algorithm>
#include <cmath>

namespace tarnix {

std::optional<QImage> StripFrames::image(const QString& key) {
    const auto found = places_.find(key);
    if (found == places_.end()) return std::nullopt;
    // Moves the entry to the recent end; splice leaves the iterators in places_ valid.
    entries_.splice(entries_.end(), entries_, found->second);
    return found->second->picture;
}

void StripFrames::insert(const QString& key, QImage picture) {
    if (const auto found = places_.find(key); found != places_.end()) {
        found->second->picture = std::move(picture);
        return;
    }
    places_.emplace(key, entries_.insert(entries_.end(), Entry{key, std::move(picture)}));
    while (places_.size() > limit) {
        // The map entry goes first, as its key is read from the list's front.
        places_.erase(entries_.front().key);
        entries_.pop_front();
    }
}

std::vector<QString> StripFrames::order() const {
    std::vector<QString> keys;
    keys.reserve(entries_.size());
    for (const Entry& entry : entries_) keys.push_back(entry.key);
    return keys;
}

QImage downscaled(const QImage& picture, double height) {
    // For a height of 100, a picture 120 high stays as it is and one of 121 is reduced.
    if (picture.isNull() || picture.height() <= 1.2 * height) return picture;
    const int high = std::max(1, int(std::lround(height)));
    const int wide = std::max(1, int(std::lround(high * double(picture.width()) / double(picture.height()))));
    QImage reduced = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                         .scaled(wide, high, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return reduced.isNull() ? picture : reduced;
}

} // namespace tarnix
