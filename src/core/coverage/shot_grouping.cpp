/*
 * Sorts a project's shots into groups of alike pictures and names each group by attribute words
 * its shots share. groupShots picks the eligible index positions, clusters their mean rows, splits
 * groups that are too large, names what remains and can merge groups with nested words.
 * clusterShots works in a fixed order: seed the centres, move them with k-means, join those that
 * are alike, then gather the members. Groups refer to shots by position, so they hold only for the
 * index they were made from. Two further functions judge a single entry, as a card or against a
 * query vector.
 */
#include "core/coverage/shot_grouping.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

#include "core/search/attribute_values.h"
#include "domain/footage/card_signs.h"
#include "domain/numeric/unit_vector.h"

namespace tarnix {

namespace {

constexpr int dim = static_cast<int>(SearchIndex::dim);

// The attribute words that name groups, in the order a group's words take.
const std::vector<std::string>& namingKeys() {
    // groupWords uses the place in this list as the key's number, so reordering it changes the
    // order of a group's words.
    static const std::vector<std::string> keys{"person", "subject", "activity", "setting", "framing", "sound"};
    return keys;
}

// groupShots adds these to the caller's plain words, so they name no group there.
const std::set<std::string>& builtInPlain() {
    static const std::set<std::string> words{"medium", "speech", "indoor", "sitting", "none", "normal"};
    return words;
}

// Only the direction of the sum matters, so it is scaled to unit length without first dividing by
// the count.
std::vector<float> normalisedSum(const SearchIndex& index, const std::vector<std::size_t>& positions) {
    std::vector<float> sum(dim, 0.0f);
    for (std::size_t position : positions) cblas_saxpy(dim, 1.0f, index.meanRow(position), 1, sum.data(), 1);
    return l2Normalized(std::move(sum));
}

using Counts = std::map<std::string, std::map<std::string, std::size_t>>;

// Per attribute word, how many of the positions carry each value word; a
// shot counts once per word, whatever else it carries: a group is named by
// what its shots share, so a word dropped here can leave it nameless and
// take its row away.
Counts valueCounts(const SearchIndex& index, const std::vector<std::size_t>& positions,
                   const std::vector<std::string>& keys) {
    Counts counts;
    for (std::size_t position : positions)
        for (const std::string& key : keys) {
            std::vector<std::string> names = valueNames(key, index.values(position));
            // unique drops only neighbours, so the names are sorted first; a shot listing a word
            // twice then adds 1.
            std::sort(names.begin(), names.end());
            names.erase(std::unique(names.begin(), names.end()), names.end());
            for (const std::string& name : names) ++counts[key][name];
        }
    return counts;
}

// The most common subject, activity or setting word of the members, when
// common enough.
std::optional<std::string> dominantWord(const SearchIndex& index, const std::vector<std::size_t>& members,
                                        const std::set<std::string>& plain) {
    std::map<std::string, std::size_t> counts;
    for (const auto& [key, names] : valueCounts(index, members, {"subject", "activity", "setting"}))
        for (const auto& [name, count] : names)
            if (!plain.contains(name)) counts[name] += count;
    // The map is in word order and the first maximum wins, so equal counts give the alphabetically
    // first word.
    const auto best = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // At least three in ten members must carry the word: of 10 members 3 suffice and 2 do not. The
    // end check comes first, as there may be no word left to count.
    if (best == counts.end() || static_cast<double>(best->second) < 0.3 * static_cast<double>(members.size()))
        return std::nullopt;
    return best->first;
}

// The first of two alike groups survives with its words and centroid unchanged, so the order given
// decides which one absorbs the other. Absorbed members go after the kept ones, and neither the
// members nor the groups are sorted again.
std::vector<FoundGroup> mergeAlikeGroups(const SearchIndex& index, const std::vector<FoundGroup>& groups,
                                         float threshold) {
    std::vector<FoundGroup> kept;
    std::vector<std::vector<float>> centroids;
    for (const FoundGroup& group : groups) {
        const std::set<std::string> words(group.words.begin(), group.words.end());
        std::vector<float> centroid = normalisedSum(index, group.members);
        bool merged = false;
        for (std::size_t k = 0; k < kept.size() && !merged; ++k) {
            const std::set<std::string> keptWords(kept[k].words.begin(), kept[k].words.end());
            const bool nested = std::includes(words.begin(), words.end(), keptWords.begin(), keptWords.end()) ||
                                std::includes(keptWords.begin(), keptWords.end(), words.begin(), words.end());
            // Equal words merge at any likeness, since the two groups would carry the same name.
            // Otherwise one set must hold the other, say {beach} and {beach, running}, and the
            // directions must be alike too.
            if (words == keptWords || (nested && dot(centroid.data(), centroids[k].data(), dim) >= threshold)) {
                kept[k].members.insert(kept[k].members.end(), group.members.begin(), group.members.end());
                merged = true;
            }
        }
        if (!merged) {
            kept.push_back(group);
            centroids.push_back(std::move(centroid));
        }
    }
    return kept;
}

bool largerFirst(const std::vector<std::size_t>& a, const std::vector<std::size_t>& b) {
    if (a.size() != b.size()) return a.size() > b.size();
    // Equal sizes fall back to the first member's position, so lists of the same size must not be
    // empty.
    return a.front() < b.front();
}

// A group still to be judged. The population is what its words are measured against: at first all
// eligible shots, after a fine split the group it came from. Excluded holds the words that group
// already used.
struct WorkItem {
    std::vector<std::size_t> members;
    std::vector<std::size_t> population;
    std::set<std::string> excluded;
};

// The rows side by side, so that every round scores all of them against
// all centres in one product.
std::vector<float> stackedRows(const SearchIndex& index, const std::vector<std::size_t>& positions) {
    std::vector<float> rows(positions.size() * dim);
    for (std::size_t i = 0; i < positions.size(); ++i)
        std::copy_n(index.meanRow(positions[i]), dim, rows.begin() + static_cast<std::ptrdiff_t>(i * dim));
    return rows;
}

// The row nearest the mean first, then each time the row farthest from
// every centre so far.
std::vector<float> seedCentres(const std::vector<float>& rows, const std::vector<float>& mean, std::size_t seeds) {
    const std::size_t n = rows.size() / dim;
    const auto row = [&](std::size_t i) { return rows.data() + i * dim; };
    std::size_t seed = 0;
    // -2 lies below any dot product of two unit vectors, so the first row compared is taken.
    float bestToMean = -2;
    for (std::size_t i = 0; i < n; ++i)
        if (const float score = dot(row(i), mean.data(), dim); score > bestToMean) {
            bestToMean = score;
            seed = i;
        }
    std::vector<float> centres;
    std::vector<float> nearest(n, -2.0f);
    for (std::size_t c = 0; c < seeds; ++c) {
        centres.insert(centres.end(), row(seed), row(seed) + dim);
        // nearest keeps each row's likeness to its closest centre, so its smallest entry marks the
        // row worst served so far, which becomes the next seed. A row at 0.9 and 0.2 to two
        // centres counts as 0.9.
        for (std::size_t i = 0; i < n; ++i) nearest[i] = std::max(nearest[i], dot(row(i), row(seed), dim));
        seed = static_cast<std::size_t>(std::min_element(nearest.begin(), nearest.end()) - nearest.begin());
    }
    return centres;
}

// Rounds of k-means from the given centres, which move with them; answers
// each row's centre.
std::vector<std::size_t> assignToCentres(const std::vector<float>& rows, std::vector<float>& centres,
                                         std::size_t seeds) {
    const std::size_t n = rows.size() / dim;
    const auto k = static_cast<int>(seeds);
    std::vector<std::size_t> assigned(n, 0);
    std::vector<float> scores(n * seeds);
    // Eight rounds at most. The centres move even in the round that finds no change, so they match
    // the assignment returned.
    for (int round = 0; round < 8; ++round) {
        // Fills a table of n rows by k centres, so the score of row i for centre c sits at i *
        // seeds + c.
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<int>(n), k, dim, 1, rows.data(), dim,
                    centres.data(), dim, 0, scores.data(), k);
        bool changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t best = 0;
            float bestScore = -2;
            for (std::size_t c = 0; c < seeds; ++c)
                if (scores[i * seeds + c] > bestScore) {
                    bestScore = scores[i * seeds + c];
                    best = c;
                }
            changed = changed || assigned[i] != best;
            assigned[i] = best;
        }
        std::vector<float> sums(seeds * dim, 0.0f);
        std::vector<std::size_t> sizes(seeds, 0);
        for (std::size_t i = 0; i < n; ++i) {
            cblas_saxpy(dim, 1.0f, rows.data() + i * dim, 1, sums.data() + assigned[i] * dim, 1);
            ++sizes[assigned[i]];
        }
        for (std::size_t c = 0; c < seeds; ++c) {
            // A centre that lost all its rows stays where it was, as its zero sum has no
            // direction.
            if (sizes[c] == 0) continue;
            std::vector<float> centre(sums.begin() + static_cast<std::ptrdiff_t>(c * dim),
                                      sums.begin() + static_cast<std::ptrdiff_t>((c + 1) * dim));
            centre = l2Normalized(std::move(centre));
            std::copy(centre.begin(), centre.end(), centres.begin() + static_cast<std::ptrdiff_t>(c * dim));
        }
        if (!changed) break;
    }
    return assigned;
}

