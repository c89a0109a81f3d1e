#pragma once

#include <cstddef>
#include <functional>

#include "domain/base/id.h"

namespace tarnix {

// What the library area shows: the project list and its project, the
// indexing queue, one drive, the studio overview, or one of the pages the
// main window hands in (people, labels, rules, an archive being added).
struct LibraryDestination {
    // In the order that hashing counts them.
    enum class Kind { projects, indexing, drive, studio, people, labels, rules, archive };

    Kind kind = Kind::projects;
    // Only a drive carries one; equal and hashed only there.
    VolumeID volume;

    static LibraryDestination projects() { return {Kind::projects, {}}; }
    static LibraryDestination indexing() { return {Kind::indexing, {}}; }
    static LibraryDestination drive(VolumeID volume) { return {Kind::drive, volume}; }
    static LibraryDestination studio() { return {Kind::studio, {}}; }
    static LibraryDestination people() { return {Kind::people, {}}; }
    static LibraryDestination labels() { return {Kind::labels, {}}; }
    static LibraryDestination rules() { return {Kind::rules, {}}; }
    static LibraryDestination archive() { return {Kind::archive, {}}; }

    bool operator==(const LibraryDestination& other) const {
        return kind == other.kind && (kind != Kind::drive || volume == other.volume);
    }
};

} // namespace tarnix

template <>
struct std::hash<tarnix::LibraryDestination> {
    std::size_t operator()(const tarnix::LibraryDestination& destination) const noexcept;
};
