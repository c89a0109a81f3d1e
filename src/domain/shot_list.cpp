/*
 * Writes coverage rows as plain text and pairs up two string lists by a longest common
 * subsequence. The two functions are independent and keep no state.
 */
#include "domain/shot_list.h"

#include <algorithm>

namespace tarnix::ShotList {

std::string arrange(const std::vector<Line>& lines, const std::vector<std::pair<std::string, std::string>>& parts) {
    std::vector<std::string> written;
    const std::optional<std::string>* previous = nullptr;
    for (const Line& line : lines) {
        // Only the row just before is compared, so a part that returns later gets its heading
        // again. A row without a part gets no heading.
        if (line.shown && (!previous || *previous != line.shown)) {
            if (!written.empty()) written.emplace_back();
            const auto part =
                std::find_if(parts.begin(), parts.end(), [&](const auto& pair) { return pair.first == *line.shown; });
            // A key that parts does not list serves as its own heading.
            written.push_back((part == parts.end() ? *line.shown : part->second) + ":");
        }
        std::string row = "- " + line.name;
        // Six is what a row makes unless the editor says otherwise.
        if (line.limit != 6) row += " x" + std::to_string(line.limit);
        written.push_back(std::move(row));
        previous = &line.shown;
    }
    std::string text;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (i > 0) text += '\n';
        text += written[i];
    }
    return text;
}

std::vector<std::pair<std::size_t, std::size_t>> align(const std::vector<std::string>& a,
                                                       const std::vector<std::string>& b) {
    if (a.empty() || b.empty()) return {};
    // Cell (i, j) holds the best length for a from i and b from j. The extra zero row and column
    // stand for used-up lists, so filling runs from the end.
    std::vector<std::vector<std::size_t>> longest(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            longest[i][j] = a[i] == b[j] ? longest[i + 1][j + 1] + 1 : std::max(longest[i + 1][j], longest[i][j + 1]);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // For {x, y} and {y, x} both steps tie at 1; i advances and the result is (1, 0).
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] == b[j]) {
            pairs.emplace_back(i++, j++);
        } else if (longest[i + 1][j] < longest[i][j + 1]) {
            ++j;
        } else {
            ++i;
        }
    }
    return pairs;
}

} // namespace tarnix::ShotList
