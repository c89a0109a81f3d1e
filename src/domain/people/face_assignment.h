#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tarnix {

// Who tied a face or a speaker turn to a person. The text form is the JSON
// string and the value of the "assigned" columns.
enum class FaceAssignment {
    user, // the user confirmed the person
    automatic, // "auto": the matcher assigned the person
};

inline constexpr std::array<FaceAssignment, 2> allFaceAssignments{FaceAssignment::user, FaceAssignment::automatic};

std::string_view toText(FaceAssignment assignment);
std::optional<FaceAssignment> faceAssignmentFromText(std::string_view text);

void to_json(nlohmann::json& json, FaceAssignment assignment);
void from_json(const nlohmann::json& json, FaceAssignment& assignment);

} // namespace tarnix
