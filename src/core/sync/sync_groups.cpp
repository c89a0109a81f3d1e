/*
 * Turns pairwise offsets into groups of clips that share one clock. Usable measurements and
 * hand-set rows become edges, a union-find splits the clips into connected components, and a
 * component of two or more clips gets a reference and rows. A cheapest-path search from that
 * reference chains offsets and rates along the edges, so a clip never compared directly with the
 * reference still gets a place. Nothing is kept between calls.
 */
#include "core/sync/sync_groups.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace tarnix {

namespace {

// A hand-set sync outranks any measurement.
constexpr double handSetConfidence = 2.0;
// Charged per edge on top of 1 - confidence. Two links of confidence 0.9 cost 2 × (0.25 + 0.1) =
// 0.70 and beat one of 0.4 at 0.25 + 0.6 = 0.85, but lose to one of 0.6 at 0.65.
constexpr double stepCost = 0.25;

// A moment t seconds into the clip lies at offset + rate × t on the reference, so the defaults
// describe the reference itself. The cost only steers the search and is not written to a row.
struct Placement {
    double offset = 0;
    double rate = 1;
    double confidence = 1;
    double cost = 0;
};

} // namespace

// Follows parents up to a clip that is its own parent or has no entry. On the way it points clips
// at their grandparents, so the table changes and later lookups take fewer steps.
ClipID SyncGroups::root(ClipID clip, std::unordered_map<ClipID, ClipID>& parents) {
    for (;;) {
        const auto parent = parents.find(clip);
        if (parent == parents.end() || parent->second == clip) return clip;
        const auto grandparent = parents.find(parent->second);
        if (grandparent != parents.end()) parent->second = grandparent->second;
        clip = parent->second;
    }
}

ClipID SyncGroups::mostCommon(const std::vector<ClipID>& ids) {
    std::map<std::int64_t, std::int64_t> counts;
    for (ClipID id : ids) ++counts[id.raw];
    // The map runs from the smallest id up and only a higher count replaces the best, so 7, 3, 7,
    // 3 gives 3.
    auto best = counts.begin();
    for (auto entry = counts.begin(); entry != counts.end(); ++entry)
        if (entry->second > best->second) best = entry;
    return ClipID(best->first);
}

