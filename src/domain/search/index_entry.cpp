/*
 * Derives lookup values from an index entry without changing it: a key for its media file, single
 * numbers and the embeddings of selected frames.
 */
#include "domain/search/index_entry.h"

#include <cmath>

#include "domain/base/text.h"

namespace tarnix {

std::optional<std::string> IndexEntry::fileKey() const {
    // Without a positive byte count there is no key.
    if (!bytes || *bytes < 1) return std::nullopt;
    // For example, 5000 bytes, duration 2.5 and recording time 90.7 give "5000:2500:90".
    const std::string identity =
        clip.recordedAt ? std::to_string(static_cast<std::int64_t>(std::trunc(clip.recordedAt->secondsSince1970)))
                        : lowercased(clip.filename);
    return std::to_string(*bytes) + ":" + std::to_string(std::llround(clip.duration * 1000)) + ":" + identity;
}

std::optional<double> IndexEntry::number(const std::string& key) const {
    const auto found = numeric.find(key);
    if (found == numeric.end()) return std::nullopt;
    return found->second;
}

std::vector<std::span<const float>> IndexEntry::centreEmbeddings() const {
    std::vector<std::span<const float>> centres;
    // Keeps frame order; the result is empty if no crop is 1.
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames.crop(i) == 1) centres.push_back(frames.embedding(i));
    return centres;
}

} // namespace tarnix
