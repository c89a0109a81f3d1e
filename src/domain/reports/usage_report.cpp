/*
 * Folds command runs into counts and medians per calendar day, and turns usage reports into JSON
 * and back. The folding sorts the runs by time and walks them once, while the latest counted
 * search waits for the add_range that answers it; outcome counts are merged in afterwards and the
 * sums rounded last. Writers and readers spell the same JSON keys separately, so a key changed on
 * one side must change on the other. A day's missing count reads as 0, so a misspelt key there
 * goes unnoticed.
 */
#include "domain/reports/usage_report.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "domain/base/statistics.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

// Halves away from zero, as every rounded figure of the report.
double rounded(double value) { return std::round(value); }

// An absent median stays absent instead of becoming 0, which would look like a measured time. A
// median of 12.5 gives 13.
std::optional<double> roundedMedian(std::vector<double> values) {
    if (auto middle = median(std::move(values))) return rounded(*middle);
    return std::nullopt;
}

nlohmann::json dayJSON(const UsageDay& day) {
    nlohmann::json object = {{"day", day.day},
                             {"searches", day.searches},
                             {"found", day.found},
                             {"adds", day.adds},
                             {"exports", day.exports},
                             {"rejects", day.rejects},
                             {"notes", day.notes},
                             {"indexed_s", day.indexedS},
                             {"prep_made", day.prepMade},
                             {"prep_kept", day.prepKept},
                             {"prep_trimmed", day.prepTrimmed},
                             {"prep_swapped", day.prepSwapped},
                             {"prep_moved", day.prepMoved},
                             {"prep_removed", day.prepRemoved},
                             {"prep_claimed", day.prepClaimed},
                             {"prep_replaced", day.prepReplaced}};
    // An absent median leaves its key out rather than writing null, because usageDayFromJSON
    // decides by the key's presence.
    if (day.findMs) object["find_ms"] = *day.findMs;
    if (day.searchMs) object["search_ms"] = *day.searchMs;
    return object;
}

// Only a missing key counts as 0; a key that is present, even with null, goes to readInt64.
std::int64_t countOrZero(const nlohmann::json& object, std::string_view key) {
    return object.contains(key) ? readInt64(object, key) : 0;
}

} // namespace

// The values are given by position while setPrep looks them up by outcome, so this order has to
// follow the one in which PrepOutcomeCounts stores them.
PrepOutcomeCounts UsageDay::prep() const {
    return {{prepMade, prepKept, prepTrimmed, prepSwapped, prepMoved, prepRemoved, prepClaimed, prepReplaced}};
}

void UsageDay::setPrep(const PrepOutcomeCounts& counts) {
    prepMade = counts[PrepOutcome::made];
    prepKept = counts[PrepOutcome::kept];
    prepTrimmed = counts[PrepOutcome::trimmed];
    prepSwapped = counts[PrepOutcome::swapped];
    prepMoved = counts[PrepOutcome::moved];
    prepRemoved = counts[PrepOutcome::removed];
    prepClaimed = counts[PrepOutcome::claimed];
    prepReplaced = counts[PrepOutcome::replaced];
}

nlohmann::json footageJSON(const Footage& footage) {
    return {{"clips", footage.clips},
            {"video_clips", footage.videoClips},
            {"audio_clips", footage.audioClips},
            {"photo_clips", footage.photoClips},
            {"seconds", footage.seconds},
            {"video_seconds", footage.videoSeconds},
            {"audio_seconds", footage.audioSeconds},
            {"bytes", footage.bytes},
            {"bytes_clips", footage.bytesClips},
            {"projects", footage.projects},
            {"stacks", footage.stacks},
            {"selects", footage.selects}};
}

std::string UsageReport::json(bool pretty) const {
    nlohmann::json array = nlohmann::json::array();
    for (const UsageDay& day : days) array.push_back(dayJSON(day));
    const nlohmann::json object = {{"v", v},
                                   {"install", install},
                                   {"app", app},
                                   {"build", build},
                                   {"platform", platform},
                                   {"os", os},
                                   {"footage", footageJSON(footage)},
                                   {"days", array}};
    return writeJson(object, JsonStyle{.pretty = pretty});
}

