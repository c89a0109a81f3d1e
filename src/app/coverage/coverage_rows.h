#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "domain/coverage/moment_coverage.h"
#include "domain/editorial/reject_suggestions.h"

namespace tarnix {

// What the coverage sheet shows and decides, apart from its widgets: the
// sheet's rows under the parts of the day, the groups of suggested rejects
// under "Probably not", which moments are left out of Make Stacks, and
// which row is unfolded. A new project starts with its missing moments left
// out; a reload of the same project keeps what the editor chose.
class CoverageRows {
public:
    struct Part {
        std::string text;
    };
    struct Suggested {
        RejectReason reason;
        std::vector<Suggestion> suggestions;
    };
    using Row = std::variant<Part, MomentCoverage, Suggested>;
    // None for a heading, the moment's key, or "suggested/<reason>".
    static std::optional<std::string> identity(const Row& row);

    // What Make Stacks would add: the picks of the moments left in.
    struct Totals {
        std::int64_t selects = 0;
        double seconds = 0;
    };

    std::optional<Coverage> sheet;
    std::vector<Suggestion> suggestions;
    std::vector<Row> rows;
    std::set<std::string> unchecked;
    std::optional<int> unfolded;

    // Builds the rows of a sheet; suggestions not given keep the ones held
    // for the same project and are none for another.
    void load(const Coverage& coverage, const std::optional<std::vector<Suggestion>>& given = std::nullopt);
    // The keys of the moments left in that have picks, in sheet order.
    std::vector<std::string> includedMoments() const;
    Totals totals() const;
    // The row of that identity, if shown.
    std::optional<int> rowOf(const std::string& identity) const;
    // The next row from `from` in that direction that is not a heading;
    // from none, the first or the last. None past either end.
    std::optional<int> nextSelectable(std::optional<int> from, int step) const;
    // Left out when every one of them is in, else the left-out ones go in.
    void toggleAll(const std::vector<std::string>& keys);
    // The moments among these rows, in their order.
    std::vector<MomentCoverage> momentsAt(const std::vector<int>& at) const;
    const Row* at(int row) const;
};

} // namespace tarnix