// Centres at least `threshold` alike are one: each centre's answer is the
// centre that stands for all of them.
std::vector<std::size_t> mergedCentres(const std::vector<float>& centres, std::size_t seeds, float threshold) {
    std::vector<std::size_t> parent(seeds);
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](std::size_t c) {
        while (parent[c] != c) c = parent[c];
        return c;
    };
    // Likeness chains: if centre 0 is like 1 and 1 is like 2, all three end at root 0 even when 0
    // and 2 fall below the threshold.
    for (std::size_t i = 0; i < seeds; ++i)
        for (std::size_t j = i + 1; j < seeds; ++j)
            if (dot(centres.data() + i * dim, centres.data() + j * dim, dim) >= threshold) parent[root(j)] = root(i);
    // Resolved only after all joins, since a root found early may have been joined to another one
    // later.
    std::vector<std::size_t> roots(seeds);
    for (std::size_t c = 0; c < seeds; ++c) roots[c] = root(c);
    return roots;
}

// A group's members nearest its direction first, ties in index order.
std::vector<std::size_t> nearestFirst(const SearchIndex& index, const std::vector<std::size_t>& members) {
    const std::vector<float> direction = normalisedSum(index, members);
    std::vector<std::pair<float, std::size_t>> ranked;
    for (std::size_t position : members)
        ranked.emplace_back(dot(index.meanRow(position), direction.data(), dim), position);
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::size_t> ordered;
    for (const auto& [score, position] : ranked) ordered.push_back(position);
    return ordered;
}

} // namespace

