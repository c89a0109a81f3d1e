/*
 * Folds ranked shot results into one per clip: one pass groups them by clip id, a second builds
 * each clip's list of moments. The input order is the ranking, so it decides both which result
 * leads and where the clip stands.
 */
#include "domain/search/clip_results.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>

namespace tarnix {

std::vector<ShotResult> ClipResults::collapse(const std::vector<ShotResult>& results) {
    std::unordered_map<ClipID, std::size_t> slotOfClip;
    std::vector<const ShotResult*> leads;
    std::vector<std::vector<double>> otherTimes;
    for (const ShotResult& result : results) {
        // The next free slot is stored only for a new clip, so results of clips 7, 4, 7 get slots
        // 0, 1, 0. Both vectors must grow together, as a slot indexes each.
        const auto [slot, isNew] = slotOfClip.try_emplace(result.clip.id, leads.size());
        if (isNew) {
            leads.push_back(&result);
            otherTimes.emplace_back();
        } else {
            otherTimes[slot->second].push_back(result.hitTime);
        }
    }

    std::vector<ShotResult> folded;
    folded.reserve(leads.size());
    for (std::size_t i = 0; i < leads.size(); ++i) {
        ShotResult lead = *leads[i];
        std::vector<double>& times = otherTimes[i];
        // A NaN time sorts last rather than breaking the sort's ordering.
        std::sort(times.begin(), times.end(),
                  [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
        lead.moments.clear();
        lead.moments.reserve(times.size() + 1);
        // The lead's own time stays first even when it is not the earliest: a lead at 9 with
        // others at 7 and 3 gives 9, 3, 7.
        lead.moments.push_back(lead.hitTime);
        lead.moments.insert(lead.moments.end(), times.begin(), times.end());
        folded.push_back(std::move(lead));
    }
    return folded;
}

} // namespace tarnix
