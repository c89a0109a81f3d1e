/*
 * Looks up an outcome's word in a table and derives the exit status from the outcome's place in
 * the enumeration.
 */
#include "insert/outcome.h"

#include <array>
#include <utility>

namespace tarnix {

namespace {

constexpr std::array<std::pair<Outcome, std::string_view>, 5> words{{
    {Outcome::inserted, "inserted"},
    {Outcome::connected, "connected"},
    {Outcome::finalCutNotOpen, "final-cut-not-open"},
    {Outcome::notAllowed, "not-allowed"},
    {Outcome::noPaste, "no-paste"},
}};

} // namespace

std::string_view toText(Outcome outcome) {
    for (const auto& [known, word] : words)
        if (known == outcome) return word;
    return {};
}

// Compares by declaration order, so moving an enumerator can change the status.
int exitStatus(Outcome outcome) { return outcome > Outcome::connected ? 1 : 0; }

} // namespace tarnix