// The fields are filled by position, so the reads must follow the declaration order of Footage.
// Two integer reads swapped would still compile and mix up the totals.
Footage footageFromJSON(const nlohmann::json& object) {
    return {readInt64(object, "clips"),          readInt64(object, "video_clips"), readInt64(object, "audio_clips"),
            readInt64(object, "photo_clips"),    readDouble(object, "seconds"),    readDouble(object, "video_seconds"),
            readDouble(object, "audio_seconds"), readInt64(object, "bytes"),       readInt64(object, "bytes_clips"),
            readInt64(object, "projects"),       readInt64(object, "stacks"),      readInt64(object, "selects")};
}

UsageDay usageDayFromJSON(const nlohmann::json& object) {
    UsageDay day{readString(object, "day")};
    day.searches = countOrZero(object, "searches");
    day.found = countOrZero(object, "found");
    day.adds = countOrZero(object, "adds");
    day.exports = countOrZero(object, "exports");
    day.rejects = countOrZero(object, "rejects");
    day.notes = countOrZero(object, "notes");
    day.indexedS = object.contains("indexed_s") ? readDouble(object, "indexed_s") : 0;
    if (object.contains("find_ms")) day.findMs = readDouble(object, "find_ms");
    if (object.contains("search_ms")) day.searchMs = readDouble(object, "search_ms");
    PrepOutcomeCounts prep;
    // The keys are built from the outcome words, which must match the suffixes dayJSON spells out,
    // such as prep_made; a word that differed would read as 0.
    for (PrepOutcome outcome : allPrepOutcomes)
        prep[outcome] = countOrZero(object, "prep_" + std::string(toText(outcome)));
    day.setPrep(prep);
    return day;
}

// object.at would throw the JSON library's own exception for a missing footage key. A null value
// is passed on instead, which leaves the failure to the readers in footageFromJSON.
UsageReport usageReportFromJSON(const nlohmann::json& object) {
    UsageReport report{readInt64(object, "v"),
                       readString(object, "install"),
                       readString(object, "app"),
                       readString(object, "build"),
                       readString(object, "platform"),
                       readString(object, "os"),
                       footageFromJSON(object.contains("footage") ? object.at("footage") : nlohmann::json()),
                       {}};
    // Anything but an array is refused, since looping over a JSON object would take its values for
    // days.
    if (!object.contains("days") || !object.at("days").is_array())
        throw DecodingError("The data couldn’t be read because the key \"days\" is missing.");
    for (const auto& day : object.at("days")) report.days.push_back(usageDayFromJSON(day));
    return report;
}

