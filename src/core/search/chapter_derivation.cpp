/*
 * Sorts each project's footage into chapters and writes the chapter key into every record that
 * gets one. `assignChapters` clears the old result, takes the dated records by project, and forms
 * chapters from runs of clips within a day or from whole months. It then calls
 * `assignUndatedChapters`, which adds clips without a recording date to the chapters found so far,
 * so the dated pass must come first. Both passes refer to records by their position in the vector
 * from `editValues` and gather shot counts and spans in a ChapterMap. Where a project has chapter
 * definitions, their filters decide the names instead of settings and times of day.
 */
#include "core/search/chapter_derivation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "core/search/query_parser.h"
#include "core/search/search_index.h"
#include "domain/base/text.h"
#include "domain/coverage/brief.h"
#include "domain/footage/clip.h"
#include "domain/time/chapters.h"

namespace tarnix {

namespace {

// A shot shorter than this still weighs as much, so that a burst of tiny
// shots cannot outweigh one long one by their count alone.
constexpr double minimumWeight = 0.5;
// The top setting names a stretch only when it holds this share of it.
constexpr double dominance = 0.5;
// Without definitions, dated footage on this many days is chaptered by month.
constexpr std::size_t manyDays = 15;

// A shot of 0.2 seconds weighs 0.5 and one of 8 seconds weighs 8. As no length weighs nothing, a
// list with at least one shot has a total above zero.
double shotWeight(const IndexEntry& entry) {
    return std::max(entry.shot.range.end - entry.shot.range.start, minimumWeight);
}

// The clip must have a recording date, which is read unchecked; the callers pass dated footage
// only. A negative duration becomes an empty span, so the end never lies before the start.
Chapters::Span clipSpan(const Clip& clip) {
    const double start = clip.recordedAt->secondsSince1970;
    return {start, start + std::max(clip.duration, 0.0)};
}

// Chapters by key in the order they were first added.
class ChapterMap {
public:
    // The pointer goes into the vector and is good only until the next `add`, which may move the
    // chapters.
    Chapter* find(const std::string& key) {
        const auto found = at_.find(key);
        return found == at_.end() ? nullptr : &chapters_[found->second];
    }
    // The index is taken before the push, so it is that of the new chapter, and the key is read
    // before the chapter is moved away. The key must be new: a second chapter of the same key
    // would be listed but never found.
    void add(Chapter chapter) {
        at_.emplace(chapter.key, chapters_.size());
        chapters_.push_back(std::move(chapter));
    }
    bool empty() const { return chapters_.empty(); }
    // Leaves the key table pointing at chapters that are gone, so the map must not be used
    // afterwards.
    std::vector<Chapter> take() { return std::move(chapters_); }

private:
    std::vector<Chapter> chapters_;
    std::unordered_map<std::string, std::size_t> at_;
};

// Counts `shots` more into the chapter of `key`, widening its span to hold
// [start, end]; a new chapter takes the span as it is.
void count(ChapterMap& map, const std::string& key, const std::string& name, std::optional<Date> start,
           std::optional<Date> end, std::int64_t shots) {
    Chapter* chapter = map.find(key);
    if (!chapter) {
        map.add(Chapter{key, name, start, end, shots});
        return;
    }
    chapter->shots += shots;
    // A missing date never replaces a known one, and a chapter without dates takes the first it is
    // given. Adding 5 to 15 to a chapter of 10 to 20 gives 5 to 20.
    if (start && (!chapter->start || start->secondsSince1970 < chapter->start->secondsSince1970))
        chapter->start = start;
    if (end && (!chapter->end || end->secondsSince1970 > chapter->end->secondsSince1970)) chapter->end = end;
}

// Each definition's filters: those of all its signs.
std::vector<std::vector<FilterPredicate>> definitionPredicates(const std::vector<ChapterDefinition>& definitions) {
    std::vector<std::vector<FilterPredicate>> predicates;
    for (const ChapterDefinition& definition : definitions) {
        // Added even when the signs yield no filters, so that position d here stays that of
        // definition d.
        std::vector<FilterPredicate>& own = predicates.emplace_back();
        for (const std::string& sign : definition.signs)
            for (FilterPredicate& predicate : QueryParser::parse(sign).predicates) own.push_back(std::move(predicate));
    }
    return predicates;
}

// Per definition, the share of the entries' weight it matches.
std::vector<double> scoreRow(const std::vector<std::size_t>& positions, const std::vector<AttributeValues>& values,
                             const std::vector<std::vector<FilterPredicate>>& predicates,
                             const UserCalendar& calendar) {
    // A shot counts for a definition when any one of its filters matches, and it may count for
    // several, so a row can add up to more than 1. With 6 seconds matching out of 8, the score is
    // 0.75.
    std::vector<double> row(predicates.size(), 0.0);
    double total = 0;
    for (const std::size_t position : positions) {
        const double weight = shotWeight(values[position].entry);
        total += weight;
        for (std::size_t d = 0; d < predicates.size(); ++d)
            if (std::any_of(predicates[d].begin(), predicates[d].end(), [&](const FilterPredicate& predicate) {
                    return matches(predicate, values[position], calendar);
                }))
                row[d] += weight;
    }
    // Reached with no entries; dividing by zero would turn the scores into NaN.
    if (total <= 0) return std::vector<double>(predicates.size(), 0.0);
    for (double& score : row) score /= total;
    return row;
}

// The key and name of the setting that holds at least half the entries'
// weight; ties go to the value first in text order.
std::optional<std::pair<std::string, std::string>> dominantSetting(const std::vector<std::size_t>& positions,
                                                                   const std::vector<AttributeValues>& values,
                                                                   const UserCalendar& calendar) {
    // An ordered map, because the search for the top below keeps the first of equal weights and so
    // depends on text order.
    std::map<std::string, double> weights;
    double total = 0;
    for (const std::size_t position : positions) {
        const double weight = shotWeight(values[position].entry);
        total += weight;
        // A shot with two settings gives its full weight to both, so the weights can add up to
        // more than the total.
        for (const std::string& name : valueNames("setting", values[position], calendar)) weights[name] += weight;
    }
    const std::pair<const std::string, double>* top = nullptr;
    for (const auto& setting : weights)
        if (!top || setting.second > top->second) top = &setting;
    // Exactly half is enough: 4 of 8 seconds name the stretch, 3.9 do not.
    if (total <= 0 || !top || top->second < dominance * total) return std::nullopt;
    std::string key = top->first;
    // Only the key gets hyphens: "living room" has the key "living-room", while the name keeps its
    // space.
    std::replace(key.begin(), key.end(), ' ', '-');
    return std::pair(std::move(key), Brief::capitalized(top->first));
}

std::unordered_map<std::string, std::size_t> definitionIndex(const std::vector<ChapterDefinition>& definitions) {
    std::unordered_map<std::string, std::size_t> index;
    // `emplace` keeps the first position when two definitions share a key.
    for (std::size_t d = 0; d < definitions.size(); ++d) index.emplace(definitions[d].key, d);
    return index;
}

std::vector<Chapter> byStart(std::vector<Chapter> chapters) {
    std::stable_sort(chapters.begin(), chapters.end(), [](const Chapter& a, const Chapter& b) {
        const auto start = [](const Chapter& c) {
            // Chapters without a start sort after all dated ones, and the stable sort keeps them
            // in the order they came.
            return c.start ? c.start->secondsSince1970 : std::numeric_limits<double>::infinity();
        };
        return start(a) < start(b);
    });
    return chapters;
}

} // namespace

// Dated chapters are ordered by time alone; the undated ones are then fitted in between by their
// definition's position, or go to the end when they have none.
std::vector<Chapter> orderChapters(std::vector<Chapter> chapters,
                                   const std::unordered_map<std::string, std::size_t>& definitionIndex) {
    // The largest value, so that chapters without a definition compare as later than any that has
    // one.
    constexpr std::size_t unplaced = std::numeric_limits<std::size_t>::max();
    const auto place = [&](const Chapter& chapter) {
        const auto found = definitionIndex.find(chapter.key);
        return found == definitionIndex.end() ? unplaced : found->second;
    };
    std::vector<Chapter> ordered;
    std::vector<Chapter> undated;
    for (Chapter& chapter : chapters) (chapter.start ? ordered : undated).push_back(std::move(chapter));
    ordered = byStart(std::move(ordered));
    std::stable_sort(undated.begin(), undated.end(),
                     [&](const Chapter& a, const Chapter& b) { return place(a) < place(b); });
    for (Chapter& chapter : undated) {
        const std::size_t position = place(chapter);
        if (position == unplaced) {
            ordered.push_back(std::move(chapter));
            continue;
        }
        // Walks back from the end over chapters whose definition comes later, and over those
        // without one. With definitions a, b, c and dated chapters a, c, an undated b passes c (2
        // > 1), stops at a (0), and lands between them.
        auto at = ordered.end();
        while (at != ordered.begin() && place(*std::prev(at)) > position) --at;
        ordered.insert(at, std::move(chapter));
    }
    return ordered;
}

std::pair<std::string, std::string> monthKey(Date date, const UserCalendar& calendar) {
    const UserCalendar::Fields fields = calendar.fields(date);
    char key[32];
    std::snprintf(key, sizeof key, "%04lld-%02lld", static_cast<long long>(fields.year),
                  static_cast<long long>(fields.month));

    // Every date of a month in the calendar's zone has the month's name, and
    // making the formatter costs far more than using it: this thread keeps
    // the formatter and the names it gave for the last calendar asked.
    struct Named {
        UserCalendar calendar;
        std::unique_ptr<icu::SimpleDateFormat> formatter;
        std::unordered_map<std::string, std::string> names;
    };
    thread_local Named named;
    // The names depend on locale and time zone, so another calendar must replace the formatter and
    // the names together.
    if (!named.formatter || named.calendar != calendar) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(calendar.locale.c_str());
        const std::unique_ptr<icu::DateTimePatternGenerator> patterns(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        // "MMMyyyy" only says which fields are wanted; the generator picks their order and
        // punctuation for the locale. The status is tested first, because there may be no
        // generator to call after a failure.
        const icu::UnicodeString pattern =
            U_SUCCESS(status) ? patterns->getBestPattern(icu::UnicodeString("MMMyyyy"), status) : "MMM yyyy";
        auto formatter = std::make_unique<icu::SimpleDateFormat>(
            U_SUCCESS(status) ? pattern : icu::UnicodeString("MMM yyyy"), locale, status);
        // The formatter takes ownership of the zone. Without the calendar's zone, a date near the
        // end of a month could get the name of a month other than its key's.
        formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)));
        named = {calendar, std::move(formatter), {}};
    }
    auto found = named.names.find(key);
    if (found == named.names.end()) {
        icu::UnicodeString text;
        // ICU counts dates in milliseconds since 1970, hence the factor.
        named.formatter->format(date.secondsSince1970 * 1000.0, text);
        std::string name;
        text.toUTF8String(name);
        found = named.names.emplace(key, std::move(name)).first;
    }
    return {key, found->second};
}

