/*
 * Answers what one shot has to say for an attribute word of a query, as value words or as a
 * number, and decides whether a filter predicate holds. `matches` sends atLeast and atMost to
 * `numericValue` and other operators to `valueNames`, which asks five family functions in turn
 * until one knows the attribute. From a family, an empty optional means "not my attribute", while
 * an empty list means "known, but this shot has no value" and ends the search. Every answer is
 * computed from the AttributeValues passed in, so nothing is cached between calls.
 */
#include "core/search/attribute_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "domain/base/text.h"
#include "domain/footage/camera_motion.h"

namespace tarnix {

namespace {

std::optional<double> numberAttribute(const AttributeValues& values, const std::string& key) {
    return values.entry.number(key);
}

// A multi-valued text attribute holds its values separated by commas.
std::vector<std::string> listAttribute(const AttributeValues& values, const std::string& key) {
    std::vector<std::string> pieces;
    const auto found = values.entry.text.find(key);
    if (found == values.entry.text.end()) return pieces;
    std::string_view rest = found->second;
    // Empty pieces are dropped but white space is kept: "a,,b" gives "a" and "b", while "a, b"
    // gives "a" and " b". A trailing comma leaves an empty rest, which ends the loop without
    // adding a value.
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        if (!piece.empty()) pieces.emplace_back(piece);
        if (comma == std::string_view::npos) return pieces;
        rest.remove_prefix(comma + 1);
    }
}

std::vector<std::string> yesNo(bool flag) { return {flag ? "yes" : "no"}; }

// The cast drops the fraction, so 2.9 gives "2"; it is defined only for values that fit the
// integer type.
std::string integerText(double value) { return std::to_string(static_cast<std::int64_t>(value)); }

// The bounds must ascend, because the first one above the value wins. A value equal to a bound
// belongs to the next band, and NaN, below no bound, gets `otherwise`.
std::string band(double value, std::initializer_list<std::pair<double, const char*>> below, const char* otherwise) {
    for (const auto& [bound, name] : below)
        if (value < bound) return name;
    return otherwise;
}

// Stored values come first, then the rule labels that are not among them yet.
std::vector<std::string> labelFamily(std::string_view family, const AttributeValues& values) {
    std::vector<std::string> names = listAttribute(values, std::string(family));
    for (const auto& [attribute, value] : values.ruleLabels)
        if (attribute == family && std::find(names.begin(), names.end(), value) == names.end()) names.push_back(value);
    return names;
}

// Only the last extension goes: "a.b.mp4" gives "a.b". A name whose only dot comes first, such as
// ".hidden", stays whole.
std::string withoutExtension(const std::string& filename) {
    const std::size_t dot = filename.rfind('.');
    return dot == std::string::npos || dot == 0 ? filename : filename.substr(0, dot);
}

// The query's number as the C library reads it, whatever locale the
// application runs under; leading white space and trailing text are no
// number.
std::optional<double> queryNumber(const std::string& text) {
    // Made once, on first use, and kept for the life of the process. Under a locale with a decimal
    // comma, plain strtod would stop at the dot of "0.5".
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod would skip leading white space by itself, so it has to be refused beforehand.
    if (text.empty() || std::strchr(" \t\n\v\f\r", text.front())) return std::nullopt;
    char* end = nullptr;
    const double number = strtod_l(text.c_str(), &end, cLocale);
    // The whole text must be used up: "12px" stops at "p" and is no number. Forms that strtod
    // reads, such as "1e3", do pass.
    if (end != text.c_str() + text.size()) return std::nullopt;
    return number;
}

// Only the name is lowercased here, so `value` must already be in lower case to match. Camera and
// model accept a part of the name, clip accepts its beginning ("img_2" hits "img_2041"), and other
// attributes need the whole word.
bool hits(std::string_view attribute, const std::string& value, const std::string& name) {
    const std::string lower = lowercased(name);
    if (lower == value) return true;
    if (attribute == "camera" || attribute == "model") return lower.find(value) != std::string::npos;
    if (attribute == "clip") return lower.starts_with(value);
    return false;
}

// Each family of attributes answers the names of its own; none for an
// attribute of another family.
using List = std::vector<std::string>;
using Names = std::optional<List>;

// What the clip's file says of itself.
Names clipNames(std::string_view attribute, const AttributeValues& values) {
    const Clip& clip = values.entry.clip;
    if (attribute == "camera") return List{values.cameraLabel};
    if (attribute == "model") {
        if (!clip.cameraModel || clip.cameraModel->empty()) return List{};
        return List{lowercased(*clip.cameraModel)};
    }
    if (attribute == "kind") return List{std::string(toText(clip.kind))};
    if (attribute == "orientation") {
        if (clip.kind == MediaKind::audio) return List{};
        // A square picture counts as landscape, since only a width below the height makes a
        // portrait.
        return List{clip.width < clip.height ? "portrait" : "landscape"};
    }
    if (attribute == "res") {
        if (clip.kind == MediaKind::audio) return List{};
        // The shorter side decides, so turning the camera does not change the answer: 1080x1920
        // and 1920x1080 both have side 1080, which is not below 1080 but below 1440, hence
        // "1080p".
        const auto side = static_cast<double>(std::min(clip.width, clip.height));
        return List{band(side, {{720, "sd"}, {1080, "720p"}, {1440, "1080p"}, {2160, "1440p"}}, "4k")};
    }
    if (attribute == "fps") {
        if (clip.kind != MediaKind::video || !(clip.fps > 0)) return List{};
        // The word is rounded while `numericValue` keeps the stored rate: 29.97 equals "30" here
        // but is not at least 30 there.
        return List{std::to_string(std::lround(clip.fps))};
    }
    if (attribute == "dur") {
        const TimeRange& range = values.entry.shot.range;
        char text[64];
        std::snprintf(text, sizeof text, "%.1f", range.end - range.start);
        return List{text};
    }
    if (attribute == "project") return List{std::to_string(clip.projectID.raw)};
    return std::nullopt;
}

Names timeNames(std::string_view attribute, const AttributeValues& values, const UserCalendar& calendar) {
    if (attribute == "hour") {
        const auto hour = shotHour(values, calendar);
        if (!hour) return List{};
        return List{std::to_string(*hour)};
    }
    if (attribute == "time") {
        const auto hour = shotHour(values, calendar);
        if (!hour) return List{};
        // Night appears twice because it wraps around midnight: hours 0 to 4 fall under the first
        // bound and 21 to 23 under none.
        return List{band(static_cast<double>(*hour),
                         {{5, "night"}, {11, "morning"}, {14, "midday"}, {17, "afternoon"}, {21, "evening"}}, "night")};
    }
    if (attribute == "date") {
        if (!values.dateKey) return List{};
        return List{*values.dateKey};
    }
    return std::nullopt;
}

// Names given by people: folders, file names, tags, labels, people,
// chapters.
Names wordNames(std::string_view attribute, const AttributeValues& values) {
    if (attribute == "folder") return List{values.folder};
    if (attribute == "clip") return List{lowercased(withoutExtension(values.entry.clip.filename))};
    if (attribute == "tag") {
        // Project and clip tags may repeat each other; that changes no match, as one hit is
        // enough.
        std::vector<std::string> names;
        for (const auto& tag : values.tags) names.push_back(lowercased(tag));
        for (const auto& tag : values.entry.tags) names.push_back(lowercased(tag));
        return names;
    }
    if (attribute == "person" || attribute == "speaker") return listAttribute(values, std::string(attribute));
    if (attribute == "speakers") {
        const auto speakers = numberAttribute(values, "speakers");
        if (!speakers) return List{};
        return List{integerText(*speakers)};
    }
    if (attribute == "subject" || attribute == "setting" || attribute == "framing" || attribute == "activity")
        return labelFamily(attribute, values);
    if (attribute == "chapter") {
        if (!values.chapter) return List{};
        return List{*values.chapter};
    }
    if (attribute == "suggested") {
        if (!values.suggestion) return List{};
        // Two words, so that a query can ask for any suggestion with "reject" or for one
        // particular reason.
        return List{"reject", std::string(toText(*values.suggestion))};
    }
    return std::nullopt;
}

// What was measured in the frames and the sound.
Names pictureNames(std::string_view attribute, const AttributeValues& values) {
    if (attribute == "move") {
        const auto framing = values.entry.text.find("framing");
        // The labels depend on the stored framing as well as on the numbers; when there are none
        // to give, the attribute is still answered, with an empty list.
        const auto moves = CameraMotion::labels(
            values.entry.numeric,
            framing == values.entry.text.end() ? std::nullopt : std::optional<std::string>(framing->second));
        return moves.value_or(List{});
    }
    if (attribute == "motion") {
        const auto motion = numberAttribute(values, "motion");
        if (!motion) return List{};
        return List{band(*motion, {{0.02, "static"}, {0.06, "slow"}, {0.15, "moving"}}, "fast")};
    }
    if (attribute == "bright") {
        const auto luma = numberAttribute(values, "luma");
        if (!luma) return List{};
        return List{band(*luma, {{0.2, "dark"}, {0.35, "dim"}, {0.7, "normal"}}, "bright")};
    }
    // A shot without a face count answers "0" rather than nothing, and without a face size it
    // answers "none" below.
    if (attribute == "faces") return List{integerText(numberAttribute(values, "faces").value_or(0))};
    if (attribute == "face") {
        const double size = numberAttribute(values, "face_size").value_or(0);
        if (!(size > 0)) return List{"none"};
        return List{band(size, {{0.15, "small"}, {0.35, "medium"}}, "closeup")};
    }
    if (attribute == "focus") {
        const auto sharpness = numberAttribute(values, "sharpness");
        if (!sharpness) return List{};
        return List{*sharpness < 0.02 ? "soft" : "sharp"};
    }
    if (attribute == "level") {
        const auto rms = numberAttribute(values, "rms");
        if (!rms) return List{};
        // The bounds are negative and still ascend: -40 is quiet, -25 normal, and -20 already
        // loud.
        return List{band(*rms, {{-38, "quiet"}, {-20, "normal"}}, "loud")};
    }
    return std::nullopt;
}

// The yes/no attributes answer with a word in either case, so a query can ask for "no" as well as
// "yes".
Names flagNames(std::string_view attribute, const AttributeValues& values) {
    if (attribute == "text") {
        const auto found = values.entry.text.find("text");
        return yesNo(found != values.entry.text.end() && !found->second.empty());
    }
    if (attribute == "speech") return yesNo(values.hasSpeech);
    if (attribute == "sound") return List{values.soundLabels.begin(), values.soundLabels.end()};
    if (attribute == "unused") return yesNo(values.entry.unused);
    if (attribute == "excluded") return yesNo(values.entry.clip.excluded);
    if (attribute == "rejected") return yesNo(values.entry.shot.rejected);
    if (attribute == "annotated") return yesNo(values.entry.annotated);
    if (attribute == "seen") return yesNo(values.entry.seen);
    return std::nullopt;
}

} // namespace

