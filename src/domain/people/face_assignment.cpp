/*
 * Converts an assignment to and from its text, and builds the JSON form on that same text so that
 * the two cannot drift apart.
 */
#include "domain/people/face_assignment.h"
#include "domain/base/closed_set.h"

#include <string>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"

namespace tarnix {

std::string_view toText(FaceAssignment assignment) {
    switch (assignment) {
    case FaceAssignment::user:
        return "user";
    case FaceAssignment::automatic:
        return "auto";
    }
    // Reached only by a value outside the enum, as both cases return above.
    return "auto";
}

std::optional<FaceAssignment> faceAssignmentFromText(std::string_view text) {
    return caseFromText(allFaceAssignments, text);
}

void to_json(nlohmann::json& json, FaceAssignment assignment) { json = std::string(toText(assignment)); }

void from_json(const nlohmann::json& json, FaceAssignment& assignment) {
    const auto parsed = json.is_string() ? faceAssignmentFromText(json.get_ref<const std::string&>()) : std::nullopt;
    // Thrown before the target is written, so a failed read leaves assignment as it was.
    if (!parsed) throw DecodingError("The data couldn’t be read because it isn’t in the correct format.");
    assignment = *parsed;
}

} // namespace tarnix
