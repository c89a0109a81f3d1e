/*
 * Sorts the index's shots once into clocks of synced clips, then finds the other angles on a
 * shot's moment by asking angleOn about each clip on that shot's clock.
 */
#include "core/coverage/same_moment_shots.h"

#include "core/search/search_index.h"

namespace tarnix {

SameMoments::SameMoments(const SearchIndex& index, const std::unordered_map<ClipID, ClipSync>& syncByClip) {
    for (std::size_t i = 0; i < index.size(); ++i) {
        const IndexEntry& entry = index.entry(i);
        const auto row = syncByClip.find(entry.clip.id);
        if (row == syncByClip.end()) continue;
        // Stored before the audio check, so a sound recorder's shot can still ask for angles
        // though it is not offered as one.
        sources_.try_emplace(entry.shot.id, Source{entry.shot, row->second});
        // A recorder without pictures has no shot to offer as an angle.
        if (entry.clip.kind == MediaKind::audio) continue;
        // Clip and sync row are copied at the clip's first shot; later shots only add to the list.
        auto [synced, fresh] = clocks_[row->second.referenceID].try_emplace(entry.clip.id.raw);
        if (fresh) {
            synced->second.clip = entry.clip;
            synced->second.row = row->second;
        }
        synced->second.shots.push_back(entry.shot);
    }
}

std::vector<Angle> SameMoments::sameMomentShots(ShotID shot, std::optional<TimeRange> range) const {
    const auto source = sources_.find(shot);
    if (source == sources_.end()) return {};
    const auto clock = clocks_.find(source->second.row.referenceID);
    if (clock == clocks_.end()) return {};
    const TimeRange asked = range.value_or(source->second.shot.range);
    std::vector<Angle> found;
    for (const auto& [raw, member] : clock->second)
        if (auto angle = angleOn(member, source->second.shot.clipID, source->second.row, asked))
            found.push_back(std::move(*angle));
    return found;
}

} // namespace tarnix