std::optional<std::int64_t> shotHour(const AttributeValues& values, const UserCalendar& calendar) {
    const auto& recorded = values.entry.clip.recordedAt;
    if (!recorded) return std::nullopt;
    // The shot's offset in its clip is added to the clip's date: a shot 90 minutes into a clip
    // begun at 10:45 starts at 12:15 and gives 12.
    return calendar.fields(Date{recorded->secondsSince1970 + values.entry.shot.range.start}).hour;
}

std::string dayKey(Date date, const UserCalendar& calendar) {
    const UserCalendar::Fields fields = calendar.fields(date);
    char text[32];
    // Zero padding makes text order equal date order for years of four digits.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(fields.year), static_cast<int>(fields.month),
                  static_cast<int>(fields.day));
    return text;
}

std::string folderWord(std::string_view path) {
    std::vector<std::string_view> pieces;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        // A slash at the very front marks an empty piece, so leading and doubled slashes add
        // nothing. "/Trip/Day1/a.mp4" gives the pieces Trip, Day1 and a.mp4, and the last but one
        // becomes "day1".
        if (slash != 0) pieces.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return pieces.size() < 2 ? std::string() : lowercased(pieces[pieces.size() - 2]);
}

std::vector<std::string> valueNames(std::string_view attribute, const AttributeValues& values,
                                    const UserCalendar& calendar) {
    // No attribute word belongs to two families, so their order does not affect the answer. A new
    // word must keep to one family, or the later one is never reached.
    if (auto names = clipNames(attribute, values)) return std::move(*names);
    if (auto names = timeNames(attribute, values, calendar)) return std::move(*names);
    if (auto names = wordNames(attribute, values)) return std::move(*names);
    if (auto names = pictureNames(attribute, values)) return std::move(*names);
    if (auto names = flagNames(attribute, values)) return std::move(*names);
    return {};
}

