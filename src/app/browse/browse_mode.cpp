/*
 * Gives the browse modes their lower-case names; a value outside the enum falls past the switch
 * and reads as "results".
 */
#include "app/browse/browse_mode.h"

namespace tarnix {

std::string_view toText(Browse browse) {
    switch (browse) {
    case Browse::results:
        return "results";
    case Browse::day:
        return "day";
    case Browse::groups:
        return "groups";
    case Browse::people:
        return "people";
    case Browse::words:
        return "words";
    case Browse::best:
        return "best";
    }
    return "results";
}

} // namespace tarnix
