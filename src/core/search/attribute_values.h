#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/user_calendar.h"
#include "domain/editorial/reject_suggestions.h"
#include "domain/search/filter_predicate.h"
#include "domain/search/index_entry.h"

namespace tarnix {

// What the query language can ask about one shot of the search index: the
// stored facts of the shot and its clip and the values the index derives.
struct AttributeValues {
    IndexEntry entry;
    std::string cameraLabel; // lower case; may be empty
    std::vector<std::string> tags; // the project's, beside the clip's in entry.tags
    std::set<std::string> soundLabels;
    bool hasSpeech = false;
    std::vector<std::pair<std::string, std::string>> ruleLabels; // (label family, value)
    std::optional<std::string> chapter;
    std::optional<RejectReason> suggestion;
    std::optional<std::string> dateKey;
    std::string folder;
};

// The value words of one shot for one attribute word; none for a word it
// does not know.
std::vector<std::string> valueNames(std::string_view attribute, const AttributeValues& values,
                                    const UserCalendar& calendar = UserCalendar::current());
// The value words of the four label families, each kept at its first
// appearance only.
std::vector<std::string> allValueNames(const AttributeValues& values);
// The number that ">" and "<" compare.
std::optional<double> numericValue(std::string_view attribute, const AttributeValues& values,
                                   const UserCalendar& calendar = UserCalendar::current());
bool matches(const FilterPredicate& predicate, const AttributeValues& values,
             const UserCalendar& calendar = UserCalendar::current());
// The hour the shot starts at; nothing without a recording date.
std::optional<std::int64_t> shotHour(const AttributeValues& values,
                                     const UserCalendar& calendar = UserCalendar::current());
// "2024-05-03".
std::string dayKey(Date date, const UserCalendar& calendar = UserCalendar::current());
// The clip's parent folder, lower case; empty for a path of one piece.
std::string folderWord(std::string_view path);

} // namespace tarnix