namespace Usage {

bool isCounted(std::string_view action) { return std::find(actions.begin(), actions.end(), action) != actions.end(); }

std::string day(Date date, const UserCalendar& calendar) {
    // The zero padding keeps the map in days() in date order: unpadded, 2024-10-01 would sort
    // before 2024-9-30.
    const auto fields = calendar.fields(date);
    return format("%04lld-%02lld-%02lld", static_cast<long long>(fields.year), static_cast<long long>(fields.month),
                  static_cast<long long>(fields.day));
}

std::vector<UsageDay> days(std::vector<UsageEvent> events, const std::vector<PrepOutcomeEvent>& outcomes,
                           const UserCalendar& calendar) {
    // The walk below needs ascending times, because its cursor only moves forward and a find is
    // matched to an earlier search. Runs at the same time keep their incoming order. The list is a
    // copy, so the caller's order stays.
    std::stable_sort(events.begin(), events.end(), [](const UsageEvent& a, const UsageEvent& b) {
        return a.at.secondsSince1970 < b.at.secondsSince1970;
    });
    // Times of the searches that can push out the one before them. Repeats are left out, so
    // repeating a search does not unseat it.
    std::vector<double> settleList;
    for (const UsageEvent& event : events)
        if (event.action == "search" && !event.isRepeat) settleList.push_back(event.at.secondsSince1970);

    // A day enters the result only through dayOf. One whose searches were all passed over, with no
    // other activity, gets no entry, and its search times go unused.
    std::map<std::string, UsageDay> table;
    auto dayOf = [&](const std::string& key) -> UsageDay& {
        auto found = table.find(key);
        if (found == table.end()) found = table.emplace(key, UsageDay{key}).first;
        return found->second;
    };
    std::map<std::string, std::vector<double>> findTimes;
    std::map<std::string, std::vector<double>> searchTimes;
    // The latest counted search still without a find. Its day is kept because the find is credited
    // there, even when the add_range comes after midnight.
    struct Pending {
        double at;
        std::string day;
    };
    std::optional<Pending> pending;
    std::size_t cursor = 0;

    for (const UsageEvent& event : events) {
        const double at = event.at.secondsSince1970;
        const std::string key = day(event.at, calendar);
        if (event.action == "search") {
            // Stands before the checks below, so the median covers repeats and uncounted searches
            // too.
            searchTimes[key].push_back(event.ms);
            if (event.isRepeat) continue;
            while (cursor < settleList.size() && settleList[cursor] <= at) ++cursor;
            // The cursor now rests on the first later search. With settle at 2, searches at 10, 11
            // and 15 count twice: 10 is dropped because 11 follows within 2 seconds, while 11 and
            // 15 stay. A gap of exactly 2 drops the earlier one; searches at the same instant do
            // not drop each other.
            if (cursor < settleList.size() && settleList[cursor] - at <= settle) continue;
            ++dayOf(key).searches;
            pending = Pending{at, key};
        } else if (event.action == "add_range") {
            ++dayOf(key).adds;
            // A search gets at most one find. After a search at 100, an add_range at 130 records
            // 30000 ms, and another at 140 raises only adds.
            if (pending && at - pending->at <= findWindow) {
                ++dayOf(pending->day).found;
                findTimes[pending->day].push_back((at - pending->at) * 1000);
                pending.reset();
            }
        } else if (event.action == "export_stack") {
            ++dayOf(key).exports;
        } else if (event.action == "reject_shots") {
            ++dayOf(key).rejects;
        } else if (event.action == "add_annotation") {
            ++dayOf(key).notes;
        } else if (event.action == "index_clip") {
            // A negative duration must not lower the day's total.
            dayOf(key).indexedS += std::max(0.0, indexedSeconds(event.detail));
        }
    }
    // setPrep replaces the counts rather than adding to them, which suits one entry per day. Days
    // with outcomes but no commands are created here.
    for (const auto& [key, counts] : PrepOutcomes::byDay(outcomes, calendar)) dayOf(key).setPrep(counts);

    std::vector<UsageDay> result;
    for (auto& [key, usageDay] : table) {
        // Rounding waits for the full sum: three clips of 0.4 seconds give 1, but rounded one by
        // one they would give 0.
        usageDay.indexedS = rounded(usageDay.indexedS);
        if (auto times = findTimes.find(key); times != findTimes.end()) usageDay.findMs = roundedMedian(times->second);
        if (auto times = searchTimes.find(key); times != searchTimes.end())
            usageDay.searchMs = roundedMedian(times->second);
        result.push_back(std::move(usageDay));
    }
    return result;
}

// A single find is enough. Without one, days with counted searches add up and need not be
// consecutive: search counts of 4, 0 and 1 make two such days, which is below the three needed.
bool noticeDue(const std::vector<UsageDay>& days) {
    std::int64_t searchDays = 0;
    for (const UsageDay& day : days) {
        if (day.found > 0) return true;
        if (day.searches > 0) ++searchDays;
    }
    return searchDays >= noticeAfterActiveDays;
}

double indexedSeconds(const std::optional<std::string>& detail) {
    if (!detail) return 0;
    std::size_t start = 0;
    const std::string& text = *detail;
    while (start < text.size()) {
        // The last word has no blank after it, so npos is cut to the text's size, and the step
        // past it ends the loop.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view piece(text.data() + start, end - start);
        if (piece.starts_with("dur=")) {
            // The first "dur=" word decides, even if it is unreadable. Infinity and NaN become 0,
            // as either would spoil the day's sum and make json() throw.
            const auto number = numberFromText(piece.substr(4));
            return number && std::isfinite(*number) ? *number : 0;
        }
        start = end + 1;
    }
    return 0;
}

} // namespace Usage

} // namespace tarnix
