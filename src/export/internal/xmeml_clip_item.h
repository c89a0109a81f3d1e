#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "export/fcpxml_item.h"
#include "export/xmeml_document.h"

// The element writers of XMEML version 5 and the rates they share.
namespace tarnix::XMEML {

// A whole frame rate, pulled down by 1000/1001 when ntsc.
struct Rate {
    std::int64_t timebase = 25;
    bool ntsc = false;

    double fps() const;
    bool operator==(const Rate&) const = default;
};

// The standard rate within 2 % of fps (23.976 is 24 with NTSC), else fps
// rounded; 25 for a rate that is not above 0.
Rate standardRate(double fps);
// The rate element on a line of its own at the indent.
std::string rateLine(std::size_t indent, Rate rate);
// Seconds as whole frames, halves away from zero, never below 0.
std::int64_t frames(Rate rate, double seconds);
// A video clip counts its frames at its own standard rate, every other clip
// at the rate of what holds it.
Rate clipRate(const Clip& clip, Rate outer);

// One placement of a clip on a sequence track.
struct Cell {
    Clip clip;
    std::string name;
    std::int64_t start = 0; // first sequence frame
    std::int64_t end = 0; // sequence frame after the last
    std::int64_t inPoint = 0; // at the clip rate
    std::int64_t outPoint = 0; // source frame after the last
    bool enabled = true;
    std::optional<FCPXML::Item> item; // the select shown; absent for angles, alternates and multicam
    bool video = false;
    bool audio = false;
    std::int64_t lane = 0;
};

// What one document's writers share as they go.
struct DocumentState {
    std::unordered_map<ClipID, std::string> fileIDs;
    std::unordered_set<ClipID> writtenFiles; // whose full file element is written
    std::unordered_map<std::string, std::string> chapterLabels; // chapter key to colour
    std::int64_t binClips = 0;
    ChannelCount channels;
};

// A colour for each chapter, in order, the sixteen colours over again from
// the seventeenth.
std::unordered_map<std::string, std::string> chapterLabels(const std::vector<std::string>& chapters);

// "clipitem-s1v1"; the track appears from track 2 on ("clipitem-s2t2a3").
std::string clipitemID(char media, std::int64_t track, std::int64_t number, std::int64_t sequenceIndex);

// A clip item's place on its tracks: its own id, and the ids, track numbers
// and numbers on the track of the cell's video and audio clip items.
struct ClipItemPlace {
    std::optional<std::string> videoID;
    std::optional<std::string> audioID;
    std::int64_t videoTrack = 0, videoNumber = 0;
    std::int64_t audioTrack = 0, audioNumber = 0;
};
enum class Media { video, audio };
std::string clipItem(const Cell& cell, Media media, const ClipItemPlace& place, Rate sequence, DocumentState& state);

// The file in full the first time the document mentions it, a one-line
// reference after.
std::string fileElement(const Clip& clip, std::size_t indent, Rate outer, DocumentState& state);
// The source timecode of a clip that has one, a camera's or a sound
// recorder's; empty text for a still and a clip without one. A timecode that
// counts samples is written as its nearest frame at the file's rate.
std::string timecodeElement(const Clip& clip, std::size_t indent, Rate rate);

// The items as master clips in bins named after their chapters and, inside,
// their moments.
std::string bins(const std::vector<FCPXML::Item>& items, DocumentState& state);

} // namespace tarnix::XMEML
