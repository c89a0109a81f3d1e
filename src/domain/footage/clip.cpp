/*
 * Turns media kinds and index states into text and back, reads and writes media kinds as JSON,
 * names the camera angle of a clip, and defines how clips are compared and hashed. The words from
 * toText also go into the JSON and the clip hash, so changing one affects stored data as well as
 * display. Clip equality and the clip hash cover the same fields and have to be changed together.
 */
#include "domain/footage/clip.h"
#include "domain/base/closed_set.h"

#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "domain/base/file_url.h"
#include "domain/base/hashing.h"
#include "domain/base/json.h"
#include "domain/base/text.h"

namespace tarnix {

std::string_view toText(MediaKind kind) {
    switch (kind) {
    case MediaKind::video:
        return "video";
    case MediaKind::audio:
        return "audio";
    case MediaKind::photo:
        return "photo";
    }
    // Reached only by a value that matches none of the cases, such as one made by a cast; a
    // function that returns a value must not run off its end.
    return "video";
}

std::optional<MediaKind> mediaKindFromText(std::string_view text) { return caseFromText(allMediaKinds, text); }

void to_json(nlohmann::json& json, MediaKind kind) { json = std::string(toText(kind)); }

// A value that is not a string and a string that names no kind fail alike with a DecodingError,
// and kind is left as it was.
void from_json(const nlohmann::json& json, MediaKind& kind) {
    const auto parsed = json.is_string() ? mediaKindFromText(json.get_ref<const std::string&>()) : std::nullopt;
    if (!parsed) throw DecodingError("The data couldn’t be read because it isn’t in the correct format.");
    kind = *parsed;
}

std::string_view toText(IndexState state) {
    switch (state) {
    case IndexState::pending:
        return "pending";
    case IndexState::indexing:
        return "indexing";
    case IndexState::indexed:
        return "indexed";
    case IndexState::failed:
        return "failed";
    }
    return "pending";
}

std::optional<IndexState> indexStateFromText(std::string_view text) {
    return caseFromText(std::array{IndexState::pending, IndexState::indexing, IndexState::indexed, IndexState::failed},
                        text);
}

std::string Clip::url() const { return fileURL(path); }

// Takes the first that is present and not empty: the camera label, the camera model, then a name
// cut from the filename. There the extension, the trailing digits and the separators at both ends
// go, so "A_CAM_0042.MOV" becomes "A_CAM".
std::string angleName(const Clip& clip) {
    if (clip.cameraLabel && !clip.cameraLabel->empty()) return *clip.cameraLabel;
    if (clip.cameraModel && !clip.cameraModel->empty()) return *clip.cameraModel;
    const std::string stem = std::filesystem::path(clip.filename).stem().string();
    // A view into stem, which must live until the copy is returned.
    std::string_view name = stem;
    while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.remove_suffix(1);
    const std::size_t first = name.find_first_not_of("_-. ");
    // Nothing but digits and separators was there, as in "0042.mov", so the whole stem "0042"
    // serves as the name rather than an empty one.
    if (first == std::string_view::npos) return stem;
    name = name.substr(first, name.find_last_not_of("_-. ") - first + 1);
    return std::string(name);
}

// Numbers are compared exactly, so a clip with a NaN duration does not equal even itself. The text
// fields go through canonicallyEqual and sameText, and the hash has to treat them in a matching
// way: clips that compare equal must hash alike, or unordered containers would miss them.
bool Clip::operator==(const Clip& other) const {
    return id == other.id && projectID == other.projectID && canonicallyEqual(path, other.path) &&
           canonicallyEqual(filename, other.filename) && duration == other.duration && fps == other.fps &&
           width == other.width && height == other.height && kind == other.kind && hasAudio == other.hasAudio &&
           sameText(cameraModel, other.cameraModel) && recordedAt == other.recordedAt &&
           indexState == other.indexState && sameText(indexError, other.indexError) &&
           indexThrough == other.indexThrough && audioState == other.audioState && faceState == other.faceState &&
           sameText(cameraLabel, other.cameraLabel) && excluded == other.excluded && weight == other.weight &&
           timecode == other.timecode && timecodeRead == other.timecodeRead && sameText(reel, other.reel) &&
           volumeID == other.volumeID;
}

} // namespace tarnix

std::size_t std::hash<tarnix::IndexerID>::operator()(const tarnix::IndexerID& id) const noexcept {
    std::size_t seed = tarnix::canonicalHash(id.token);
    tarnix::hashCombine(seed, std::hash<std::int32_t>{}(id.pid));
    return seed;
}

// Goes through the fields in the order of the equality above. Path and filename use canonicalHash
// rather than the plain string hash, as the counterpart of canonicallyEqual.
std::size_t std::hash<tarnix::Clip>::operator()(const tarnix::Clip& clip) const noexcept {
    using namespace tarnix;
    const auto text = [](std::string_view value) { return std::hash<std::string_view>{}(value); };
    std::size_t seed = std::hash<ClipID>{}(clip.id);
    hashCombine(seed, std::hash<ProjectID>{}(clip.projectID));
    hashCombine(seed, canonicalHash(clip.path));
    hashCombine(seed, canonicalHash(clip.filename));
    hashCombine(seed, hashDouble(clip.duration));
    hashCombine(seed, hashDouble(clip.fps));
    hashCombine(seed, std::hash<std::int64_t>{}(clip.width));
    hashCombine(seed, std::hash<std::int64_t>{}(clip.height));
    hashCombine(seed, text(toText(clip.kind)));
    hashCombine(seed, std::hash<bool>{}(clip.hasAudio));
    hashCombine(seed, hashText(clip.cameraModel));
    // An absent value mixes in absentHash instead of being skipped, so absence too contributes to
    // the seed.
    hashCombine(seed, clip.recordedAt ? std::hash<Date>{}(*clip.recordedAt) : absentHash);
    hashCombine(seed, text(toText(clip.indexState)));
    hashCombine(seed, hashText(clip.indexError));
    hashCombine(seed, hashDouble(clip.indexThrough));
    hashCombine(seed, text(toText(clip.audioState)));
    hashCombine(seed, text(toText(clip.faceState)));
    hashCombine(seed, hashText(clip.cameraLabel));
    hashCombine(seed, std::hash<bool>{}(clip.excluded));
    hashCombine(seed, hashDouble(clip.weight));
    hashCombine(seed, clip.timecode ? std::hash<SourceTimecode>{}(*clip.timecode) : absentHash);
    hashCombine(seed, std::hash<bool>{}(clip.timecodeRead));
    hashCombine(seed, hashText(clip.reel));
    hashCombine(seed, clip.volumeID ? std::hash<VolumeID>{}(*clip.volumeID) : absentHash);
    return seed;
}