// "2024-05-03" gives the numbers 2024, 5 and 3 and so "May 3"; the year is dropped. A text that
// does not yield exactly three numbers comes back unchanged.
std::string dayLabel(std::string_view dayKey) {
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::vector<std::int64_t> numbers;
    std::size_t from = 0;
    while (from <= dayKey.size()) {
        // The last piece has no hyphen after it; the minimum then sets its end to that of the
        // text, and the step past it ends the loop.
        const std::size_t to = std::min(dayKey.find('-', from), dayKey.size());
        const std::string_view piece = dayKey.substr(from, to - from);
        // Requires plain digits, so a piece with a sign or a space is skipped whatever the number
        // reader would accept.
        const bool digits = !piece.empty() && piece.find_first_not_of("0123456789") == std::string_view::npos;
        if (digits) {
            if (const auto number = wholeNumberFromText(piece)) numbers.push_back(*number);
        }
        from = to + 1;
    }
    if (numbers.size() != 3) return std::string(dayKey);
    // Keeps the table index in range: month 0 reads as Jan and 13 as Dec.
    const std::int64_t month = std::clamp<std::int64_t>(numbers[1], 1, 12);
    return std::string(months[month - 1]) + " " + std::to_string(numbers[2]);
}

namespace {

using Predicates = std::vector<std::vector<FilterPredicate>>;
using KeyAndName = std::pair<std::string, std::string>;

// One day's clips in first appearance, each with its entries, and the
// runs of footage they make.
struct DayRuns {
    // `spans` runs parallel to this list, and the numbers in `runs` are indexes into both.
    // `runEntries` runs parallel to `runs` but holds positions in the records.
    std::vector<ClipID> clips;
    std::unordered_map<ClipID, std::vector<std::size_t>> ofClip;
    std::vector<Chapters::Span> spans; // per clip
    std::vector<std::vector<std::size_t>> runs; // of clips
    std::vector<std::vector<std::size_t>> runEntries;
};

DayRuns dayRuns(const std::vector<std::size_t>& entries, const std::vector<AttributeValues>& records) {
    DayRuns day;
    for (const std::size_t position : entries) {
        const ClipID clip = records[position].entry.clip.id;
        // The test must come before the next line, which creates the clip's entry; the other way
        // round no clip would ever be listed.
        if (!day.ofClip.contains(clip)) day.clips.push_back(clip);
        day.ofClip[clip].push_back(position);
    }
    for (const ClipID clip : day.clips) day.spans.push_back(clipSpan(records[day.ofClip[clip].front()].entry.clip));
    day.runs = Chapters::group(day.spans, Chapters::gap, Chapters::span);
    for (const auto& run : day.runs) {
        std::vector<std::size_t>& all = day.runEntries.emplace_back();
        for (const std::size_t c : run)
            all.insert(all.end(), day.ofClip[day.clips[c]].begin(), day.ofClip[day.clips[c]].end());
    }
    return day;
}

// Without definitions a run is named for its setting, else for the time of
// day in the middle of its clips.
std::vector<KeyAndName> namedRuns(const DayRuns& dayRuns, const std::string& day, bool severalDays,
                                  const std::vector<AttributeValues>& records, const UserCalendar& calendar) {
    std::vector<KeyAndName> names;
    for (std::size_t r = 0; r < dayRuns.runs.size(); ++r) {
        auto named = dominantSetting(dayRuns.runEntries[r], records, calendar);
        if (!named) {
            std::vector<double> middles;
            for (const std::size_t c : dayRuns.runs[r])
                middles.push_back((dayRuns.spans[c].start + dayRuns.spans[c].end) * 0.5);
            std::sort(middles.begin(), middles.end());
            // Takes the median, which a single very long or stray clip hardly moves. For an even
            // number it is the upper of the two in the middle: of four, the third.
            const auto hour = calendar.fields(Date{middles[middles.size() / 2]}).hour;
            named = Chapters::timeOfDay(static_cast<int>(hour));
        }
        // Footage of several days keeps each day's mornings apart.
        if (severalDays) named = std::pair(day + "-" + named->first, dayLabel(day) + " " + named->second);
        names.push_back(std::move(*named));
    }
    return names;
}

std::vector<KeyAndName> definedRuns(const DayRuns& dayRuns, const std::vector<ChapterDefinition>& definitions,
                                    const Predicates& predicates, const std::vector<AttributeValues>& records,
                                    const UserCalendar& calendar) {
    // One row per run, one score per definition. The keys carry no day, so runs of different days
    // given the same definition end up in one chapter.
    std::vector<std::vector<double>> rows;
    for (const auto& all : dayRuns.runEntries) rows.push_back(scoreRow(all, records, predicates, calendar));
    std::vector<KeyAndName> names;
    for (const std::size_t d : Chapters::assign(rows, static_cast<int>(definitions.size())))
        names.emplace_back(definitions[d].key, definitions[d].name);
    return names;
}

// Chapters by runs of footage within each day.
void assignRunChapters(ChapterMap& map, const std::map<std::string, std::vector<std::size_t>>& days,
                       const std::vector<ChapterDefinition>& definitions, std::vector<AttributeValues>& records,
                       const UserCalendar& calendar) {
    const Predicates predicates = definitionPredicates(definitions);
    for (const auto& [day, entries] : days) {
        DayRuns runs = dayRuns(entries, records);
        // The names must line up with the runs, one for each, since the loop below pairs them by
        // index.
        const std::vector<KeyAndName> names = definitions.empty()
                                                  ? namedRuns(runs, day, days.size() >= 2, records, calendar)
                                                  : definedRuns(runs, definitions, predicates, records, calendar);
        for (std::size_t r = 0; r < runs.runs.size(); ++r) {
            const auto& [key, name] = names[r];
            for (const std::size_t c : runs.runs[r]) {
                const std::vector<std::size_t>& clipEntries = runs.ofClip[runs.clips[c]];
                for (const std::size_t position : clipEntries) records[position].chapter = key;
                // Two runs of the same key share a chapter, whose span then also covers the time
                // between them.
                count(map, key, name, Date{runs.spans[c].start}, Date{runs.spans[c].end},
                      static_cast<std::int64_t>(clipEntries.size()));
            }
        }
    }
}

// Chapters by month, for footage of many days.
void assignMonthChapters(ChapterMap& map, const std::vector<std::size_t>& positions,
                         std::vector<AttributeValues>& records, const UserCalendar& calendar) {
    for (const std::size_t position : positions) {
        const IndexEntry& entry = records[position].entry;
        // The shot's own start decides, not the clip's: in a clip begun at 23:55 on 31 May, a shot
        // 600 seconds in starts on 1 June and belongs to June.
        const Date start{entry.clip.recordedAt->secondsSince1970 + entry.shot.range.start};
        const auto [key, name] = monthKey(start, calendar);
        records[position].chapter = key;
        count(map, key, name, start, Date{start.secondsSince1970 + entry.shot.range.end - entry.shot.range.start}, 1);
    }
}

} // namespace

