/*
 * Builds label packs from plain rows and finds them by ID. The accessors rely on the order of
 * all(): its first pack is the core one and the rest are optional.
 */
#include "domain/labels/label_pack.h"

#include <utility>

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

LabelPack LabelPack::fromRows(std::string id, std::string name, std::string detail, std::span<const Row> rows) {
    LabelPack pack{std::move(id), std::move(name), std::move(detail), {}};
    pack.labels.reserve(rows.size());
    for (const Row& row : rows) {
        // The row fills just these fields; ID, threshold and creation time stay absent and the
        // label starts enabled.
        LabelDefinition label;
        label.attribute = row.attribute;
        label.value = row.value;
        label.prompt = row.prompt;
        // Reads pack.id because the id parameter was moved from above.
        label.pack = pack.id;
        pack.labels.push_back(std::move(label));
    }
    return pack;
}

const LabelPack& LabelPack::core() { return all().front(); }

// A view that skips the first pack and copies nothing; three packs in all() give two here. Like
// core, it needs at least one pack to exist.
std::span<const LabelPack> LabelPack::optional() { return std::span<const LabelPack>(all()).subspan(1); }

std::optional<LabelPack> LabelPack::named(std::string_view id) {
    for (const auto& pack : all())
        if (canonicallyEqual(pack.id, id)) return pack;
    return std::nullopt;
}

bool LabelPack::operator==(const LabelPack& other) const {
    // The labels compare in order, so the same labels listed differently make a different pack.
    return canonicallyEqual(id, other.id) && canonicallyEqual(name, other.name) &&
           canonicallyEqual(detail, other.detail) && labels == other.labels;
}

} // namespace tarnix

std::size_t std::hash<tarnix::LabelPack>::operator()(const tarnix::LabelPack& pack) const noexcept {
    using namespace tarnix;
    std::size_t seed = canonicalHash(pack.id);
    hashCombine(seed, canonicalHash(pack.name));
    hashCombine(seed, canonicalHash(pack.detail));
    hashCombine(seed, pack.labels.size());
    for (const auto& label : pack.labels) hashCombine(seed, std::hash<LabelDefinition>{}(label));
    return seed;
}
