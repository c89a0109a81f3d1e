/*
 * Records which embedding model produced each family of vectors, so that vectors of two models are
 * not mixed in one family. A process claims a model through recordVectorModel, and writers then
 * call checkClaimedVectorModel before they insert. Both go through the same test, which lets a new
 * model in only while the family's tables are empty.
 */
#include "store/studio_store.h"

namespace tarnix {

namespace {

// The tables that hold each family's vectors, in the order they are asked.
std::vector<std::string> vectorTables(VectorFamily family) {
    switch (family) {
    case VectorFamily::frame: return {"frame_span", "frame"};
    case VectorFamily::sentence: return {"transcript_vec"};
    }
    return {};
}

} // namespace

std::optional<VectorModel> StudioStore::vectorModel(VectorFamily family) {
    Lock lock(mutex_);
    Statement statement = conn_.prepare("SELECT model, dimension FROM vector_model WHERE family = ?");
    statement.bind({toText(family)});
    if (!statement.step()) return std::nullopt;
    return VectorModel{statement.text(0), statement.int64(1)};
}

// An empty result means the claim succeeded; otherwise the result is the different model whose
// vectors are still stored.
std::optional<VectorModel> StudioStore::recordVectorModel(VectorFamily family, const std::string& name, std::int64_t dimension) {
    Lock lock(mutex_);
    const VectorModel model{name, dimension};
    std::optional<VectorModel> held;
    transaction([&] { held = testAndSetVectorModel(family, model); });
    // Remembered only after the transaction succeeded, since later writes are checked against this
    // claim.
    if (!held) claimedModels_[family] = model;
    return held;
}

// Runs inside a transaction, which holds the write lock from its first read
// to its commit.
std::optional<VectorModel> StudioStore::testAndSetVectorModel(VectorFamily family, const VectorModel& model) {
    // Takes the store's mutex again while the caller holds it, so that lock has to be re-entrant.
    const std::optional<VectorModel> held = vectorModel(family);
    if (held == model) return std::nullopt;
    // A different recorded model blocks the change only while some table of the family has a row.
    // With none, the record is simply replaced.
    if (held) {
        for (const std::string& table : vectorTables(family)) {
            const std::vector<bool> stored = conn_.firstColumnBools("SELECT EXISTS (SELECT 1 FROM " + table + ")");
            if (!stored.empty() && stored.front()) return held;
        }
    }
    conn_.run("INSERT OR REPLACE INTO vector_model (family, model, dimension) VALUES (?, ?, ?)",
              {toText(family), model.name, model.dimension});
    return std::nullopt;
}

void StudioStore::checkClaimedVectorModel(VectorFamily family) {
    const auto claimed = claimedModels_.find(family);
    // Without a claim in this process there is nothing to compare with, and the write goes ahead.
    if (claimed == claimedModels_.end()) return;
    // The record is tested again because another process may have changed it since the claim.
    if (auto held = testAndSetVectorModel(family, claimed->second))
        throw VectorModelMismatch(family, std::move(*held), claimed->second);
}

} // namespace tarnix
