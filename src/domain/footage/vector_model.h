#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "domain/base/error.h"

namespace tarnix {

// The width of a frame vector.
inline constexpr std::int64_t embeddingDimension = 768;

// A family of embedding vectors kept in the studio; vectors compare only
// within a family written by one model.
enum class VectorFamily { frame, sentence };

std::string_view toText(VectorFamily family);
std::optional<VectorFamily> vectorFamilyFromText(std::string_view text);

// The model that wrote a family's vectors.
struct VectorModel {
    std::string name;
    std::int64_t dimension = 0;

    // "name (768-d)"
    std::string description() const;

    bool operator==(const VectorModel& other) const;
};

// The vectors stored in the studio were made by another model than the
// running one.
class VectorModelMismatch : public Error {
public:
    VectorModelMismatch(VectorFamily family, VectorModel held, VectorModel current);

    VectorFamily family;
    VectorModel held;
    VectorModel current;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::VectorModel> {
    std::size_t operator()(const tarnix::VectorModel& model) const noexcept;
};
