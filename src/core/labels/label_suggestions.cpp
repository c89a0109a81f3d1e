/*
 * Proposes threshold cuts for labels and groups of similar shots that have no value for an
 * attribute. cutSuggestion() collects one label's probabilities over the cached entries and hands
 * them to suggestCut(), which looks for an unusually wide gap in the sorted values.
 * unnamedClusters() works on the search index instead: it compares the unlabelled shots pairwise,
 * takes the largest neighbourhood again and again, and describes each through unnamedContext() and
 * unnamedNearest(). Nothing here writes labels; both commands only give back suggestions.
 */
#include "core/labels/label_suggestions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <span>

#include "core/labels/label_commands.h"
#include "core/labels/label_scores.h"
#include "core/search/index_loader.h"
#include "core/search/search_index.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "domain/base/text.h"
#include "domain/numeric/lin_alg.h"
#include "store/projects.h"

namespace tarnix {

namespace {

constexpr std::size_t fewestShots = 40;
constexpr float matchFloor = 0.04f;
constexpr std::size_t fewestMatches = 8;
constexpr float upperCeiling = 0.6f;
constexpr float lowerFloor = 0.05f;
constexpr float gapFactor = 3;
constexpr float smallestGap = 0.01f;
constexpr float leastChange = 0.02f;

constexpr std::size_t fewestUnlabelled = 8;
constexpr std::size_t sampleSize = 2500;
constexpr std::size_t smallestGroup = 8;
constexpr std::size_t contextWords = 3;
constexpr std::size_t nearestLabels = 2;
constexpr float nearestFloor = 0.03f;

constexpr std::array<std::string_view, 4> labelAttributes{"subject", "setting", "framing", "activity"};

// Loads every project when the index is stale or holds none. An index that is fresh is used as it
// stands, with whichever projects are loaded.
const SearchIndex& usableIndex(Studio& studio) {
    const IndexLoader& loader = indexLoader(studio);
    if (loader.stale || loader.loaded.empty()) {
        std::vector<ProjectID> all;
        for (const Project& project : projects(*studio.store)) all.push_back(project.id);
        loadIndex(studio, all);
    }
    return searchIndex(studio);
}

std::vector<std::string> unnamedContext(const SearchIndex& index, const std::vector<std::size_t>& members,
                                        const std::string& attribute) {
    std::map<std::string, std::size_t> counts;
    for (std::string_view word : labelAttributes) {
        if (word == attribute) continue;
        for (std::size_t member : members)
            for (const std::string& name : valueNames(word, index.values(member))) ++counts[name];
    }
    std::vector<std::pair<std::string, std::size_t>> shared;
    // Keeps the values of the other attributes that reach at least half the size of the group.
    // Among 9 members, a value counted 5 times is kept (10 against 9) and one counted 4 times is
    // not (8 against 9).
    for (const auto& [name, count] : counts)
        if (count * 2 >= members.size()) shared.emplace_back(name, count);
    std::stable_sort(shared.begin(), shared.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> words;
    for (std::size_t k = 0; k < shared.size() && k < contextWords; ++k) words.push_back(shared[k].first);
    return words;
}

std::vector<std::string> unnamedNearest(const SearchIndex& index, const std::vector<std::size_t>& members,
                                        const std::string& attribute, const ShotLabeler& labels) {
    const std::optional<ShotLabeler::Scored> category = labels.scored(attribute);
    // The index's rows are read as they are only by a labeler of their
    // length: prompts of another model give nothing to compare.
    if (!category || labels.dimension != SearchIndex::dim || members.empty()) return {};
    // One sum per label, in the category's order. The adding loop runs to this size, so the last
    // probability, the share of none, is not added.
    std::vector<double> sums(category->labels.size(), 0.0);
    for (std::size_t member : members) {
        const std::span<const float> row(index.meanRow(member), SearchIndex::dim);
        const std::vector<float> p =
            ShotLabeler::probabilities(labels.logits(row, index.entry(member).centreEmbeddings()), *category);
        for (std::size_t k = 0; k < sums.size(); ++k) sums[k] += p[k];
    }
    std::vector<std::size_t> order(sums.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sums[a] > sums[b]; });
    std::vector<std::string> nearest;
    for (std::size_t k = 0; k < order.size() && k < nearestLabels; ++k) {
        // For 8 members a sum of 0.4 gives a mean of 0.05 and the text "5%"; a sum of 0.2 gives
        // 0.025, below the floor, and is dropped.
        const double mean = sums[order[k]] / static_cast<double>(members.size());
        if (mean >= nearestFloor)
            nearest.push_back(format("%s %.0f%%", category->labels[order[k]].value.c_str(), mean * 100));
    }
    return nearest;
}

} // namespace

std::optional<CutSuggestion> suggestCut(std::vector<float> p, float threshold) {
    if (p.size() < fewestShots) return std::nullopt;
    // Everything after this relies on the falling order: matches counts the values of at least
    // 0.04, and a position in p equals the number of shots before it.
    std::sort(p.begin(), p.end(), std::greater<>());
    const auto matches = static_cast<std::size_t>(
        std::find_if(p.begin(), p.end(), [](float value) { return value < matchFloor; }) - p.begin());
    if (matches < fewestMatches) return std::nullopt;
    struct Gap {
        std::size_t position;
        float size;
    };
    std::vector<Gap> gaps;
    // The gap between p[i] and p[i + 1] is stored under i + 1, the number of shots before it. Both
    // sides must lie between the floor and the ceiling, so gaps among very strong or very weak
    // matches do not count.
    for (std::size_t i = 0; i + 1 < matches; ++i)
        if (p[i] <= upperCeiling && p[i + 1] >= lowerFloor) gaps.push_back({i + 1, p[i] - p[i + 1]});
    if (gaps.empty()) return std::nullopt;
    const Gap largest =
        *std::max_element(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.size < b.size; });
    std::vector<float> sizes;
    for (const Gap& gap : gaps) sizes.push_back(gap.size);
    std::sort(sizes.begin(), sizes.end());
    // The upper middle for an even count. With one or two gaps this is the largest itself, which
    // cannot exceed three times its own size, so at least three gaps are needed for a suggestion.
    const float median = sizes[sizes.size() / 2];
    // A median of 0.02 asks for a gap above 0.06; a median of 0.002 would ask for 0.006, so 0.01
    // applies.
    const float needed = gapFactor * median > smallestGap ? gapFactor * median : smallestGap;
    if (largest.size <= needed) return std::nullopt;
    const std::size_t j = largest.position;
    // Halfway across the gap: 0.40 and 0.20 give 0.30. With a threshold of 0.31 already set, the
    // change is too small and nothing is suggested.
    const float cut = (p[j - 1] + p[j]) * 0.5f;
    if (std::abs(cut - threshold) < leastChange) return std::nullopt;
    return CutSuggestion{cut, format("Matches drop off from %.0f%% to %.0f%% here", p[j - 1] * 100.0, p[j] * 100.0),
                         static_cast<std::int64_t>(j), static_cast<std::int64_t>(p.size())};
}

