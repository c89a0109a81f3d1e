/*
 * Turns a line of key=value settings into coverage options and hands their group fields on to the
 * shot grouping. Parsing copies the start options and apply changes that copy one setting at a
 * time, so a later setting acts on what the earlier ones left. An unknown key or an unreadable
 * number throws, and the caller's start options stay as they were.
 */
#include "core/coverage/coverage_options.h"

#include <cmath>
#include <string>

#include "core/search/ranking_options.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

// Any word not listed here counts as off without an error; the value must already be lower case.
bool isOn(const std::string& value) { return value == "1" || value == "on" || value == "true" || value == "yes"; }

// Only the exact word "0" means none: "0.0" is a setting of zero.
bool isNone(const std::string& value) { return value == "off" || value == "none" || value == "0"; }

void apply(CoverageOptions& options, const OptionSetting& setting) {
    const auto bad = [&] { return RankingError::badOption(std::string(setting.piece)); };
    const std::string& key = setting.key;
    const std::string_view value = setting.value;
    const std::string word = lowercased(value);
    const auto number = [&] {
        const std::optional<double> read = numberFromText(value);
        if (!read) throw bad();
        return *read;
    };
    // Setting one edge value also turns the edge rule on: "edges=off,floor=0.2" ends with the
    // default edges and a floor of 0.2, while "floor=0.2,edges=off" ends with none.
    const auto edge = [&](double SelectEdges::Options::*setting) {
        SelectEdges::Options edges = options.edges.value_or(SelectEdges::Options{});
        edges.*setting = number();
        options.edges = edges;
    };

    if (key == "cut") {
        options.cut = static_cast<float>(number());
    } else if (key == "band") {
        options.band = static_cast<float>(number());
    } else if (key == "depth") {
        // A fraction is cut off, so 12.7 asks for 12. The bound lies just under the largest 64-bit
        // integer, about 9.22e18, because casting a larger, infinite or NaN double would be
        // undefined.
        const double depth = std::trunc(number());
        if (!std::isfinite(depth) || std::abs(depth) >= 9.2e18) throw bad();
        options.depth = static_cast<std::int64_t>(depth);
    } else if (key == "edges") {
        options.edges =
            isOn(word) ? options.edges.value_or(SelectEdges::Options{}) : std::optional<SelectEdges::Options>{};
    } else if (key == "floor") {
        edge(&SelectEdges::Options::floor);
    } else if (key == "cap") {
        edge(&SelectEdges::Options::cap);
    } else if (key == "handle") {
        edge(&SelectEdges::Options::handle);
    } else if (key == "whip") {
        edge(&SelectEdges::Options::whip);
    } else if (key == "settled") {
        edge(&SelectEdges::Options::settled);
    } else if (key == "answer") {
        options.answer = isNone(word) ? std::nullopt : std::optional(static_cast<float>(number()));
    } else if (key == "split") {
        options.groupSplit = isNone(word) ? std::nullopt : std::optional(number());
    } else if (key == "merge") {
        options.groupMerge = isNone(word) ? std::nullopt : std::optional(static_cast<float>(number()));
    } else if (key == "couple") {
        options.coupleIsWedding = isOn(word);
    } else if (key == "cards") {
        options.noCards = isOn(word);
    } else if (key == "names") {
        // One switch for four fields, which later settings can still change: "names=on,split=0.7"
        // keeps the split at 0.7, the other order ends at 0.5.
        const bool on = isOn(word);
        options.groupSplit = on ? std::optional(0.5) : std::nullopt;
        options.groupMerge = on ? std::optional(0.85f) : std::nullopt;
        options.coupleIsWedding = on;
        options.noCards = on;
    } else {
        throw bad();
    }
}

} // namespace

CoverageOptions CoverageOptions::parse(std::string_view text, const CoverageOptions& start) {
    CoverageOptions options = start;
    forEachOptionSetting(text, [&](const OptionSetting& setting) { apply(options, setting); });
    return options;
}

GroupOptions CoverageOptions::grouping() const {
    GroupOptions options;
    options.splitShare = groupSplit;
    options.mergeAlike = groupMerge;
    options.coupleIsWedding = coupleIsWedding;
    options.noCards = noCards;
    return options;
}

} // namespace tarnix
