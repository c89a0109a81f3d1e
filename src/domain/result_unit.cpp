/*
 * Turns a result unit into its word and back; the way back searches through toText, so the words
 * stand in one place.
 */
#include "domain/result_unit.h"

namespace tarnix {

std::string_view toText(ResultUnit unit) {
    switch (unit) {
    case ResultUnit::moments: return "moments";
    case ResultUnit::clips: return "clips";
    }
    return "moments";
}

std::optional<ResultUnit> resultUnitFromText(std::string_view text) {
    for (ResultUnit unit : allResultUnits)
        if (toText(unit) == text) return unit;
    return std::nullopt;
}

} // namespace tarnix
