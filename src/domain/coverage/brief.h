#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/coverage/moment.h"

namespace tarnix {

// One moment a written brief asks for.
struct BriefLine {
    std::string name;
    std::string query;
    std::optional<std::string> chapter; // key of the part of the day it stands under
    std::optional<std::int64_t> limit; // 1 to 50, when the line names a count
    std::vector<std::string> people; // person keys, in the order the line names them
    bool spoken = false;
    std::optional<std::string> fold; // key of the moment on the sheet the line repeats

    MomentPolicy policy() const;

    bool operator==(const BriefLine&) const = default;
};

// Reads a shot list written by hand or pasted from elsewhere: one moment a
// line, with bullets, numbers, checkboxes, headings for parts of the day,
// counts, known people and words that make a line about someone talking.
// Every odd input is read some way or skipped; nothing fails.
namespace Brief {

// What lines are matched against.
struct Context {
    std::vector<Moment> moments; // the rows already on the project's sheet
    std::vector<ChapterDefinition> chapters;
    std::vector<std::string> people; // the studio's people as stored
};

struct Word {
    std::string text; // as written, punctuation included
    std::string lowered; // trimmed of punctuation and possessive, lower-cased; never empty

    bool operator==(const Word&) const = default;
};

std::vector<BriefLine> parse(std::string_view text, const Context& context);
bool hasSeveralLines(std::string_view text);

// The steps parse is made of; shot lists read their lines with them too.
std::vector<std::string> lines(std::string_view text);
std::string stripMarks(std::string_view line);
std::optional<std::string> heading(std::string_view line);
std::optional<std::string> chapter(std::string_view heading, const std::vector<ChapterDefinition>& chapters);
std::pair<std::string, std::optional<std::int64_t>> splitCount(std::string_view line);
std::optional<std::int64_t> countToken(std::string_view token);
std::string clean(std::string_view text);
// A line without either names nothing.
bool hasLetterOrNumber(std::string_view text);
// The key under which names compare: "The First Dances" and "first dance"
// share "first dance".
std::string normal(std::string_view text);
std::string singular(std::string_view word);
// Most words first, so "anna smith" is matched before "anna".
std::vector<std::string> personKeys(const std::vector<std::string>& names);
std::vector<Word> words(std::string_view name);
// Takes the names of known people (and the connectors beside them) out of
// the words and answers their keys in the order they stood.
std::vector<std::string> findPeople(std::vector<Word>& words, const std::vector<std::string>& keys);
bool isSpoken(const std::vector<Word>& words);
std::string query(const std::vector<Word>& words, const std::vector<std::string>& people, bool spoken);
std::string filter(std::string_view attribute, const std::vector<std::string>& values);
std::string capitalized(std::string_view name);

} // namespace Brief

} // namespace tarnix

template <>
struct std::hash<tarnix::BriefLine> {
    std::size_t operator()(const tarnix::BriefLine& line) const noexcept;
};
template <>
struct std::hash<tarnix::Brief::Word> {
    std::size_t operator()(const tarnix::Brief::Word& word) const noexcept;
};
