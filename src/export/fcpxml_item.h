#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/base/error.h"
#include "domain/editorial/export_options.h"
#include "domain/footage/clip.h"
#include "domain/time/time_range.h"

// What the interchange writers read: timelines of selects with everything
// an editor gets beside each one. Both the FCPXML and the XMEML writer take
// these records.
namespace tarnix::FCPXML {

inline constexpr std::string_view version = "1.11";

// A note on a select, at seconds of the select's clip.
struct Note {
    double time = 0;
    std::string text;

    bool operator==(const Note&) const = default;
};

// A stretch of another clip that stands beside a select: the same moment on
// another camera, or an alternate take.
struct Source {
    Clip clip;
    TimeRange range;
    std::string name;

    bool operator==(const Source&) const = default;
};

// A marker ready to be written, at a frame of the element that carries it.
struct Mark {
    std::int64_t at = 0;
    std::string value;
    std::optional<std::string> note;
    bool chapter = false;

    bool operator==(const Mark&) const = default;
};

// A sync group as the editor's multicam clip: one angle per camera, each
// holding that camera's clips on the group's common timeline.
struct Multicam {
    struct Placed {
        Clip clip;
        double at = 0; // seconds from the group's start, never negative

        bool operator==(const Placed&) const = default;
    };
    struct Angle {
        std::string name;
        std::vector<Placed> clips; // ascending at

        bool operator==(const Angle&) const = default;
    };

    std::string name;
    std::vector<Angle> angles;

    // The clips of all angles, angle after angle, repeats kept.
    std::vector<Clip> clips() const;
    // The first angle placing the clip, with where it is placed.
    std::optional<std::pair<std::size_t, double>> locate(ClipID clip) const;

    bool operator==(const Multicam&) const = default;
};

// One select, with what the writers attach to it.
struct Item {
    Clip clip;
    TimeRange range;
    std::vector<Note> notes;
    std::vector<Source> angles;
    std::optional<Multicam> multicam;
    std::vector<Source> alternates;
    std::optional<std::string> section; // the part of the day
    std::optional<std::string> why; // why it was picked
    std::optional<std::string> moment;
    std::optional<std::string> chapter;

    // The moment's and the chapter's keyword, in that order, without repeats.
    std::vector<std::string> keywords() const;
    // The select widened by the handles as far as its clip reaches; angles
    // and alternates move with it.
    Item withHandles(const ExportHandles& handles) const;
};

// Every clip a document of the items names, each once, in first-seen
// order: the selects', and beside each the other cameras' and, with
// alternates on, the other takes'.
std::vector<Clip> referencedClips(const std::vector<Item>& items, const ExportOptions& options);

// One project of a document: its selects in playback order.
struct Timeline {
    std::string name;
    std::vector<Item> items;
};

// A moment or chapter as a keyword: trimmed, with no comma left in it
// (Final Cut Pro splits keywords at commas); nothing when blank.
std::optional<std::string> keywordText(const std::optional<std::string>& text);

// Why a document cannot be written; what() is the sentence shown.
class ExportError : public Error {
public:
    enum class Case { offline, emptyStack };

    static ExportError offline(std::vector<Clip> clips);
    static ExportError emptyStack();

    Case which() const { return case_; }
    // The clips whose files cannot be found; offline only.
    const std::vector<Clip>& offlineClips() const { return clips_; }

private:
    ExportError(Case which, const std::string& sentence, std::vector<Clip> clips = {});

    Case case_;
    std::vector<Clip> clips_;
};

} // namespace tarnix::FCPXML

template <>
struct std::hash<tarnix::FCPXML::Multicam> {
    std::size_t operator()(const tarnix::FCPXML::Multicam& group) const noexcept;
};
