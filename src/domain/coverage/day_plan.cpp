/*
 * Picks the calendar day with the most shots and cuts it into one part per chapter of that day.
 * Chapters are grouped by the day they start on, the winning day's chapters are put in time order,
 * and each takes an even spread of the clips recorded between its ends. Labels can only be
 * shortened once the parts exist, because sharedLeadingWords has to compare their names together.
 */
#include "domain/coverage/day_plan.h"

#include <algorithm>
#include <map>

namespace tarnix::DayPlan {

namespace {

// Joining the words with single spaces gives the name back exactly, which lets plan erase a shared
// prefix by its length. Double or trailing spaces yield empty words, and an empty name yields one
// empty word.
std::vector<std::string> wordsOf(const std::string& name) {
    std::vector<std::string> words;
    std::size_t from = 0;
    for (;;) {
        const std::size_t space = name.find(' ', from);
        words.push_back(name.substr(from, space == std::string::npos ? std::string::npos : space - from));
        if (space == std::string::npos) return words;
        from = space + 1;
    }
}

struct Dated {
    const Chapter* chapter;
    Date start;
    Date end;
};

} // namespace

std::string sharedLeadingWords(const std::vector<std::string>& names) {
    if (names.size() < 2) return "";
    std::vector<std::vector<std::string>> split;
    for (const std::string& name : names) split.push_back(wordsOf(name));
    std::size_t shared = 0;
    for (;;) {
        const bool sharesNext = std::all_of(split.begin(), split.end(), [&](const std::vector<std::string>& words) {
            // The + 1 holds back a last word: for "Act 1" and "Act 1 Late" only "Act " is shared,
            // since taking "1" as well would leave the first name empty.
            return words.size() > shared + 1 && words[shared] == split.front()[shared];
        });
        if (!sharesNext) break;
        ++shared;
    }
    if (shared == 0) return "";
    std::string answer;
    for (std::size_t k = 0; k < shared; ++k) answer += split.front()[k] + " ";
    return answer;
}

std::optional<std::vector<Part>> plan(const std::vector<Chapter>& chapters, const std::vector<Clip>& clips,
                                      std::int64_t limit, const UserCalendar& calendar) {
    // Each day with its chapters in input order and their shots.
    std::map<double, std::pair<std::vector<Dated>, std::int64_t>> days;
    for (const Chapter& chapter : chapters) {
        if (!chapter.start || !chapter.end) continue;
        // A chapter that runs past midnight counts wholly toward the day it starts on.
        auto& day = days[calendar.startOfDay(*chapter.start).secondsSince1970];
        day.first.push_back({&chapter, *chapter.start, *chapter.end});
        day.second += chapter.shots;
    }
    if (days.empty()) return std::nullopt;
    // The map runs from the earliest day, so the earlier of equal days stays.
    auto busiest = days.begin();
    for (auto day = days.begin(); day != days.end(); ++day)
        if (day->second.second > busiest->second.second) busiest = day;
    std::vector<Dated> chosen = busiest->second.first;
    std::stable_sort(chosen.begin(), chosen.end(), [](const Dated& a, const Dated& b) {
        return a.start.secondsSince1970 < b.start.secondsSince1970;
    });

    std::vector<const Clip*> dated;
    for (const Clip& clip : clips)
        if (clip.recordedAt) dated.push_back(&clip);

    std::vector<Part> parts;
    for (const Dated& entry : chosen) {
        std::vector<const Clip*> members;
        for (const Clip* clip : dated) {
            const double at = clip->recordedAt->secondsSince1970;
            // Both ends are inclusive, so a clip recorded at the instant one part ends and the
            // next begins joins both.
            if (entry.start.secondsSince1970 <= at && at <= entry.end.secondsSince1970) members.push_back(clip);
        }
        std::stable_sort(members.begin(), members.end(), [](const Clip* a, const Clip* b) {
            return a->recordedAt->secondsSince1970 < b->recordedAt->secondsSince1970;
        });
        const auto count = static_cast<std::int64_t>(members.size());
        const std::int64_t shown = std::min(limit, count);
        Part part{*entry.chapter, entry.start, entry.end, {}, entry.chapter->name};
        // Integer steps spread the picks: 10 members with a limit of 4 give indexes 0, 2, 5 and 7.
        // With no members, or a limit of zero or less, the loop is skipped and nothing is divided
        // by zero.
        for (std::int64_t i = 0; i < shown; ++i) part.clips.push_back(members[i * count / shown]->id);
        parts.push_back(std::move(part));
    }

    std::vector<std::string> names;
    for (const Part& part : parts) names.push_back(part.chapter.name);
    const std::size_t shared = sharedLeadingWords(names).size();
    for (Part& part : parts) part.label.erase(0, shared);

    // There is at least one part here, since a day enters the map only together with a chapter.
    double earliest = parts.front().start.secondsSince1970;
    double latest = parts.front().end.secondsSince1970;
    for (const Part& part : parts) {
        earliest = std::min(earliest, part.start.secondsSince1970);
        latest = std::max(latest, part.end.secondsSince1970);
    }
    if (parts.size() < 2 && latest - earliest < minimumSpan) return std::nullopt;
    return parts;
}

} // namespace tarnix::DayPlan