void SearchIndex::assignChapters() {
    chapters_.clear();
    suggestedProjects_.clear();
    std::vector<AttributeValues>& records = editValues();
    // Filters on the chapter attribute read this field while definitions are scored, so keys of
    // the previous run must be gone first. Records that get no chapter below also stay empty this
    // way.
    for (AttributeValues& values : records) values.chapter.reset();

    std::unordered_map<ProjectID, std::vector<std::size_t>> dated;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].entry.clip.recordedAt) dated[records[i].entry.clip.projectID].push_back(i);

    // A lasting empty list lets the reference below bind to either choice without a copy.
    static const std::vector<ChapterDefinition> none;
    for (const auto& [project, positions] : dated) {
        const auto found = chapterDefinitions_.find(project);
        const std::vector<ChapterDefinition>& definitions = found == chapterDefinitions_.end() ? none : found->second;
        std::map<std::string, std::vector<std::size_t>> days;
        // Every record with a recording date must have its day key set by now, as it is read
        // unchecked.
        for (const std::size_t position : positions) days[*records[position].dateKey].push_back(position);
        ChapterMap map;
        // Definitions always lead to runs, however many days there are. Without them, 14 days
        // still go by runs and 15 go by month.
        if (!definitions.empty() || days.size() < manyDays)
            assignRunChapters(map, days, definitions, records, calendar_);
        else
            assignMonthChapters(map, positions, records, calendar_);
        chapters_[project] = byStart(map.take());
    }
    // Needs the dated chapters in place, since it starts from them and adds to them.
    assignUndatedChapters();
}