// Derives the number of seeds and the smallest group kept from the number of shots. For 200 shots
// the root of 100 gives 10 seeds, and the smallest size is 3. For 7200 the root of 3600 is 60,
// held to 48 seeds, and the smallest size is 60. At 360 both rules give 3, so the size does not
// jump.
GroupSizes groupSizes(std::size_t eligible) {
    const auto root = static_cast<std::size_t>(std::sqrt(static_cast<double>(eligible / 2)));
    return {std::min<std::size_t>(root <= 3 ? 3 : root, 48), eligible < 360 ? 3 : eligible / 120};
}

// Shots whose group stays below the smallest size are left out of the answer, so the groups need
// not cover all positions.
std::vector<std::vector<std::size_t>> clusterShots(const SearchIndex& index, const std::vector<std::size_t>& positions,
                                                   std::size_t seeds, std::size_t smallest, float threshold) {
    // One shot or none comes back as a single group, whatever the smallest size, as there is
    // nothing to compare.
    if (positions.size() < 2) return {positions};
    const std::vector<float> rows = stackedRows(index, positions);
    std::vector<float> centres = seedCentres(rows, normalisedSum(index, positions), seeds);
    const std::vector<std::size_t> assigned = assignToCentres(rows, centres, seeds);
    // Compares the centres as assignToCentres moved them, so it must run after it.
    const std::vector<std::size_t> merged = mergedCentres(centres, seeds, threshold);

    std::map<std::size_t, std::vector<std::size_t>> byCentre;
    for (std::size_t i = 0; i < positions.size(); ++i) byCentre[merged[assigned[i]]].push_back(positions[i]);
    std::vector<std::vector<std::size_t>> groups;
    for (auto& [centre, members] : byCentre)
        if (members.size() >= smallest) groups.push_back(nearestFirst(index, members));
    std::stable_sort(groups.begin(), groups.end(), largerFirst);
    return groups;
}