std::optional<CutSuggestion> cutSuggestion(Studio& studio, const std::string& attribute, const std::string& value,
                                           std::optional<ProjectID> scope) {
    return runCommand(studio, "cut_suggestion", attribute + ":" + value, [&]() -> std::optional<CutSuggestion> {
        const std::shared_ptr<const ShotLabeler> labels = labeler(studio, scope);
        const std::optional<ShotLabeler::Scored> category = labels->scored(attribute);
        if (!category) return std::nullopt;
        const auto label = std::find_if(category->labels.begin(), category->labels.end(),
                                        [&](const LabelDefinition& definition) { return definition.value == value; });
        if (label == category->labels.end()) return std::nullopt;
        const auto k = static_cast<std::size_t>(label - category->labels.begin());
        std::vector<float> probabilities;
        for (const IndexEntry& entry : allEntries(studio))
            if (scoreable(*labels, entry)) probabilities.push_back(categoryProbabilities(*labels, *category, entry)[k]);
        return suggestCut(std::move(probabilities), label->threshold.value_or(category->category.threshold));
    });
}

std::vector<UnnamedGroup> unnamedClusters(Studio& studio, const std::string& attribute, std::int64_t limit,
                                          std::optional<ProjectID> scope, float threshold) {
    return runCommand(studio, "unnamed", attribute, [&] {
        std::vector<UnnamedGroup> groups;
        const SearchIndex& index = usableIndex(studio);
        std::vector<std::size_t> unlabelled;
        for (std::size_t i = 0; i < index.size(); ++i)
            if (valueNames(attribute, index.values(i)).empty() && (!scope || index.entry(i).clip.projectID == *scope))
                unlabelled.push_back(i);
        if (unlabelled.size() < fewestUnlabelled) return groups;
        if (unlabelled.size() > sampleSize) {
            std::vector<std::size_t> sample;
            // Spreads the sample evenly over the list: 5000 shots give a step of 2 and positions
            // 0, 2 and so on up to 4998. The step is above 1 here, so no shot is taken twice.
            const double step = static_cast<double>(unlabelled.size()) / static_cast<double>(sampleSize);
            for (std::size_t j = 0; j < sampleSize; ++j)
                sample.push_back(unlabelled[static_cast<std::size_t>(step * static_cast<double>(j))]);
            unlabelled = std::move(sample);
        }
        const std::size_t n = unlabelled.size();
        // Every row the index holds has its dimension, whatever the model.
        std::vector<float> matrix;
        matrix.reserve(n * SearchIndex::dim);
        for (std::size_t row : unlabelled)
            matrix.insert(matrix.end(), index.meanRow(row), index.meanRow(row) + SearchIndex::dim);
        // Holds the dot product of each pair of rows, read at r * n + c. Its size grows with the
        // square of n, and the sampling keeps it to 2500 by 2500.
        const std::vector<float> gram = LinAlg::gram(matrix, static_cast<std::int64_t>(n), SearchIndex::dim);
        const std::shared_ptr<const ShotLabeler> labels = labeler(studio, scope);

        // These flags, best and centre all count rows of the matrix; unlabelled turns them into
        // rows of the index.
        std::vector<bool> remaining(n, true);
        std::size_t left = n;
        while (limit > 0 && static_cast<std::int64_t>(groups.size()) < limit && left >= smallestGroup) {
            std::vector<std::size_t> best;
            std::size_t centre = 0;
            for (std::size_t r = 0; r < n; ++r) {
                if (!remaining[r]) continue;
                std::vector<std::size_t> near;
                for (std::size_t c = 0; c < n; ++c)
                    if (remaining[c] && gram[r * n + c] >= threshold) near.push_back(c);
                if (near.size() > best.size()) {
                    best = std::move(near);
                    centre = r;
                }
            }
            // Taking rows away can only shrink the neighbourhoods, so once the largest is too
            // small no later round can find a group.
            if (best.size() < smallestGroup) break;
            std::vector<std::size_t> members;
            for (std::size_t row : best) members.push_back(unlabelled[row]);
            groups.push_back({index.entry(unlabelled[centre]).shot.id, static_cast<std::int64_t>(members.size()),
                              unnamedContext(index, members, attribute),
                              unnamedNearest(index, members, attribute, *labels)});
            // A shot belongs to one group at most. Each round removes at least 8 rows, so the loop
            // ends even with a high limit.
            for (std::size_t row : best) remaining[row] = false;
            left -= best.size();
        }
        return groups;
    });
}

} // namespace tarnix
