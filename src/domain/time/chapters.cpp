/*
 * Cuts a day's footage into runs, places the runs in chapters and names parts of the day. group
 * returns indices rather than spans, so its callers can look up whatever belongs to each one.
 * assign is a dynamic program over a table of scores: a forward pass keeps the best total per
 * chapter, and a backward pass reads off the path.
 */
#include "domain/time/chapters.h"

#include <algorithm>
#include <numeric>

namespace tarnix::Chapters {

namespace {

// Moving on to a later chapter costs this much, so a tie stays put and the
// first run prefers the earliest chapter.
constexpr double step = 0.000001;

} // namespace

std::vector<std::vector<std::size_t>> group(const std::vector<Span>& spans, double gap, double span) {
    std::vector<std::size_t> order(spans.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return spans[a].start < spans[b].start; });

    std::vector<std::vector<std::size_t>> runs;
    std::vector<std::size_t> run;
    double firstStart = 0;
    double latestEnd = 0;
    for (const std::size_t index : order) {
        const Span& current = spans[index];
        // The pause is measured from the latest end so far, not the previous span's, so a short
        // span inside a long one opens no false pause. With a gap of 600, spans 0-100, 650-700 and
        // 1400-1450 split before the third: pauses of 550 and 700.
        if (!run.empty() && (current.start - latestEnd > gap || current.start - firstStart > span)) {
            runs.push_back(std::move(run));
            run.clear();
        }
        if (run.empty()) {
            firstStart = current.start;
            latestEnd = current.end;
        }
        run.push_back(index);
        latestEnd = std::max(latestEnd, current.end);
    }
    if (!run.empty()) runs.push_back(std::move(run));
    return runs;
}

std::vector<std::size_t> assign(const std::vector<std::vector<double>>& scores, int chapterCount) {
    if (scores.empty() || chapterCount <= 0) return {};
    const auto chapters = static_cast<std::size_t>(chapterCount);
    const auto score = [&](std::size_t row, std::size_t chapter) {
        return chapter < scores[row].size() ? scores[row][chapter] : 0.0;
    };

    // best[j] is the highest total of the rows so far with the last one in chapter j; from[i][j]
    // is the chapter row i - 1 had on that path.
    std::vector<double> best(chapters);
    for (std::size_t j = 0; j < chapters; ++j) best[j] = score(0, j) - static_cast<double>(j) * step;
    std::vector<std::vector<std::size_t>> from(scores.size(), std::vector<std::size_t>(chapters, 0));
    for (std::size_t i = 1; i < scores.size(); ++i) {
        std::vector<double> next(chapters);
        // The maximum runs over chapters 0 to j only, which is what keeps a path from going back.
        // Scores {1, 0} then {0, 1} give chapter 1 a total of 1 - step + 1, and the path 0, 1.
        double runningMax = best[0];
        std::size_t runningArg = 0;
        for (std::size_t j = 0; j < chapters; ++j) {
            if (best[j] > runningMax) {
                runningMax = best[j];
                runningArg = j;
            }
            if (best[j] >= runningMax - step) {
                next[j] = best[j];
                from[i][j] = j;
            } else {
                next[j] = runningMax - step;
                from[i][j] = runningArg;
            }
            next[j] += score(i, j);
        }
        best = std::move(next);
    }

    std::vector<std::size_t> result(scores.size());
    result.back() = static_cast<std::size_t>(std::max_element(best.begin(), best.end()) - best.begin());
    for (std::size_t i = scores.size() - 1; i > 0; --i) result[i - 1] = from[i][result[i]];
    return result;
}

std::pair<std::string, std::string> timeOfDay(int hour) {
    if (hour >= 5 && hour <= 11) return {"morning", "Morning"};
    if (hour >= 12 && hour <= 16) return {"afternoon", "Afternoon"};
    if (hour >= 17 && hour <= 20) return {"evening", "Evening"};
    // Night takes 21 to 4, and also an hour outside 0 to 23.
    return {"night", "Night"};
}

} // namespace tarnix::Chapters