namespace {

// The edges worth joining: confident measurements and hand-set syncs, both
// ends among the clips that may be grouped.
std::vector<SyncEdge> usableEdges(const std::unordered_map<ClipID, double>& weights, const std::vector<SyncEdge>& edges,
                                  const std::vector<ClipSync>& kept, double minimumConfidence) {
    const auto known = [&](ClipID clip) { return weights.contains(clip); };
    std::vector<SyncEdge> usable;
    for (const SyncEdge& edge : edges)
        if (edge.confidence >= minimumConfidence && edge.a != edge.b && known(edge.a) && known(edge.b))
            usable.push_back(edge);
    // The row places its clip on its reference's clock, so the reference is the edge's a and the
    // clip its b. The confidence threshold is not applied here, and a row onto itself joins
    // nothing.
    for (const ClipSync& row : kept)
        if (row.clipID != row.referenceID && known(row.clipID) && known(row.referenceID))
            usable.push_back({row.referenceID, row.clipID, row.offset, row.rate, handSetConfidence});
    return usable;
}

// The clips the edges connect, by root so that the output does not depend
// on hashing.
std::map<std::int64_t, std::vector<ClipID>> components(const std::unordered_map<ClipID, double>& weights,
                                                       const std::vector<SyncEdge>& usable) {
    std::unordered_map<ClipID, ClipID> parents;
    // Each clip starts as its own root, so one without a usable edge ends up alone.
    for (const auto& [clip, weight] : weights) parents[clip] = clip;
    for (const SyncEdge& edge : usable) {
        const ClipID ra = SyncGroups::root(edge.a, parents);
        const ClipID rb = SyncGroups::root(edge.b, parents);
        if (ra != rb) parents[ra] = rb;
    }
    std::map<std::int64_t, std::vector<ClipID>> found;
    for (const auto& [clip, weight] : weights) found[SyncGroups::root(clip, parents).raw].push_back(clip);
    return found;
}

// Every clip's place on the reference's clock along the cheapest chain of
// edges from it: every step costs, and a weak edge costs more, so that two
// strong links beat one weak one. A clip no chain reaches has no place.
std::map<std::int64_t, Placement> placements(ClipID reference, const std::vector<const SyncEdge*>& groupEdges) {
    std::map<std::int64_t, Placement> tentative{{reference.raw, Placement{}}};
    std::set<std::int64_t> settled;
    for (;;) {
        std::optional<std::int64_t> next;
        // Picks the cheapest open clip, the smaller id on a tie. An edge adds at least stepCost,
        // so no later route can undercut a settled clip.
        for (const auto& [clip, placement] : tentative)
            if (!settled.contains(clip) && (!next || placement.cost < tentative.at(*next).cost)) next = clip;
        if (!next) break;
        settled.insert(*next);
        const Placement y = tentative.at(*next);
        for (const SyncEdge* edge : groupEdges) {
            const bool fromA = edge->a.raw == *next;
            if (!fromA && edge->b.raw != *next) continue;
            const std::int64_t other = fromA ? edge->b.raw : edge->a.raw;
            if (settled.contains(other)) continue;
            const double cost = y.cost + stepCost + (edge->confidence < 1 ? 1 - edge->confidence : 0);
            const auto current = tentative.find(other);
            if (current != tentative.end() && !(cost < current->second.cost)) continue;
            Placement placed;
            if (fromA) {
                // Puts the edge's a-time into y's mapping. With y at offset 10, rate 2 and an edge
                // of offset 3, rate 0.5, the clip lands at 10 + 2 × 3 = 16 with rate 1.
                placed.offset = y.offset + y.rate * edge->offset;
                placed.rate = y.rate * edge->rate;
            } else {
                // Walks the edge from b to a, so its mapping is inverted first. With y at offset
                // 10, rate 1 and an edge of offset 4, rate 2, a lands at 10 - 4 / 2 = 8 with rate
                // 0.5.
                placed.offset = y.offset - y.rate * edge->offset / edge->rate;
                placed.rate = y.rate / edge->rate;
            }
            // A chain is as trustworthy as its weakest link; the cap at 1 keeps handSetConfidence
            // out of the rows.
            placed.confidence = std::min({edge->confidence, 1.0, y.confidence});
            placed.cost = cost;
            tentative[other] = placed;
        }
    }
    // Every clip a chain reached was settled before the loop ended.
    return tentative;
}

// One component's rows: kept records unchanged, the reference's own row,
// and a measured row for every other member a chain reaches.
std::vector<ClipSync> groupRows(std::vector<ClipID> members, const std::unordered_map<ClipID, double>& weights,
                                const std::vector<SyncEdge>& usable, const std::vector<ClipSync>& kept) {
    std::sort(members.begin(), members.end(), [](ClipID x, ClipID y) { return x.raw < y.raw; });
    std::set<std::int64_t> memberSet;
    for (ClipID clip : members) memberSet.insert(clip.raw);
    const auto inGroup = [&](ClipID clip) { return memberSet.contains(clip.raw); };

    std::vector<ClipSync> keptHere;
    for (const ClipSync& row : kept)
        if (inGroup(row.clipID) && inGroup(row.referenceID)) keptHere.push_back(row);
    ClipID reference;
    if (!keptHere.empty()) {
        std::vector<ClipID> named;
        for (const ClipSync& row : keptHere) named.push_back(row.referenceID);
        reference = SyncGroups::mostCommon(named);
    } else {
        // Members are sorted by id and only a greater weight wins, so equal weights leave the
        // smallest id as reference.
        reference = members.front();
        for (ClipID clip : members)
            if (weights.at(clip) > weights.at(reference)) reference = clip;
    }

    std::vector<const SyncEdge*> groupEdges;
    for (const SyncEdge& edge : usable)
        if (inGroup(edge.a) && inGroup(edge.b)) groupEdges.push_back(&edge);
    const std::map<std::int64_t, Placement> placed = placements(reference, groupEdges);

    std::vector<ClipSync> rows;
    for (ClipID member : members) {
        // Looked up before the other cases, so a hand-set row wins over a computed placement, even
        // for the reference.
        const auto own =
            std::find_if(keptHere.begin(), keptHere.end(), [&](const ClipSync& row) { return row.clipID == member; });
        if (own != keptHere.end()) {
            rows.push_back(*own);
        } else if (member == reference) {
            rows.push_back(ClipSync::reference(reference));
        } else if (const auto place = placed.find(member.raw); place != placed.end()) {
            rows.push_back({member, reference, place->second.offset, place->second.rate, place->second.confidence,
                            ClipSync::Assigned::automatic, ClipSync::Basis::audio});
        }
    }
    return rows;
}

} // namespace

std::vector<std::vector<ClipSync>> SyncGroups::groups(const std::unordered_map<ClipID, double>& weights,
                                                      const std::vector<SyncEdge>& edges,
                                                      const std::vector<ClipSync>& kept, double minimumConfidence) {
    const std::vector<SyncEdge> usable = usableEdges(weights, edges, kept, minimumConfidence);
    std::vector<std::vector<ClipSync>> result;
    for (auto& [rootID, members] : components(weights, usable)) {
        if (members.size() < 2) continue;
        std::vector<ClipSync> rows = groupRows(std::move(members), weights, usable, kept);
        // The sort below reads front() of each group, so an empty one must not get in.
        if (!rows.empty()) result.push_back(std::move(rows));
    }
    std::stable_sort(result.begin(), result.end(), [](const auto& x, const auto& y) {
        return x.front().referenceID.raw < y.front().referenceID.raw;
    });
    return result;
}

} // namespace tarnix
