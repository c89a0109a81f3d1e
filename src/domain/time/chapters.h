#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tarnix::Chapters {

// What the search index groups a day's footage with: a pause longer than
// `gap` or a run longer than `span` starts a new run.
inline constexpr double gap = 600;
inline constexpr double span = 1800;

struct Span {
    double start = 0;
    double end = 0;
};

// Runs of indices into `spans`, in time order.
std::vector<std::vector<std::size_t>> group(const std::vector<Span>& spans, double gap, double span);

// One chapter index per row of `scores` (a row per run, a score per
// chapter; missing scores are 0) that never goes back and scores most;
// ties keep the earlier chapter.
std::vector<std::size_t> assign(const std::vector<std::vector<double>>& scores, int chapterCount);

// The key and name of the part of the day an hour falls in.
std::pair<std::string, std::string> timeOfDay(int hour);

} // namespace tarnix::Chapters
