/*
 * Maps each result order to its query text, its display title and its full token. The token is
 * built from the query text, so changing a word in toText also changes what token writes, while
 * titles can change on their own.
 */
#include "domain/search/result_order.h"
#include "domain/base/closed_set.h"

namespace tarnix {

std::string_view toText(ResultOrder order) {
    switch (order) {
    case ResultOrder::best:
        return "best";
    case ResultOrder::oldest:
        return "oldest";
    case ResultOrder::newest:
        return "newest";
    case ResultOrder::longest:
        return "longest";
    case ResultOrder::shortest:
        return "shortest";
    case ResultOrder::name:
        return "name";
    case ResultOrder::imported:
        return "imported";
    }
    // Reached only by a value outside the enumerators, which then reads as best.
    return "best";
}

std::optional<ResultOrder> resultOrderFromText(std::string_view text) { return caseFromText(allResultOrders, text); }

std::string_view title(ResultOrder order) {
    switch (order) {
    case ResultOrder::best:
        return "Best Match";
    case ResultOrder::oldest:
        return "Oldest First";
    case ResultOrder::newest:
        return "Newest First";
    case ResultOrder::longest:
        return "Longest First";
    case ResultOrder::shortest:
        return "Shortest First";
    case ResultOrder::name:
        return "By Name";
    case ResultOrder::imported:
        return "Recently Imported";
    }
    return "Best Match";
}

// For newest, the key "sort", the colon and "newest" join into "sort:newest".
std::string token(ResultOrder order) {
    std::string text(resultOrderKey);
    text += ':';
    text += toText(order);
    return text;
}

} // namespace tarnix