std::vector<std::string> groupWords(const SearchIndex& index, const std::vector<std::size_t>& members,
                                    const std::vector<std::size_t>& population, const std::set<std::string>& plain) {
    const Counts memberCounts = valueCounts(index, members, namingKeys());
    const Counts populationCounts = valueCounts(index, population, namingKeys());
    struct Candidate {
        std::size_t key;
        std::string name;
        double score;
    };
    std::vector<Candidate> candidates;
    for (std::size_t key = 0; key < namingKeys().size(); ++key) {
        const auto counted = memberCounts.find(namingKeys()[key]);
        if (counted == memberCounts.end()) continue;
        for (const auto& [name, count] : counted->second) {
            if (plain.contains(name)) continue;
            const double g = static_cast<double>(count) / static_cast<double>(members.size());
            // The members' own count stands in when the population lacks the word, so its share is
            // not taken as zero.
            std::size_t inPopulation = count;
            if (const auto names = populationCounts.find(namingKeys()[key]); names != populationCounts.end())
                if (const auto found = names->second.find(name); found != names->second.end())
                    inPopulation = found->second;
            const double p = static_cast<double>(inPopulation) / static_cast<double>(population.size());
            // The floor keeps a rare word from winning on rarity alone: a share of 0.5 against
            // 0.001 counts as 25 times, not 500.
            const double floored = p <= 0.02 ? 0.02 : p;
            // A word needs half the group and, unless nine in ten carry it, must also be clearly
            // more common than in the population. With 6 of 10 members and 30 of 100 shots, g is
            // 0.6, p is 0.3 and the ratio of 2 passes; the score is 0.6 * ln 3, about 0.66. With
            // 70 of 100 shots the ratio falls below 1 and the word is out.
            if (g >= 0.5 && (g >= 0.9 || g / floored >= 1.25))
                candidates.push_back({key, name, g * std::log(g / floored + 1)});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.score != b.score ? a.score > b.score : a.name < b.name;
    });
    std::set<std::size_t> usedKeys;
    std::set<std::string> takenNames;
    std::vector<Candidate> taken;
    for (const Candidate& candidate : candidates) {
        if (taken.size() == 3) break;
        if (!usedKeys.insert(candidate.key).second) continue;
        if (!takenNames.insert(candidate.name).second) continue;
        taken.push_back(candidate);
    }
    // The score decided which words are taken; from here they follow the order of namingKeys.
    std::stable_sort(taken.begin(), taken.end(), [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
    std::vector<std::string> words;
    for (const Candidate& candidate : taken) words.push_back(candidate.name);
    return words;
}

std::vector<FoundGroup> groupShots(ProjectID project, const GroupOptions& options, const SearchIndex& index) {
    std::vector<std::size_t> eligible;
    for (std::size_t position = 0; position < index.size(); ++position) {
        const AttributeValues& values = index.values(position);
        const IndexEntry& entry = values.entry;
        if (entry.clip.projectID != project || entry.clip.kind == MediaKind::audio || entry.shot.rejected ||
            entry.clip.excluded || values.suggestion)
            continue;
        if (options.noCards && looksLikeCard(index, position)) continue;
        eligible.push_back(position);
    }
    const std::size_t n = eligible.size();
    // With a smallest group of 3, fewer than 6 shots could not form two groups, so none are looked
    // for.
    if (n < 6) return {};
    std::set<std::string> plain = builtInPlain();
    plain.insert(options.plain.begin(), options.plain.end());
    const GroupSizes sizes = groupSizes(n);

    std::vector<WorkItem> work;
    for (std::vector<std::size_t>& members : clusterShots(index, eligible, sizes.seeds, sizes.smallest, 0.92f))
        work.push_back({std::move(members), eligible, {}});
    std::vector<WorkItem> accepted;
    std::size_t splits = 0;
    while (!work.empty()) {
        // Taken from the back, so the parts of a split are judged, and perhaps split again, before
        // older groups.
        WorkItem item = std::move(work.back());
        work.pop_back();
        const std::size_t count = item.members.size();
        // Both rules meet at 1200 shots, where a sixth is 200. Of 2400 shots a group is big above
        // 400.
        const bool big = n < 1200 ? count > 200 : count > n / 6;
        const bool wordless = big && groupWords(index, item.members, eligible, plain).empty();
        // With a share of 0.1 and 1000 shots the limit is 100: a group of 150 is over it, one of
        // exactly 100 is not.
        const bool overShare = options.splitShare && *options.splitShare * static_cast<double>(n) < count;
        const bool enough = count >= 4 * sizes.smallest;
        const bool fine = overShare && enough;
        const bool coarse = !fine && wordless;
        // At most 16 splits are made in a call; after that the groups left are accepted as they
        // stand.
        if (splits >= 16 || (!fine && !coarse)) {
            accepted.push_back(std::move(item));
            continue;
        }
        // A group of 400 gets 6 seeds in a fine split and 2 in a coarse one, always held between 2
        // and 8.
        const std::size_t seeds = std::clamp<std::size_t>(count / (fine ? 60 : 150), 2, 8);
        // A fine split joins centres only from 0.97, so parts that the first clustering at 0.92
        // made one can stay apart.
        std::vector<std::vector<std::size_t>> parts =
            clusterShots(index, item.members, seeds, sizes.smallest, fine ? 0.97f : 0.92f);
        // One part or none is no split: the group is kept whole, including members the clustering
        // left out, and the split count stays as it was.
        if (parts.size() < 2) {
            accepted.push_back(std::move(item));
            continue;
        }
        ++splits;
        std::vector<std::size_t> population = item.population;
        std::set<std::string> excluded = item.excluded;
        // Parts of a fine split must differ from one another, so they are measured against their
        // parent and may not reuse the words that named it. Parts of a coarse split take over the
        // population and exclusions of the group they came from.
        if (fine) {
            population = item.members;
            for (const std::string& word : groupWords(index, item.members, eligible, plain)) excluded.insert(word);
            if (std::optional<std::string> word = dominantWord(index, item.members, plain)) excluded.insert(*word);
        }
        for (std::vector<std::size_t>& part : parts) work.push_back({std::move(part), population, excluded});
    }

    std::vector<FoundGroup> groups;
    for (WorkItem& item : accepted) {
        std::set<std::string> unnaming = plain;
        unnaming.insert(item.excluded.begin(), item.excluded.end());
        std::vector<std::string> words = groupWords(index, item.members, item.population, unnaming);
        if (words.empty()) {
            // A part measured against fewer than all n shots is dropped when no word sets it
            // apart; only a group measured against all of them may fall back to its dominant word.
            if (item.population.size() < n) continue;
            std::optional<std::string> word = dominantWord(index, item.members, plain);
            if (!word) continue;
            words = {*word};
        }
        groups.push_back({std::move(item.members), std::move(words)});
    }
    // The work list leaves the groups out of size order, and mergeAlikeGroups keeps the first of
    // two, so the larger must come first.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const FoundGroup& a, const FoundGroup& b) { return largerFirst(a.members, b.members); });
    if (options.mergeAlike) return mergeAlikeGroups(index, groups, *options.mergeAlike);
    return groups;
}

bool looksLikeCard(const SearchIndex& index, std::size_t position) {
    const AttributeValues& values = index.values(position);
    const IndexEntry& entry = values.entry;
    const auto text = entry.text.find("text");
    const TimeRange range = entry.shot.range;
    const double duration = entry.clip.duration;
    // A shot is at the edge within 0.05 of the clip's start or end. A duration of 0 skips the end
    // test, which would otherwise hold for any shot.
    const bool atEdge = range.start <= 0.05 || (duration > 0 && range.end >= duration - 0.05);
    return CardSigns::looksLikeCard(text == entry.text.end() ? std::string_view{} : std::string_view{text->second},
                                    entry.number("faces"), entry.number("luma"), valueNames("subject", values),
                                    valueNames("activity", values), range.end - range.start,
                                    valueNames("setting", values), atEdge);
}

float centreFrameMatch(const SearchIndex& index, std::size_t position, const std::vector<float>& vector) {
    float best = -1;
    bool any = false;
    for (std::span<const float> frame : index.entry(position).centreEmbeddings()) {
        // Only the length both vectors share is read, so unequal sizes do not run past either end.
        const float score = dot(frame.data(), vector.data(), std::min(frame.size(), vector.size()));
        // The first score replaces -1 outright, even if it is lower, so the starting value stands
        // for an entry without centre frames.
        best = any ? std::max(best, score) : score;
        any = true;
    }
    return best;
}

} // namespace tarnix
