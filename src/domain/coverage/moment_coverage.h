#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/base/id.h"
#include "domain/coverage/moment.h"
#include "domain/footage/clip.h"
#include "domain/footage/shot.h"
#include "domain/time/time_range.h"

namespace tarnix {

// One select make_stacks would put in for a moment.
struct MomentPick {
    Shot shot;
    Clip clip; // the clip of the shot
    TimeRange range; // in and out on the clip
    std::string why;

    // Recorded order: dated picks by the instant they show, then undated
    // ones by path (numbers by value) and start; the shot id breaks ties.
    static bool isEarlier(const MomentPick& a, const MomentPick& b);

    bool operator==(const MomentPick&) const = default;
};

// One row of the coverage sheet. The coverage commands gather the counts;
// the row only carries them.
struct MomentCoverage {
    // The text form is the raw string.
    enum class Mark { found, thin, missing };

    Moment moment;
    std::optional<std::string> chapter; // the project chapter the row is filed under
    Mark mark = Mark::missing;
    std::int64_t shots = 0;
    std::int64_t setups = 0;
    std::int64_t takes = 0;
    std::int64_t cameras = 0;
    std::int64_t angles = 0;
    double seconds = 0;
    std::optional<std::int64_t> speakers; // absent when not counted
    std::vector<MomentPick> picks;
    std::vector<std::string> voices;
    std::vector<std::string> unheard; // names expected but never heard
    std::optional<float> answer;

    bool operator==(const MomentCoverage&) const = default;
};

inline constexpr std::array<MomentCoverage::Mark, 3> allCoverageMarks{
    MomentCoverage::Mark::found, MomentCoverage::Mark::thin, MomentCoverage::Mark::missing};

std::string_view toText(MomentCoverage::Mark mark);
std::optional<MomentCoverage::Mark> coverageMarkFromText(std::string_view text);

namespace CoverageMarks {

// Whether a moment's shots cover it. Only the limit and the angles of the
// policy count.
MomentCoverage::Mark mark(std::int64_t shots, std::int64_t angles, const MomentPolicy& policy);

} // namespace CoverageMarks

// A project's coverage sheet.
struct Coverage {
    // The rows filed under one chapter, or under none.
    struct Section {
        std::optional<Chapter> chapter;
        std::vector<MomentCoverage> rows;

        bool operator==(const Section&) const = default;
    };

    ProjectID project;
    std::vector<Chapter> chapters; // the project's parts of the day, in order
    std::vector<MomentCoverage> rows;

    // The chapters that have rows, in chapter order, then one section without
    // a chapter for the rows no chapter holds.
    std::vector<Section> sections() const;

    bool operator==(const Coverage&) const = default;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::MomentPick> {
    std::size_t operator()(const tarnix::MomentPick& pick) const noexcept;
};
template <>
struct std::hash<tarnix::MomentCoverage> {
    std::size_t operator()(const tarnix::MomentCoverage& row) const noexcept;
};
template <>
struct std::hash<tarnix::Coverage> {
    std::size_t operator()(const tarnix::Coverage& coverage) const noexcept;
};
