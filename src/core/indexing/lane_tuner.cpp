/*
 * Measures footage throughput for one lane count after another and keeps the fastest. Samples add
 * up in a window; once it is long enough its rate is noted, the next pending count is taken, and
 * the generation rises so that late samples of the old count are refused. When nothing is pending
 * the tuner settles and ignores further samples.
 */
#include "core/indexing/lane_tuner.h"

#include <cctype>
#include <string>
#include <string_view>

#include "domain/base/text.h"
#include "store/usage.h"

namespace tarnix {

namespace {

// A window shorter than this says more about one clip than about a lane count.
constexpr double windowFootage = 90;

// In "dur=12.5 lanes=2" the scan starts after the equals sign and stops at the blank, which leaves
// "12.5".
std::optional<double> footageOf(std::string_view detail) {
    const auto at = detail.find("dur=");
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t end = at + 4;
    while (end < detail.size() && (std::isdigit(static_cast<unsigned char>(detail[end])) || detail[end] == '.')) ++end;
    return numberFromText(detail.substr(at + 4, end - at - 4));
}

} // namespace

LaneTuner LaneTuner::fixedAt(std::int64_t lanes) {
    LaneTuner tuner;
    tuner.lanes = lanes;
    tuner.settled = true;
    tuner.pending.clear();
    return tuner;
}

bool LaneTuner::record(std::int64_t sampleGeneration, Instant now, double sampleFootage) {
    if (settled || sampleGeneration != generation) return false;
    // The opening sample's footage is not counted, as its work was done before the window's clock
    // started.
    if (!since) {
        since = now;
        return false;
    }
    footage += sampleFootage;
    if (footage < windowFootage) return false;
    const double elapsed = std::chrono::duration<double>(now - *since).count();
    // Too short a time to divide by: the window stays open and keeps its footage for the next
    // sample.
    if (elapsed <= 1) return false;
    double& best = measured[lanes];
    best = std::max(best, footage / elapsed);
    if (lanes == 4) {
        const auto two = measured.find(2);
        // In tenths, so that 11 against 10 is the exact tenth it reads as.
        if (two != measured.end() && measured[4] * 10 >= two->second * 11)
            pending.push_back(6);
        else if (!measured.contains(1))
            pending.push_back(1);
    }
    if (!pending.empty()) {
        lanes = pending.front();
        pending.erase(pending.begin());
    } else {
        // Equal rates keep the smaller count: fewer lanes hold fewer clips
        // claimed and decoders open.
        double bestRate = -1;
        // The map runs in ascending order of lanes, so the strict comparison is what keeps the
        // smaller count on a tie.
        for (const auto& [count, rate] : measured)
            if (rate > bestRate) {
                bestRate = rate;
                lanes = count;
            }
        settled = true;
    }
    ++generation;
    footage = 0;
    since.reset();
    return true;
}

std::optional<double> rateOf(const std::vector<RecentTiming>& timings) {
    double footage = 0;
    double wall = 0;
    for (const RecentTiming& timing : timings) {
        if (!timing.detail) continue;
        const std::optional<double> seconds = footageOf(*timing.detail);
        if (!seconds) continue;
        footage += *seconds;
        // Rows without readable footage are skipped before this, so their time does not lower the
        // rate.
        wall += timing.ms / 1000;
    }
    if (wall <= 0.5) return std::nullopt;
    return footage / wall;
}

} // namespace tarnix
