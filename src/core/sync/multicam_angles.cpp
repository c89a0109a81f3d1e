/*
 * Turns the clips of one sync group into a multicam clip. The group is picked from the loaded
 * syncs by shared reference, and its clips, photos aside, are placed by where their starts fall on
 * the group's clock, counted from the earliest one. They are then gathered by angle name and split
 * into lanes where they overlap, and the lanes become the angles.
 */
#include "core/sync/multicam_angles.h"
#include "core/studio/studio.h"
#include "core/sync/syncing_state.h"

#include <algorithm>
#include <map>
#include <string>

namespace tarnix {

namespace {

// Clips of one camera that overlap by no more than this share a lane: the
// tail of one file and the head of the next.
constexpr double laneSlack = 0.5;

// The clip id settles equal starts, so the result does not depend on the order of the input.
bool earlier(const FCPXML::Multicam::Placed& x, const FCPXML::Multicam::Placed& y) {
    return x.at != y.at ? x.at < y.at : x.clip.id.raw < y.clip.id.raw;
}

} // namespace

std::optional<FCPXML::Multicam> multicamAngles(Studio& studio, ClipID clip, const std::vector<Clip>& candidates) {
    const auto own = studio.sync.syncByClip.find(clip);
    if (own == studio.sync.syncByClip.end()) return std::nullopt;
    std::vector<std::pair<Clip, ClipSync>> members;
    for (const Clip& candidate : candidates) {
        const auto row = studio.sync.syncByClip.find(candidate.id);
        if (row != studio.sync.syncByClip.end() && row->second.referenceID == own->second.referenceID)
            members.emplace_back(candidate, row->second);
    }
    return buildMulticam(members);
}

std::optional<FCPXML::Multicam> buildMulticam(const std::vector<std::pair<Clip, ClipSync>>& members) {
    std::vector<std::pair<Clip, ClipSync>> kept;
    for (const auto& member : members)
        if (member.first.kind != MediaKind::photo) kept.push_back(member);
    if (kept.size() < 2) return std::nullopt;

    double origin = kept.front().second.toReference(0);
    for (const auto& [clip, row] : kept) origin = std::min(origin, row.toReference(0));
    // Keeps the names in first-seen order, which the map alone would lose.
    std::vector<std::string> names;
    std::map<std::string, std::vector<FCPXML::Multicam::Placed>> byName;
    for (const auto& [clip, row] : kept) {
        const std::string name = angleName(clip);
        if (!byName.contains(name)) names.push_back(name);
        byName[name].push_back({clip, row.toReference(0) - origin});
    }

    std::vector<FCPXML::Multicam::Angle> angles;
    for (const std::string& name : names) {
        std::vector<FCPXML::Multicam::Placed>& placed = byName[name];
        std::stable_sort(placed.begin(), placed.end(), earlier);
        std::vector<std::vector<FCPXML::Multicam::Placed>> lanes;
        for (const FCPXML::Multicam::Placed& each : placed) {
            const auto lane = std::find_if(lanes.begin(), lanes.end(), [&](const auto& clips) {
                // Clips arrive by start, so the lane's last clip is the one to compare with. After
                // a clip from 0 to 10 s, one at 9.6 joins the lane and one at 9.4 does not.
                return clips.back().at + clips.back().clip.duration - laneSlack <= each.at;
            });
            if (lane != lanes.end()) {
                lane->push_back(each);
            } else {
                lanes.push_back({each});
            }
        }
        for (std::size_t k = 0; k < lanes.size(); ++k)
            angles.push_back({lanes.size() == 1 ? name : name + " " + std::to_string(k + 1), std::move(lanes[k])});
    }
    // Counted after the lanes: one camera with overlapping clips still gives two angles, with
    // clips in sequence none.
    if (angles.size() < 2) return std::nullopt;
    std::stable_sort(angles.begin(), angles.end(),
                     [](const auto& x, const auto& y) { return earlier(x.clips.front(), y.clips.front()); });
    // The name is built before the move, as braces evaluate from left to right.
    return FCPXML::Multicam{angles.front().name + " Multicam", std::move(angles)};
}

} // namespace tarnix
