/*
 * Turns vector families into text and back, and defines when two vector models are the same: name
 * and dimension must both agree. VectorModelMismatch carries the two models that disagree.
 */
#include "domain/footage/vector_model.h"
#include "domain/base/closed_set.h"

#include <utility>

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

std::string_view toText(VectorFamily family) {
    switch (family) {
    case VectorFamily::frame:
        return "frame";
    case VectorFamily::sentence:
        return "sentence";
    }
    // Reached only by a value outside the enum.
    return "frame";
}

std::optional<VectorFamily> vectorFamilyFromText(std::string_view text) {
    // A new family must be added to this list as well as to toText, or its text will not be read
    // back.
    return caseFromText(std::array{VectorFamily::frame, VectorFamily::sentence}, text);
}

std::string VectorModel::description() const { return name + " (" + std::to_string(dimension) + "-d)"; }

bool VectorModel::operator==(const VectorModel& other) const {
    return canonicallyEqual(name, other.name) && dimension == other.dimension;
}

// The message names no model; a handler that needs the details reads them from the fields.
VectorModelMismatch::VectorModelMismatch(VectorFamily family, VectorModel held, VectorModel current)
    : Error("This studio was indexed by an earlier version of Tarnix. Reindex to search it."), family(family),
      held(std::move(held)), current(std::move(current)) {}

} // namespace tarnix

std::size_t std::hash<tarnix::VectorModel>::operator()(const tarnix::VectorModel& model) const noexcept {
    std::size_t seed = tarnix::canonicalHash(model.name);
    tarnix::hashCombine(seed, std::hash<std::int64_t>{}(model.dimension));
    return seed;
}
