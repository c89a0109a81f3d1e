#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "domain/base/date.h"
#include "domain/base/id.h"

namespace tarnix {

// One label of the zero-shot vocabulary: the prompt the text embedder encodes
// and the category value a shot receives when its pictures match it.
struct LabelDefinition {
    std::optional<LabelID> id; // the own row behind it; absent for an unadjusted pack label
    std::string attribute; // "subject", "setting", "framing" or "activity"
    std::string value; // in text normal form when the user made it
    std::string prompt; // blank in an own row that only adjusts a pack label
    std::optional<float> threshold; // absent: the category's threshold applies
    std::optional<std::string> pack; // absent for the user's own labels
    bool enabled = true;
    std::optional<Date> createdAt;

    // The text normal form label values and people's keys are compared in:
    // lower-cased, commas made blanks, split at white space, empty pieces
    // dropped, joined by one blank. "  Getting,Ready " gives "getting ready".
    static std::string clean(std::string_view text);

    // A value, a prompt and one of the four category words.
    bool isComplete() const;
    bool isCustom() const { return !pack; }

    // A definition re-read with another creation time is the same definition.
    bool operator==(const LabelDefinition& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::LabelDefinition> {
    std::size_t operator()(const tarnix::LabelDefinition& label) const noexcept;
};
