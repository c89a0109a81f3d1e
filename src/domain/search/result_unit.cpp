/*
 * Converts the result unit to its stored text and back; changing a word here affects choices
 * already saved under the old one.
 */
#include "domain/search/result_unit.h"
#include "domain/base/closed_set.h"

namespace tarnix {

std::string_view toText(ResultUnit unit) {
    switch (unit) {
    case ResultUnit::moments:
        return "moments";
    case ResultUnit::clips:
        return "clips";
    }
    return "moments";
}

std::optional<ResultUnit> resultUnitFromText(std::string_view text) { return caseFromText(allResultUnits, text); }

} // namespace tarnix
