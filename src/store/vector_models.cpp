/*
 * Records which model a family's vectors were made with and refuses to swap it while vectors made
 * under the old record are still stored. recordVectorModel tests and writes in one transaction
 * and, when nothing stands in the way, keeps the model as this store's claim.
 * checkClaimedVectorModel later repeats the same test from that claim and throws if the studio has
 * come to hold another model.
 */
#include "store/vector_models.h"
#include "store/internal/vector_models.h"

namespace tarnix {

namespace {

// The tables that hold each family's vectors, in the order they are asked.
std::vector<std::string> vectorTables(VectorFamily family) {
    switch (family) {
    case VectorFamily::frame:
        return {"frame_span", "frame"};
    case VectorFamily::sentence:
        return {"transcript_vec"};
    }
    return {};
}

} // namespace

std::optional<VectorModel> vectorModel(StudioStore& store, VectorFamily family) {
    StudioStore::Guard conn = store.connection();
    return conn->row("SELECT model, dimension FROM vector_model WHERE family = ?", {toText(family)},
                     [](const Statement& row) {
                         return VectorModel{row.text(0), row.int64(1)};
                     });
}

std::optional<VectorModel> recordVectorModel(StudioStore& store, VectorFamily family, const std::string& name,
                                             std::int64_t dimension) {
    StudioStore::Guard conn = store.connection();
    const VectorModel model{name, dimension};
    std::optional<VectorModel> held;
    store.transaction([&] { held = testAndSetVectorModel(store, family, model); });
    // Claimed only once the transaction has returned: if it throws, no claim is left for a model
    // that was not recorded.
    if (!held) store.claimedVectorModels(conn)[family] = model;
    return held;
}

// Runs inside a transaction, which holds the write lock from its first read
// to its commit.
std::optional<VectorModel> testAndSetVectorModel(StudioStore& store, VectorFamily family, const VectorModel& model) {
    StudioStore::Guard conn = store.connection();
    const std::optional<VectorModel> held = vectorModel(store, family);
    if (held == model) return std::nullopt;
    // With {"a", 512} held and {"b", 512} asked, a single row in frame is enough to answer {"a",
    // 512} and write nothing. With frame_span and frame both empty, the old record is replaced.
    if (held) {
        for (const std::string& table : vectorTables(family)) {
            // A table name cannot be bound as a parameter, so it is joined into the text; the
            // names come from the fixed list above.
            if (conn->value<bool>("SELECT EXISTS (SELECT 1 FROM " + table + ")").value_or(false)) return held;
        }
    }
    conn->run("INSERT OR REPLACE INTO vector_model (family, model, dimension) VALUES (?, ?, ?)",
              {toText(family), model.name, model.dimension});
    return std::nullopt;
}

void checkClaimedVectorModel(StudioStore& store, VectorFamily family) {
    StudioStore::Guard conn = store.connection();
    std::map<VectorFamily, VectorModel>& claimedModels = store.claimedVectorModels(conn);
    const auto claimed = claimedModels.find(family);
    // A store that has recorded no model for this family has nothing to compare, so the check
    // passes.
    if (claimed == claimedModels.end()) return;
    if (auto held = testAndSetVectorModel(store, family, claimed->second))
        throw VectorModelMismatch(family, std::move(*held), claimed->second);
}

} // namespace tarnix
