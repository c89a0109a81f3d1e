/*
 * Carries out the work behind the records that the writers share: listing and searching a multicam
 * group, making keywords, widening a select by its handles and building the export errors.
 * Item::keywords leans on keywordText to clean each text and drop blanks, so it compares finished
 * keywords only. Widening returns a changed copy and leaves the item as it was.
 */
#include "export/fcpxml_item.h"

#include <algorithm>

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix::FCPXML {

namespace {

std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
    // Goes on behind the inserted text, so a replacement that contains the searched text is not
    // replaced again. The searched text must not be empty, as that matches everywhere.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

std::vector<Clip> Multicam::clips() const {
    std::vector<Clip> all;
    for (const Angle& angle : angles)
        for (const Placed& placed : angle.clips) all.push_back(placed.clip);
    return all;
}

std::optional<std::pair<std::size_t, double>> Multicam::locate(ClipID clip) const {
    // A clip placed more than once is reported at its first place, going by angle and then by
    // position.
    for (std::size_t index = 0; index < angles.size(); ++index)
        for (const Placed& placed : angles[index].clips)
            if (placed.clip.id == clip) return std::pair{index, placed.at};
    return std::nullopt;
}

std::optional<std::string> keywordText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view trimmed = trimmedWhitespace(*text);
    if (trimmed.empty()) return std::nullopt;
    // The comma with its blank goes first; the other way round, "a, b" would keep a stray blank
    // after the separator.
    return replacedAll(replacedAll(std::string(trimmed), ", ", partSeparator), ",", partSeparator);
}

std::vector<std::string> Item::keywords() const {
    std::vector<std::string> kept;
    for (const auto* field : {&moment, &chapter}) {
        auto keyword = keywordText(*field);
        // Compared after trimming, so a moment " Vows" and a chapter "Vows" give one keyword.
        if (keyword && std::find(kept.begin(), kept.end(), *keyword) == kept.end()) kept.push_back(std::move(*keyword));
    }
    return kept;
}

Item Item::withHandles(const ExportHandles& handles) const {
    if (clip.kind == MediaKind::photo) return *this;
    const double h = handles.seconds(clip.fps);
    const double start = std::max(range.start - h, 0.0);
    double end = range.end + h;
    // A duration of 0 sets no limit, so the handle is then added in full.
    if (clip.duration > 0) end = std::min(end, clip.duration);
    // A clip's end may cut the handle but never the select: with a 1 s handle, a range ending at
    // 10.2 in a 10 s clip goes to 11.2, back to 10 and ends at 10.2 again.
    end = std::max(end, range.end);

    Item widened = *this;
    widened.range = {start, end};
    // The shift really granted, not the handle asked for: a start of 0.5 with a 1 s handle moves
    // by -0.5, and the other sources move by the same, which keeps them in step.
    const double startShift = start - range.start, endShift = end - range.end;
    for (auto* sources : {&widened.angles, &widened.alternates})
        for (Source& source : *sources) source.range = {source.range.start + startShift, source.range.end + endShift};
    return widened;
}

ExportError::ExportError(Case which, const std::string& sentence, std::vector<Clip> clips)
    : Error(sentence), case_(which), clips_(std::move(clips)) {}

ExportError ExportError::offline(std::vector<Clip> clips) {
    // Read before the clips are moved into the error.
    const std::size_t count = clips.size();
    const std::string sentence =
        "Export needs the drive: " + std::to_string(count) + " clip" + (count == 1 ? "" : "s") + " offline.";
    return ExportError(Case::offline, sentence, std::move(clips));
}

ExportError ExportError::emptyStack() { return ExportError(Case::emptyStack, "The stack is empty."); }

} // namespace tarnix::FCPXML

std::size_t std::hash<tarnix::FCPXML::Multicam>::operator()(const tarnix::FCPXML::Multicam& group) const noexcept {
    // Feeds in the same fields that equality compares, so equal groups hash alike. A field left
    // out of the comparison must stay out of here too.
    std::size_t seed = std::hash<std::string>{}(group.name);
    for (const auto& angle : group.angles) {
        tarnix::hashCombine(seed, std::hash<std::string>{}(angle.name));
        for (const auto& placed : angle.clips) {
            tarnix::hashCombine(seed, std::hash<tarnix::Clip>{}(placed.clip));
            tarnix::hashCombine(seed, tarnix::hashDouble(placed.at));
        }
    }
    return seed;
}
