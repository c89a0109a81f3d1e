/*
 * Lays one day's dated clips out in lanes, with the day's span, its pauses and the chapters that
 * overlap it. The helpers run in a fixed order: clips are grouped by day, a day is chosen, its
 * lanes are built, and the span is read off the lanes before the chapters are filtered against it.
 * The early return for no dated clips protects the later steps, which dereference the chosen day
 * and read the first span. The grouped clips are pointers into the caller's vector, and the lanes
 * copy what they need out of them.
 */
#include "domain/coverage/day_sheet.h"

#include <algorithm>
#include <map>

#include "domain/base/text.h"

namespace tarnix {

std::int64_t DayLane::shotCount() const {
    std::int64_t total = 0;
    for (const DayClip& clip : clips) total += clip.shots;
    return total;
}

namespace DayLayout {

namespace {

// A clip absent from the map counts as zero shots, so the map need not list every clip.
std::int64_t shotsOf(const std::unordered_map<ClipID, std::int64_t>& shots, ClipID clip) {
    const auto found = shots.find(clip);
    return found == shots.end() ? 0 : found->second;
}

// Takes two passes because a group's size must be known before a row can join it. Photos count as
// pictures too, and a row whose clip is not in clips adds no angle. With two videos and a recorder
// synced to one reference the count is 2 and the recorder gets the group as well; with one video
// and two recorders none of them does.
std::unordered_map<ClipID, ClipID> syncGroups(const std::vector<Clip>& clips, const std::vector<ClipSync>& syncRows) {
    std::unordered_map<ClipID, MediaKind> kinds;
    for (const Clip& clip : clips) kinds[clip.id] = clip.kind;
    std::unordered_map<ClipID, std::int64_t> pictureAngles;
    for (const ClipSync& row : syncRows) {
        const auto kind = kinds.find(row.clipID);
        if (kind != kinds.end() && kind->second != MediaKind::audio) ++pictureAngles[row.referenceID];
    }
    std::unordered_map<ClipID, ClipID> groups;
    for (const ClipSync& row : syncRows)
        if (pictureAngles[row.referenceID] >= 2) groups[row.clipID] = row.referenceID;
    return groups;
}

// Relies on audioOnly, so lanes can be sorted only after dayLanes has set that flag. If the names
// compare as equal too, the stable sort keeps the lanes in the order they were opened.
bool laneBefore(const DayLane& a, const DayLane& b) {
    if (a.audioOnly != b.audioOnly) return !a.audioOnly;
    if (a.shotCount() != b.shotCount()) return a.shotCount() > b.shotCount();
    return compareNumerically(a.name, b.name) < 0;
}

// Dated clips by the start of their day.
using ClipsByDay = std::map<double, std::vector<const Clip*>>;

ClipsByDay clipsByDay(const std::vector<Clip>& clips, const UserCalendar& calendar) {
    ClipsByDay byDay;
    for (const Clip& clip : clips)
        if (clip.recordedAt) byDay[calendar.startOfDay(*clip.recordedAt).secondsSince1970].push_back(&clip);
    return byDay;
}

// The asked day when it holds clips, else the day with the most shots.
ClipsByDay::const_iterator shownDay(const ClipsByDay& byDay, std::optional<Date> day,
                                    const std::unordered_map<ClipID, std::int64_t>& shots,
                                    const UserCalendar& calendar) {
    // The keys are day starts, so the asked date is brought to its own day start first; any time
    // within the day then finds it.
    auto shown = day ? byDay.find(calendar.startOfDay(*day).secondsSince1970) : byDay.end();
    if (shown != byDay.end()) return shown;
    // Starting below zero lets a day with a total of zero be taken when no day has shots, so a
    // non-empty map still yields a day.
    std::int64_t most = -1;
    for (auto group = byDay.begin(); group != byDay.end(); ++group) {
        std::int64_t total = 0;
        for (const Clip* clip : group->second) total += shotsOf(shots, clip->id);
        if (total > most) {
            most = total;
            shown = group;
        }
    }
    return shown;
}

std::vector<DayLane> dayLanes(const std::vector<const Clip*>& dayClips,
                              const std::unordered_map<ClipID, ClipID>& groups,
                              const std::unordered_map<ClipID, std::int64_t>& shots,
                              const std::function<std::string(const Clip&)>& laneName) {
    std::vector<DayLane> lanes;
    for (const Clip* clip : dayClips) {
        // Photos take no time on the lane, and a negative duration is raised to zero so that the
        // clip does not end before it starts.
        const double length = clip->kind == MediaKind::photo ? 0 : std::max(clip->duration, 0.0);
        const auto group = groups.find(clip->id);
        DayClip placed{clip->id,
                       *clip->recordedAt,
                       Date{clip->recordedAt->secondsSince1970 + length},
                       clip->kind,
                       shotsOf(shots, clip->id),
                       group == groups.end() ? std::nullopt : std::optional<ClipID>(group->second)};
        const std::string name = laneName(*clip);
        auto lane = std::find_if(lanes.begin(), lanes.end(), [&](const DayLane& open) { return open.name == name; });
        if (lane == lanes.end()) {
            // The false is provisional: whether the lane is sound only can be told once it holds
            // its clips.
            DayLane opened{name, clip->cameraModel, false, {}};
            if (opened.model == name) opened.model.reset();
            lane = lanes.insert(lanes.end(), std::move(opened));
        }
        lane->clips.push_back(placed);
    }
    for (DayLane& lane : lanes) {
        // A lane is opened only to receive a clip, so all_of does not report an empty lane as
        // sound only.
        lane.audioOnly = std::all_of(lane.clips.begin(), lane.clips.end(),
                                     [](const DayClip& clip) { return clip.kind == MediaKind::audio; });
        std::sort(lane.clips.begin(), lane.clips.end(), [](const DayClip& a, const DayClip& b) {
            if (a.start.secondsSince1970 != b.start.secondsSince1970)
                return a.start.secondsSince1970 < b.start.secondsSince1970;
            // The id settles equal starts, because std::sort by itself promises no order between
            // them.
            return a.clip.raw < b.clip.raw;
        });
    }
    std::stable_sort(lanes.begin(), lanes.end(), laneBefore);
    return lanes;
}

// Needs at least one clip in the lanes. The clips of all lanes are pooled, so a pause on one
// camera is no gap while another is recording.
void setSpanAndGaps(DaySheet& sheet) {
    std::vector<std::pair<double, double>> spans;
    for (const DayLane& lane : sheet.lanes)
        for (const DayClip& clip : lane.clips)
            spans.emplace_back(clip.start.secondsSince1970, clip.end.secondsSince1970);
    std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    sheet.start = Date{spans.front().first};
    double latest = spans.front().second;
    // Gaps are measured from the latest end so far: a long clip covering
    // shorter ones hides the pauses between them.
    double cursor = spans.front().second;
    for (std::size_t i = 1; i < spans.size(); ++i) {
        // With clips at 0 to 3600, 600 to 900 and 5000 to 5100 seconds, the cursor stays at 3600
        // past the second clip, and the 1400 seconds until the third make a gap.
        if (spans[i].first - cursor >= gapThreshold) sheet.gaps.push_back({Date{cursor}, Date{spans[i].first}});
        cursor = std::max(cursor, spans[i].second);
        latest = std::max(latest, spans[i].second);
    }
    sheet.end = Date{latest};
}

// The strict comparisons leave out a part that merely touches the footage, such as one ending at
// the instant the first clip starts. Parts lacking either end are dropped, which lets the sort
// dereference start.
std::vector<Chapter> partsWithin(const std::vector<Chapter>& parts, Date start, Date end) {
    std::vector<Chapter> within;
    for (const Chapter& part : parts)
        if (part.start && part.end && part.end->secondsSince1970 > start.secondsSince1970 &&
            part.start->secondsSince1970 < end.secondsSince1970)
            within.push_back(part);
    std::stable_sort(within.begin(), within.end(), [](const Chapter& a, const Chapter& b) {
        return a.start->secondsSince1970 < b.start->secondsSince1970;
    });
    return within;
}

} // namespace

std::optional<DaySheet> sheet(const std::vector<Clip>& clips, const std::unordered_map<ClipID, std::int64_t>& shots,
                              const std::vector<ClipSync>& syncRows, const std::vector<Chapter>& parts,
                              std::optional<Date> day, const std::function<std::string(const Clip&)>& laneName,
                              const UserCalendar& calendar) {
    const ClipsByDay byDay = clipsByDay(clips, calendar);
    if (byDay.empty()) return std::nullopt;

    DaySheet sheet;
    for (const auto& [start, members] : byDay) sheet.days.push_back(Date{start});
    const auto shown = shownDay(byDay, day, shots, calendar);
    sheet.day = Date{shown->first};
    // syncGroups gets the whole clip list rather than the shown day's, so angles recorded on other
    // days count toward a group too.
    sheet.lanes = dayLanes(shown->second, syncGroups(clips, syncRows), shots, laneName);
    setSpanAndGaps(sheet);
    sheet.parts = partsWithin(parts, sheet.start, sheet.end);
    std::int64_t dated = 0;
    for (const auto& [start, members] : byDay) dated += static_cast<std::int64_t>(members.size());
    // dated covers the clips of every day, so the remainder is the clips without a recording time,
    // not those of other days.
    sheet.untimed = static_cast<std::int64_t>(clips.size()) - dated;
    return sheet;
}

} // namespace DayLayout

} // namespace tarnix