std::vector<std::string> allValueNames(const AttributeValues& values) {
    std::vector<std::string> names;
    for (const char* family : {"subject", "activity", "setting", "framing"})
        for (std::string& name : labelFamily(family, values))
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    return names;
}

// Gives the measured number behind the word bands, so "bright" compares the luma itself.
// Attributes without a number give nothing, which makes every comparison on them fail.
std::optional<double> numericValue(std::string_view attribute, const AttributeValues& values,
                                   const UserCalendar& calendar) {
    if (attribute == "dur") return values.entry.shot.range.end - values.entry.shot.range.start;
    if (attribute == "fps") return values.entry.clip.fps;
    if (attribute == "hour") {
        const auto hour = shotHour(values, calendar);
        if (!hour) return std::nullopt;
        return static_cast<double>(*hour);
    }
    // A missing face count compares as 0, whereas a missing face size, below, has no number and
    // satisfies no comparison.
    if (attribute == "faces") return numberAttribute(values, "faces").value_or(0);
    if (attribute == "speakers") return numberAttribute(values, "speakers");
    if (attribute == "motion") return numberAttribute(values, "motion");
    if (attribute == "bright") return numberAttribute(values, "luma");
    if (attribute == "face") return numberAttribute(values, "face_size");
    if (attribute == "focus") return numberAttribute(values, "sharpness");
    if (attribute == "level") return numberAttribute(values, "rms");
    return std::nullopt;
}

bool matches(const FilterPredicate& predicate, const AttributeValues& values, const UserCalendar& calendar) {
    if (predicate.op == FilterPredicate::Op::atLeast || predicate.op == FilterPredicate::Op::atMost) {
        const auto number = numericValue(predicate.attribute, values, calendar);
        // Without a number both directions fail, so atMost is not the negation of atLeast. Only
        // the first value serves as the bound, and the bound itself is included.
        if (!number || predicate.values.empty()) return false;
        const auto bound = queryNumber(predicate.values.front());
        if (!bound) return false;
        return predicate.op == FilterPredicate::Op::atLeast ? *number >= *bound : *number <= *bound;
    }
    const std::vector<std::string> names = valueNames(predicate.attribute, values, calendar);
    bool hit = false;
    for (const std::string& value : predicate.values) {
        hit = std::any_of(names.begin(), names.end(),
                          [&](const std::string& name) { return hits(predicate.attribute, value, name); });
        if (hit) break;
    }
    // Several values are alternatives, and the negative form negates the whole: with values a and
    // b it holds only when neither hits. A shot without names therefore passes it.
    return predicate.op == FilterPredicate::Op::equals ? hit : !hit;
}

} // namespace tarnix