void SearchIndex::assignUndatedChapters() {
    std::vector<AttributeValues>& records = editValues();
    std::unordered_map<ProjectID, std::vector<std::size_t>> undated;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Clip& clip = records[i].entry.clip;
        // Photos without a date are passed over here as well as in the dated pass, so they stay
        // without a chapter.
        if (!clip.recordedAt && clip.kind != MediaKind::photo) undated[clip.projectID].push_back(i);
    }
    static const std::vector<ChapterDefinition> none;
    for (const auto& [project, positions] : undated) {
        const auto found = chapterDefinitions_.find(project);
        const std::vector<ChapterDefinition>& definitions = found == chapterDefinitions_.end() ? none : found->second;
        const auto predicates = definitionPredicates(definitions);
        ChapterMap map;
        // Starting from the dated chapters lets an undated clip join one by its key. For a project
        // without any, the subscript creates an empty list, which is removed below if nothing is
        // added.
        for (Chapter& chapter : chapters_[project]) map.add(std::move(chapter));

        std::unordered_map<ClipID, std::vector<std::size_t>> ofClip;
        std::map<std::string, std::vector<ClipID>> angles;
        for (const std::size_t position : positions) {
            const Clip& clip = records[position].entry.clip;
            // Lists a clip once, at its first record, so this test too must come before the line
            // that creates its entry. Each angle is then handled as a sequence of its own.
            if (!ofClip.contains(clip.id)) angles[angleName(clip)].push_back(clip.id);
            ofClip[clip.id].push_back(position);
        }
        for (auto& [angle, clips] : angles) {
            // Without dates, the path gives the sequence that the carrying back below relies on.
            // Equal paths are settled by clip ID, which keeps the result the same from run to run.
            std::sort(clips.begin(), clips.end(), [&](ClipID a, ClipID b) {
                const int order = compareNumerically(records[ofClip[a].front()].entry.clip.path,
                                                     records[ofClip[b].front()].entry.clip.path);
                return order != 0 ? order < 0 : a.raw < b.raw;
            });
            std::vector<std::optional<std::pair<std::string, std::string>>> names(clips.size());
            if (!definitions.empty()) {
                std::vector<std::vector<double>> rows;
                for (const ClipID clip : clips) rows.push_back(scoreRow(ofClip[clip], records, predicates, calendar_));
                const auto assigned = Chapters::assign(rows, static_cast<int>(definitions.size()));
                // Finds the first clip that any definition matches at all; the assignment before
                // it has no score to rest on.
                const auto first = std::find_if(rows.begin(), rows.end(), [](const std::vector<double>& row) {
                    return std::any_of(row.begin(), row.end(), [](double score) { return score > 0; });
                });
                // Skips this angle only: none of its clips matched a definition, so they get no
                // chapter, and the other angles go on.
                if (first == rows.end()) continue;
                const auto firstClip = static_cast<std::size_t>(first - rows.begin());
                // Footage before the first recognisable clip belongs with it.
                for (std::size_t c = 0; c < clips.size(); ++c) {
                    // With the first match at clip 2, clips 0, 1 and 2 all take the assignment of
                    // clip 2, and clip 3 onwards take their own.
                    const std::size_t d = assigned[std::max(c, firstClip)];
                    names[c] = std::pair(definitions[d].key, definitions[d].name);
                }
            } else {
                // Each clip is judged alone, and with no date there is no time of day to fall back
                // on, so a clip without a dominant setting stays unnamed. These keys carry no day:
                // "beach" joins a dated chapter of a single day, but not "2024-05-03-beach".
                for (std::size_t c = 0; c < clips.size(); ++c)
                    names[c] = dominantSetting(ofClip[clips[c]], records, calendar_);
            }
            for (std::size_t c = 0; c < clips.size(); ++c) {
                if (!names[c]) continue;
                const std::vector<std::size_t>& clipEntries = ofClip[clips[c]];
                for (const std::size_t position : clipEntries) records[position].chapter = names[c]->first;
                // An undated clip adds to a chapter but never moves its span.
                if (Chapter* chapter = map.find(names[c]->first))
                    chapter->shots += static_cast<std::int64_t>(clipEntries.size());
                else
                    map.add(Chapter{names[c]->first, names[c]->second, std::nullopt, std::nullopt,
                                    static_cast<std::int64_t>(clipEntries.size())});
            }
        }
        // Empty only when the project has neither dated chapters nor a named undated clip; the
        // entry made by the subscript above is then taken out again.
        if (map.empty()) {
            chapters_.erase(project);
            continue;
        }
        // Puts back the list that was moved out above, now with the undated chapters placed.
        // Without definitions these follow the dated ones in the order they were added.
        chapters_[project] = orderChapters(map.take(), definitionIndex(definitions));
    }
}

} // namespace tarnix
