#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/base/user_calendar.h"
#include "domain/coverage/moment.h"
#include "domain/footage/clip.h"
#include "domain/time/clip_sync.h"

namespace tarnix {

// One clip on a lane of the day.
struct DayClip {
    ClipID clip;
    Date start;
    Date end; // the start for a photo or a clip without length
    MediaKind kind = MediaKind::video;
    std::int64_t shots = 0;
    // The reference of its sync group, when at least two picture clips are
    // synced to it.
    std::optional<ClipID> syncGroup;

    bool operator==(const DayClip&) const = default;
};

// One camera or sound recorder.
struct DayLane {
    std::string name;
    std::optional<std::string> model; // of the clip that opened the lane, unless it is the name
    bool audioOnly = false;
    std::vector<DayClip> clips; // by start, then clip id

    std::int64_t shotCount() const;

    bool operator==(const DayLane&) const = default;
};

// A stretch of the day without footage.
struct DayGap {
    Date start;
    Date end;

    bool operator==(const DayGap&) const = default;
};

// One shooting day laid out by camera.
struct DaySheet {
    Date day; // midnight of the shown day
    Date start;
    Date end; // may lie after the next midnight
    std::vector<DayLane> lanes;
    std::vector<Chapter> parts; // those overlapping the footage, by start
    std::vector<DayGap> gaps;
    std::vector<Date> days; // every day with dated footage, ascending
    std::int64_t untimed = 0;

    bool operator==(const DaySheet&) const = default;
};

namespace DayLayout {

// Pauses this long or longer are gaps.
inline constexpr double gapThreshold = 1200;

// The asked day, else (or when it holds no footage) the day with the most
// shots, the earliest of equal ones; nothing when no clip has a recording
// time. Clips with equal lane names share a lane; picture lanes come before
// sound-only ones, then more shots first, then names in file-browser order.
std::optional<DaySheet> sheet(const std::vector<Clip>& clips, const std::unordered_map<ClipID, std::int64_t>& shots,
                              const std::vector<ClipSync>& syncRows, const std::vector<Chapter>& parts,
                              std::optional<Date> day, const std::function<std::string(const Clip&)>& laneName,
                              const UserCalendar& calendar);

} // namespace DayLayout

} // namespace tarnix
