#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarnix {

// The editing application an export is written for.
enum class ExportFormat { finalCut, premiere, resolve };

inline constexpr std::array<ExportFormat, 3> allExportFormats{ExportFormat::finalCut, ExportFormat::premiere,
                                                              ExportFormat::resolve};

std::string_view toText(ExportFormat format);
std::optional<ExportFormat> exportFormatFromText(std::string_view text);
std::string_view displayName(ExportFormat format);
std::string_view fileExtension(ExportFormat format);
// Premiere Pro and DaVinci Resolve read XMEML; Final Cut Pro reads FCPXML.
bool isXMEML(ExportFormat format);
// The format a document named so is written in: the one chosen, unless the
// name's extension (in any case) is the other kind's, which the person
// typed and which opens the file in the application it names. A ".xml"
// typed over Final Cut Pro is written as Premiere Pro's XMEML.
ExportFormat exportFormatForName(std::string_view name, ExportFormat chosen);

// Extra media kept on either side of every select, as far as the clip
// reaches.
struct ExportHandles {
    struct None {
        bool operator==(const None&) const = default;
    };
    struct Frames {
        std::int64_t count = 0;
        bool operator==(const Frames&) const = default;
    };
    struct Seconds {
        double value = 0;
        bool operator==(const Seconds&) const = default;
    };

    std::variant<None, Frames, Seconds> value;

    // What a user types: "12f" is frames, a bare number or one ending in "s"
    // is seconds, and 0 in any form is no handles. Nothing for anything
    // else, negative, infinite or not a number.
    static std::optional<ExportHandles> parse(std::string_view text);
    // The short text that parse reads back: "12f", "2s", "1.5s", "0".
    std::string argument() const;
    // The handles' length; frames count at the given rate, or at 25 when the
    // rate is not above 0.
    double seconds(double fps) const;
    // The choices the export sheet offers, with their titles.
    static const std::vector<std::pair<std::string, ExportHandles>>& choices();

    bool operator==(const ExportHandles&) const = default;
};

// The choices every export path shares.
struct ExportOptions {
    ExportHandles handles;
    std::string timelineStart = "01:00:00:00"; // the timecode each timeline starts at
    bool multicam = false; // write a select other cameras also saw as its sync group
    bool alternates = false; // other takes and angles on disabled lanes above each select
    std::optional<std::string> library; // path of the editing application's library to import into

    bool operator==(const ExportOptions& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::ExportHandles> {
    std::size_t operator()(const tarnix::ExportHandles& handles) const noexcept;
};

template <>
struct std::hash<tarnix::ExportOptions> {
    std::size_t operator()(const tarnix::ExportOptions& options) const noexcept;
};
