/*
 * Gives export formats their names and file kinds, and reads, prints, measures and hashes handle
 * lengths. The extension rules rest on isXMEML, which splits the formats into two document kinds.
 * parse turns typed text into handles and argument turns them back into text, with zero held as
 * None throughout parsing.
 */
#include "domain/editorial/export_options.h"
#include "domain/base/closed_set.h"

#include <cmath>

#include "domain/base/hashing.h"
#include "domain/base/json.h"
#include "domain/base/text.h"

namespace tarnix {

std::string_view toText(ExportFormat format) {
    switch (format) {
    case ExportFormat::finalCut:
        return "finalCut";
    case ExportFormat::premiere:
        return "premiere";
    case ExportFormat::resolve:
        return "resolve";
    }
    return "finalCut";
}

std::optional<ExportFormat> exportFormatFromText(std::string_view text) { return caseFromText(allExportFormats, text); }

std::string_view displayName(ExportFormat format) {
    switch (format) {
    case ExportFormat::finalCut:
        return "Final Cut Pro";
    case ExportFormat::premiere:
        return "Premiere Pro";
    case ExportFormat::resolve:
        return "DaVinci Resolve";
    }
    return "Final Cut Pro";
}

std::string_view fileExtension(ExportFormat format) { return isXMEML(format) ? "xml" : "fcpxml"; }

bool isXMEML(ExportFormat format) { return format != ExportFormat::finalCut; }

// Only a change of document kind overrides the choice: "Cut.XML" turns Final Cut Pro into Premiere
// Pro but leaves DaVinci Resolve as chosen. A name with neither extension keeps the choice.
ExportFormat exportFormatForName(std::string_view name, ExportFormat chosen) {
    const std::string lower = lowercased(name);
    if (lower.ends_with(".fcpxml")) return ExportFormat::finalCut;
    if (lower.ends_with(".xml") && !isXMEML(chosen)) return ExportFormat::premiere;
    return chosen;
}

std::optional<ExportHandles> ExportHandles::parse(std::string_view typed) {
    const std::string text = lowercased(trimmedSpacesAndTabs(typed));
    // The size test keeps a lone "f" from being read as frames. If the part before the "f" is no
    // whole number or is negative, the text goes on to the seconds reading.
    if (text.size() > 1 && text.back() == 'f') {
        const auto frames = wholeNumberFromText(std::string_view(text).substr(0, text.size() - 1));
        if (frames && *frames >= 0) return *frames == 0 ? ExportHandles{} : ExportHandles{Frames{*frames}};
    }
    std::string_view number = text;
    if (!number.empty() && number.back() == 's') number.remove_suffix(1);
    const auto seconds = numberFromText(number);
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0) return std::nullopt;
    // Zero becomes None because equality tells the variant's kinds apart; this way "0", "0s" and
    // "0f" give equal handles.
    return *seconds == 0 ? ExportHandles{} : ExportHandles{Seconds{*seconds}};
}

std::string ExportHandles::argument() const {
    if (const auto* frames = std::get_if<Frames>(&value)) return std::to_string(frames->count) + "f";
    if (const auto* seconds = std::get_if<Seconds>(&value)) {
        // The bound tested below is strict because 2^63 itself does not fit an int64_t, and
        // converting it would be undefined.
        const double x = seconds->value;
        // Whole seconds print as integers while they fit 64 bits; beyond
        // that, and for fractions, the shortest text that reads back the same.
        if (x == std::trunc(x) && std::abs(x) < 0x1p63) return std::to_string(static_cast<std::int64_t>(x)) + "s";
        return jsonNumber(x) + "s";
    }
    return "0";
}

// 12 frames last 0.5 seconds at 24 fps, and 12 / 25 = 0.48 when fps is 0, negative or not a
// number.
double ExportHandles::seconds(double fps) const {
    if (const auto* frames = std::get_if<Frames>(&value))
        return static_cast<double>(frames->count) / (fps > 0 ? fps : 25);
    if (const auto* seconds = std::get_if<Seconds>(&value)) return seconds->value;
    return 0;
}

const std::vector<std::pair<std::string, ExportHandles>>& ExportHandles::choices() {
    static const std::vector<std::pair<std::string, ExportHandles>> list{
        {"None", ExportHandles{}},
        {"12 Frames", ExportHandles{Frames{12}}},
        {"1 Second", ExportHandles{Seconds{1.0}}},
        {"2 Seconds", ExportHandles{Seconds{2.0}}},
    };
    return list;
}

// Each text comparison here has its partner in the hash: canonicallyEqual with canonicalHash,
// sameText with hashText. Change them together, or equal options may hash apart.
bool ExportOptions::operator==(const ExportOptions& other) const {
    return handles == other.handles && canonicallyEqual(timelineStart, other.timelineStart) &&
           multicam == other.multicam && alternates == other.alternates && sameText(library, other.library);
}

} // namespace tarnix

std::size_t std::hash<tarnix::ExportHandles>::operator()(const tarnix::ExportHandles& handles) const noexcept {
    using namespace tarnix;
    // Starting from the kind's index (None 0, Frames 1, Seconds 2) brings the kind into the hash
    // as well as the amount, so 2 frames and 2 seconds start from different seeds.
    std::size_t seed = handles.value.index();
    if (const auto* frames = std::get_if<ExportHandles::Frames>(&handles.value))
        hashCombine(seed, std::hash<std::int64_t>{}(frames->count));
    if (const auto* seconds = std::get_if<ExportHandles::Seconds>(&handles.value))
        hashCombine(seed, hashDouble(seconds->value));
    return seed;
}

std::size_t std::hash<tarnix::ExportOptions>::operator()(const tarnix::ExportOptions& options) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<ExportHandles>{}(options.handles);
    hashCombine(seed, canonicalHash(options.timelineStart));
    hashCombine(seed, std::hash<bool>{}(options.multicam));
    hashCombine(seed, std::hash<bool>{}(options.alternates));
    hashCombine(seed, hashText(options.library));
    return seed;
}
