/*
 * Turns a coverage sheet into a plain text list and works out what an edited list changes. Rows
 * come from lines, arrange prints them, and plan compares the edited text with such rows and
 * returns the changes without applying them. It matches in three passes, from the surest to the
 * loosest: rows in unchanged order, rows moved but still named alike, then own rows reworded in
 * place. Later passes take only what earlier ones left free, so their order matters. Text lines
 * still unmatched become adds, and unclaimed rows become removes.
 */
#include "domain/coverage/shot_list.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <set>

#include "domain/base/text.h"

namespace tarnix::ShotList {

std::string arrange(const std::vector<Line>& lines, const std::vector<std::pair<std::string, std::string>>& parts) {
    std::vector<std::string> written;
    // Null means no row has been written yet, which differs from a previous row that had no part.
    const std::optional<std::string>* previous = nullptr;
    for (const Line& line : lines) {
        // A heading is written only when the part differs from the row before, so rows of one part
        // must stand together or their heading repeats. A row without a part gets no heading and
        // would read as belonging to the heading above it, which is why such rows have to come
        // first.
        if (line.shown && (!previous || *previous != line.shown)) {
            if (!written.empty()) written.emplace_back();
            // A part whose key has no name in parts is headed by the key itself.
            const auto part =
                std::find_if(parts.begin(), parts.end(), [&](const auto& pair) { return pair.first == *line.shown; });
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

// Example: for a = {A, B, C} and b = {B, A, C} both first steps promise length 2, so the walk
// steps in a, drops A and returns (1,0) and (2,2).
std::vector<std::pair<std::size_t, std::size_t>> align(const std::vector<std::string>& a,
                                                       const std::vector<std::string>& b) {
    if (a.empty() || b.empty()) return {};
    // Cell [i][j] is the best length for the tails starting at a[i] and b[j]. The extra row and
    // column of zeros stand for empty tails and keep the i + 1 and j + 1 reads in bounds.
    std::vector<std::vector<std::size_t>> longest(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    // Runs from the end because each cell needs the ones after it.
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            longest[i][j] = a[i] == b[j] ? longest[i + 1][j + 1] + 1 : std::max(longest[i + 1][j], longest[i][j + 1]);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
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

namespace {

// One line of the edited list that makes a row.
struct New {
    std::string name;
    // The key made by MatchKeys, not always the plain folded name.
    std::string normal;
    std::optional<std::string> chapter;
    // Absent when the line gave no count, which leaves a kept row's limit alone.
    std::optional<std::int64_t> limit;
};

// What a line and a row are matched by: the folded name, save where the
// list already holds two rows of one folded name (a project's own "Toast"
// beside the pack's "Toasts"), which keep apart by their written names so
// that neither is taken for a repeat of the other and dropped.
class MatchKeys {
public:
    // A folded name whose second insertion fails is held by more than one row and goes into
    // shared_.
    explicit MatchKeys(const std::vector<Line>& current) {
        std::set<std::string> seen;
        for (const Line& row : current)
            if (!seen.insert(Brief::normal(row.name)).second) shared_.insert(Brief::normal(row.name));
    }

    // Current rows and edited lines must go through the same object, or their keys would not
    // compare.
    std::string operator()(const std::string& name) const {
        std::string normal = Brief::normal(name);
        return shared_.contains(normal) ? lowercased(name) : normal;
    }

private:
    std::set<std::string> shared_;
};

// A heading makes no row but sets the part for the lines below it until the next heading; lines
// before the first heading have no part.
std::vector<New> entries(std::string_view text, const std::vector<ChapterDefinition>& chapters, const MatchKeys& key) {
    std::vector<New> read;
    std::optional<std::string> part;
    for (const auto& line : Brief::lines(text)) {
        const std::string trimmed(trimmedWhitespace(line));
        if (trimmed.empty()) continue;
        if (const auto head = Brief::heading(trimmed)) {
            part = Brief::chapter(*head, chapters);
            continue;
        }
        const auto [rest, limit] = Brief::splitCount(Brief::stripMarks(trimmed));
        const std::string name = Brief::clean(rest);
        // A line left with only punctuation makes no row.
        if (name.empty() || !Brief::hasLetterOrNumber(name)) continue;
        std::string normal = key(name);
        // The first line with a key wins; a later repeat is dropped whole, with its part and
        // count. This keeps the keys in read unique.
        if (std::any_of(read.begin(), read.end(), [&](const New& earlier) { return earlier.normal == normal; }))
            continue;
        read.push_back({Brief::capitalized(name), std::move(normal), part, limit});
    }
    return read;
}

// The query a reworded own row gets: it follows the new name only where the
// old query was made from the old name, so a query written by hand stays.
std::string rewordedQuery(const Line& row, const std::string& name, const std::vector<std::string>& keys) {
    // The query was just the name in some casing, so it becomes the new name as written.
    if (lowercased(row.query) == lowercased(row.name)) return name;
    // Deriving the old name again shows whether the query was generated. The test depends on keys:
    // with other people than when the query was made, it may differ and then stays as if written
    // by hand.
    if (row.query == derive(row.name, keys).first) return derive(name, keys).first;
    return row.query;
}

// The largest size_t, which cannot be an index into the rows.
constexpr auto unmatched = std::numeric_limits<std::size_t>::max();

// For each read line the current row it continues (or unmatched), and which
// current rows are continued.
struct Matching {
    // match is indexed by edited line and claimed by current row. Both must be set together, or a
    // row could be continued twice, or kept and also removed.
    std::vector<std::size_t> match;
    std::vector<bool> claimed;
};

// Rows moved elsewhere in the list keep their identity by name.
void matchMovedRows(Matching& matching, const std::vector<std::string>& currentKeys, const std::vector<New>& read) {
    for (std::size_t n = 0; n < read.size(); ++n) {
        if (matching.match[n] != unmatched) continue;
        for (std::size_t c = 0; c < currentKeys.size(); ++c) {
            if (!matching.claimed[c] && currentKeys[c] == read[n].normal) {
                matching.match[n] = c;
                matching.claimed[c] = true;
                break;
            }
        }
    }
}

// A new name between the same unchanged neighbours is the old row
// reworded; pack rows are the pack's, so they are never reworded.
void matchRewordedRows(Matching& matching, const std::vector<std::pair<std::size_t, std::size_t>>& pairs,
                       const std::vector<Line>& current) {
    // A gap is numbered by how many aligned pairs come before it. With rows A, X, B edited to A,
    // Y, B, both X and Y have one pair before them, so Y continues X if X is an own row.
    std::map<std::size_t, std::deque<std::size_t>> byGap;
    for (std::size_t c = 0; c < current.size(); ++c) {
        if (matching.claimed[c] || !current[c].isOwn) continue;
        const auto gap = std::count_if(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.first < c; });
        byGap[static_cast<std::size_t>(gap)].push_back(c);
    }
    // Lines take the rows of their gap from the front, so several reworded rows keep their order.
    // Extra lines stay unmatched and extra rows stay unclaimed.
    for (std::size_t n = 0; n < matching.match.size(); ++n) {
        if (matching.match[n] != unmatched) continue;
        const auto gap = std::count_if(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.second < n; });
        auto group = byGap.find(static_cast<std::size_t>(gap));
        if (group == byGap.end() || group->second.empty()) continue;
        matching.match[n] = group->second.front();
        group->second.pop_front();
        matching.claimed[matching.match[n]] = true;
    }
}

void addRow(Plan& result, const New& entry, const std::vector<std::string>& personKeys) {
    auto line = derive(entry.name, personKeys).second;
    line.chapter = entry.chapter;
    line.limit = entry.limit;
    // The index is taken before the push below, so it is the place the new row will have in adds.
    result.order.push_back(Plan::Slot::added(result.adds.size()));
    result.adds.push_back(std::move(line));
}

void keepRow(Plan& result, const New& entry, const Line& row, const std::string& rowKey,
             const std::vector<std::string>& personKeys) {
    result.order.push_back(Plan::Slot::existing(row.key));
    // Starts with the row's present name and query, so an edit that changes only the part or count
    // still carries both.
    Plan::Edit edit{row.key, row.name, row.query, std::nullopt, std::nullopt};
    const bool renamed = entry.name != row.name;
    if (renamed) {
        edit.name = entry.name;
        // A change of spelling that leaves the match key alone keeps the query. A pack row can
        // take a new spelling of its name here, but its query stays.
        if (row.isOwn && rowKey != entry.normal) edit.query = rewordedQuery(row, entry.name, personKeys);
    }
    // Assigning an empty entry.chapter still fills the outer optional, so a row moved above every
    // heading counts as changed and leaves its part.
    if (entry.chapter != row.shown) edit.chapter = entry.chapter;
    // A row with limit 4 whose line has no count stays at 4.
    if (entry.limit && *entry.limit != row.limit) edit.limit = entry.limit;
    if (renamed || edit.chapter || edit.limit) result.edits.push_back(std::move(edit));
}

// Whether the rows that stay come in another order than before.
bool reordered(const std::vector<Line>& current, const std::vector<bool>& claimed,
               const std::vector<Plan::Slot>& order) {
    // Only surviving rows are compared, so adding or removing alone is no reordering: A, B, C
    // edited to A, X, C gives A, C both times if B was not continued.
    std::vector<std::string> before;
    for (std::size_t c = 0; c < current.size(); ++c)
        if (claimed[c]) before.push_back(current[c].key);
    std::vector<std::string> after;
    for (const auto& slot : order)
        if (slot.kind == Plan::Slot::Kind::existing) after.push_back(slot.key);
    return before != after;
}

} // namespace

std::vector<Line> lines(const Coverage& coverage) {
    auto sections = coverage.sections();
    // Rows without a part go first because the text has no heading for them, and entries gives no
    // part only to lines above the first heading. The stable partition keeps the sheet's order
    // otherwise.
    std::stable_partition(sections.begin(), sections.end(),
                          [](const Coverage::Section& section) { return !section.chapter; });
    std::vector<Line> result;
    for (const auto& section : sections) {
        std::optional<std::string> shown;
        if (section.chapter) shown = section.chapter->key;
        for (const auto& row : section.rows) {
            const Moment& moment = row.moment;
            result.push_back({moment.key, moment.name, moment.query, shown, moment.policy.limit, moment.isOwn()});
        }
    }
    return result;
}

std::pair<std::string, BriefLine> derive(const std::string& name, const std::vector<std::string>& personKeys) {
    auto words = Brief::words(name);
    auto people = Brief::findPeople(words, personKeys);
    const bool spoken = Brief::isSpoken(words);
    // Must be made before people is moved into the returned line. The query is returned twice,
    // alone for rewordedQuery and inside the line for addRow.
    std::string query = Brief::query(words, people, spoken);
    return {query, BriefLine{name, query, std::nullopt, std::nullopt, std::move(people), spoken, std::nullopt}};
}

Plan plan(std::string_view text, const std::vector<Line>& current, const std::vector<ChapterDefinition>& chapters,
          const std::vector<std::string>& people) {
    const MatchKeys key(current);
    const auto read = entries(text, chapters, key);
    std::vector<std::string> currentKeys;
    for (const Line& row : current) currentKeys.push_back(key(row.name));
    std::vector<std::string> newKeys;
    for (const New& entry : read) newKeys.push_back(entry.normal);

    Matching matching{std::vector<std::size_t>(read.size(), unmatched), std::vector<bool>(current.size(), false)};
    const auto pairs = align(currentKeys, newKeys);
    for (const auto& [c, n] : pairs) {
        matching.match[n] = c;
        matching.claimed[c] = true;
    }
    matchMovedRows(matching, currentKeys, read);
    matchRewordedRows(matching, pairs, current);

    const auto keys = Brief::personKeys(people);
    Plan result;
    // Gives each edited line one slot, in text order. An empty text gives none, so every current
    // row ends up in removes.
    for (std::size_t n = 0; n < read.size(); ++n) {
        if (matching.match[n] == unmatched)
            addRow(result, read[n], keys);
        else
            keepRow(result, read[n], current[matching.match[n]], currentKeys[matching.match[n]], keys);
    }
    for (std::size_t c = 0; c < current.size(); ++c)
        if (!matching.claimed[c]) result.removes.push_back(current[c].key);
    // Needs the finished order, so it comes after the loop.
    result.reordered = reordered(current, matching.claimed, result.order);
    return result;
}

} // namespace tarnix::ShotList
