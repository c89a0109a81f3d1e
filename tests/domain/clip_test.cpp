/*
 * Checks the value types for footage and projects: which texts their enums accept, how clips and
 * projects compare and hash, and what is derived from a clip, such as its file URL and the name of
 * its camera angle. Several tests start from sampleClip() and alter what they need, so its values
 * are a shared baseline. Equality and hashing are tested side by side because unordered
 * containers, such as the set of projects at the end, need equal values to have equal hashes.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "domain/base/json.h"
#include "domain/footage/clip.h"
#include "domain/projects/project.h"

namespace tarnix {
namespace {

// Fields not set here keep their defaults, and the change table in EqualityCoversEveryField needs
// those to differ from the values it assigns. The timecode must be present, because one row of
// that table writes through it.
Clip sampleClip() {
    Clip clip;
    clip.id = ClipID(3);
    clip.projectID = ProjectID(1);
    clip.path = "/Volumes/Card/A001.mov";
    clip.filename = "A001.mov";
    clip.duration = 12.5;
    clip.fps = 25;
    clip.width = 1920;
    clip.height = 1080;
    clip.timecode = SourceTimecode(90000, 25, 1, false, SourceTimecode::Origin::container);
    clip.timecodeRead = true;
    return clip;
}

TEST(ClosedSets, ReadOnlyTheirExactTexts) {
    EXPECT_EQ(mediaKindFromText("photo"), MediaKind::photo);
    EXPECT_EQ(indexStateFromText("indexing"), IndexState::indexing);
    for (const char* text : {"Video", "", "video ", "VIDEO"}) {
        EXPECT_FALSE(mediaKindFromText(text)) << text;
        EXPECT_FALSE(indexStateFromText(text)) << text;
    }
    EXPECT_EQ(indexStateFromText("Pending"), std::nullopt);
}

TEST(ClosedSets, MediaKindJson) {
    EXPECT_EQ(writeJson(nlohmann::json(MediaKind::audio)), R"("audio")");
    EXPECT_EQ(parseJson(R"("photo")").get<MediaKind>(), MediaKind::photo);
    EXPECT_THROW(parseJson(R"("Photo")").get<MediaKind>(), DecodingError);
    // Valid JSON of the wrong type raises the same error as an unknown text.
    EXPECT_THROW(parseJson("1").get<MediaKind>(), DecodingError);
}

TEST(Clip, Pictures) {
    Clip clip = sampleClip();
    clip.kind = MediaKind::photo;
    EXPECT_TRUE(clip.hasPicture());
    clip.kind = MediaKind::audio;
    EXPECT_FALSE(clip.hasPicture());
}

TEST(Clip, UrlIsThePathTakenLiterally) {
    Clip clip = sampleClip();
    // A space is not allowed in a URL, # and ? would start a fragment or a query, and % would
    // start an escape. They are therefore encoded, while the slashes stay as separators.
    clip.path = "/Volumes/My Card/#2/take?1%.mov";
    EXPECT_EQ(clip.url(), "file:///Volumes/My%20Card/%232/take%3F1%25.mov");
}

TEST(Clip, EqualityCoversEveryField) {
    const Clip base = sampleClip();
    EXPECT_EQ(base, sampleClip());
    EXPECT_EQ(std::hash<Clip>{}(base), std::hash<Clip>{}(sampleClip()));

    // One change per field; each must make the clips differ.
    struct Change {
        const char* field;
        void (*apply)(Clip&);
    };
    // A new field of Clip needs a row here, or an equality that leaves it out would go unnoticed.
    // The volumeID row shows that an ID of 0 counts as set and differs from the default.
    const Change changes[] = {
        {"id", [](Clip& c) { c.id = ClipID(4); }},
        {"projectID", [](Clip& c) { c.projectID = ProjectID(2); }},
        {"path", [](Clip& c) { c.path = "/Volumes/Card/A002.mov"; }},
        {"filename", [](Clip& c) { c.filename = "A002.mov"; }},
        {"duration", [](Clip& c) { c.duration = 12.75; }},
        {"fps", [](Clip& c) { c.fps = 24; }},
        {"width", [](Clip& c) { c.width = 1280; }},
        {"height", [](Clip& c) { c.height = 720; }},
        {"kind", [](Clip& c) { c.kind = MediaKind::photo; }},
        {"hasAudio", [](Clip& c) { c.hasAudio = true; }},
        {"cameraModel", [](Clip& c) { c.cameraModel = "FX6"; }},
        {"recordedAt", [](Clip& c) { c.recordedAt = Date{1000}; }},
        {"indexState", [](Clip& c) { c.indexState = IndexState::indexed; }},
        {"indexError", [](Clip& c) { c.indexError = "unreadable"; }},
        {"indexThrough", [](Clip& c) { c.indexThrough = 3; }},
        {"audioState", [](Clip& c) { c.audioState = IndexState::failed; }},
        {"faceState", [](Clip& c) { c.faceState = IndexState::indexing; }},
        {"cameraLabel", [](Clip& c) { c.cameraLabel = "A cam"; }},
        {"excluded", [](Clip& c) { c.excluded = true; }},
        {"weight", [](Clip& c) { c.weight = 1.5; }},
        {"timecode", [](Clip& c) { c.timecode->origin = SourceTimecode::Origin::sidecar; }},
        {"timecode absent", [](Clip& c) { c.timecode.reset(); }},
        {"timecodeRead", [](Clip& c) { c.timecodeRead = false; }},
        {"reel", [](Clip& c) { c.reel = "A001"; }},
        {"volumeID", [](Clip& c) { c.volumeID = VolumeID(0); }},
    };
    for (const Change& change : changes) {
        Clip other = base;
        change.apply(other);
        EXPECT_NE(base, other) << change.field;
    }

    // The default weight is 0, which compares equal to -0.0. The hash must therefore treat both
    // zeros alike, although their bits differ.
    Clip other = base;
    other.weight = -0.0;
    EXPECT_EQ(base, other);
    EXPECT_EQ(std::hash<Clip>{}(base), std::hash<Clip>{}(other));
    // NaN equals nothing, itself included, so a clip that holds one is not even equal to itself.
    other.duration = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(other, other);
}

TEST(Clip, TextsCompareUnderCanonicalEquivalence) {
    Clip composed = sampleClip();
    composed.cameraModel = "Caf\xC3\xA9"; // é as one scalar
    Clip decomposed = sampleClip();
    decomposed.cameraModel = "Cafe\xCC\x81"; // e and the combining accent
    EXPECT_EQ(composed, decomposed);
    // A hash over the raw bytes would fail here, since C3 A9 and 65 CC 81 are different bytes for
    // the same character.
    EXPECT_EQ(std::hash<Clip>{}(composed), std::hash<Clip>{}(decomposed));
}

TEST(Clip, AngleNameFromLabelModelOrFileName) {
    struct Case {
        std::optional<std::string> label;
        std::optional<std::string> model;
        std::string filename;
        std::string angle;
    };
    // An empty label or model counts as absent. A file name loses its last extension, then its
    // trailing digits, then the separators at its ends: _take-12.mov goes through _take-12 and
    // _take- to take. If nothing would remain, as with 0042, the digits stay.
    for (const Case& c : std::vector<Case>{
             {"B cam", "FX6", "A001.MOV", "B cam"},
             {"", "FX6", "A001.MOV", "FX6"},
             {std::nullopt, "", "A001_C0042.MOV", "A001_C"},
             {std::nullopt, std::nullopt, "_take-12.mov", "take"},
             {std::nullopt, std::nullopt, "0042.mov", "0042"},
             {std::nullopt, std::nullopt, "clip.v2.mov", "clip.v"},
         }) {
        Clip clip;
        clip.cameraLabel = c.label;
        clip.cameraModel = c.model;
        clip.filename = c.filename;
        EXPECT_EQ(angleName(clip), c.angle) << c.filename;
    }
}

TEST(Project, TagOrderMatters) {
    Project a{ProjectID(1), "Day 1", {"a", "b"}, true, Date{100}, std::nullopt};
    Project b = a;
    b.tags = {"b", "a"};
    EXPECT_NE(a, b);
    b.tags = a.tags;
    EXPECT_EQ(a, b);
    b.openedAt = Date{200};
    EXPECT_NE(a, b);
    // At this point b differs from a in openedAt alone, so the set drops the second a and keeps b.
    std::unordered_set<Project> projects{a, a, b};
    EXPECT_EQ(projects.size(), 2u);
}

} // namespace
} // namespace tarnix
