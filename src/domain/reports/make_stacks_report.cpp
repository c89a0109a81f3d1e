/*
 * Words the outcome of a run for the editor and hashes a report over the fields its equality
 * compares.
 */
#include "domain/reports/make_stacks_report.h"

#include "domain/base/hashing.h"

namespace tarnix {

std::string MakeStacksReport::summary(const std::vector<Stack>& stacks, std::int64_t added, std::int64_t kept) {
    // Without stacks the other two counts are ignored, even a positive kept.
    if (stacks.empty()) return "Nothing to make";
    const auto count = static_cast<std::int64_t>(stacks.size());
    // Three stacks, one select and two kept give "3 stacks, 1 select; your 2 left alone".
    std::string text = std::to_string(count) + (count == 1 ? " stack, " : " stacks, ") + std::to_string(added) +
                       (added == 1 ? " select" : " selects");
    if (kept >= 1) text += "; your " + std::to_string(kept) + " left alone";
    return text;
}

} // namespace tarnix

std::size_t std::hash<tarnix::MakeStacksReport>::operator()(const tarnix::MakeStacksReport& report) const noexcept {
    using namespace tarnix;
    std::size_t seed = report.stacks.size();
    for (const Stack& stack : report.stacks) hashCombine(seed, std::hash<Stack>{}(stack));
    hashCombine(seed, std::hash<std::int64_t>{}(report.added));
    hashCombine(seed, std::hash<std::int64_t>{}(report.kept));
    return seed;
}
