#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "domain/base/date.h"

namespace tarnix {

// A project package: one project's index written beside its footage as the
// folder "<project>.tarnixproject", holding package.json, Project.sqlite and
// the Proxy folders of its clips, so that another computer reaching the same
// footage copies the index in instead of indexing again.
namespace ProjectPackage {

inline constexpr std::string_view pathExtension = "tarnixproject";
inline constexpr std::string_view manifestName = "package.json";
inline constexpr std::string_view databaseName = "Project.sqlite";
inline constexpr std::string_view proxyFolder = "Proxy";

// What package.json says of the package.
struct Manifest {
    std::string publisher;
    std::string machine;
    Date publishedAt; // whole seconds survive the file
    std::int64_t clips = 0;
    std::string project;

    bool operator==(const Manifest&) const = default;
};

// Pretty printed with sorted keys, the date in the internet form.
std::string manifestText(const Manifest& manifest);
// Nothing unless all five keys are there with their types; other keys are
// ignored.
std::optional<Manifest> manifestFromJSON(const nlohmann::json& object);

// The package folders directly in the folder (their extension exactly
// "tarnixproject"), by name in byte order; empty when it cannot be listed.
std::vector<std::filesystem::path> packages(const std::filesystem::path& folder);

// The manifest of the package folder; nothing when it is missing or does
// not read, and nothing when package.json is not a plain file (see
// readPlainFile).
std::optional<Manifest> manifest(const std::filesystem::path& package);

// The most bytes a package.json may hold: a manifest is a few hundred.
inline constexpr std::size_t mostManifestBytes = 64 * 1024;

// Refuses, with UnsafePackageError::notPlainFiles, a package that holds
// anything but what publishing writes: package.json (when present) and
// Project.sqlite as regular files, package.json within its bound, Proxy
// (when present) as a folder of plain folders and regular files; no link
// anywhere. Followed, a link would copy whatever it names into the studio.
void requirePlainEntries(const std::filesystem::path& package);

// Copies a folder holding only plain folders and regular files, following no
// link. False, with nothing left at `to`, when the folder is a link or holds
// anything else.
bool copyPlainFolder(const std::filesystem::path& from, const std::filesystem::path& to);

// The account's full name (its GECOS name), else its login name; and the
// host name without a trailing ".local".
std::pair<std::string, std::string> publisherIdentity();

// The host name as a manifest names the machine.
std::string machineName(std::string host);

// Removes the file or folder, ignoring every failure.
void removeIfPresent(const std::filesystem::path& location) noexcept;

} // namespace ProjectPackage

} // namespace tarnix
