#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnix {

// A studio is a folder "<name>.tarnixstudio" holding its database and
// everything written beside it.
namespace StudioPackage {

inline constexpr std::string_view pathExtension = "tarnixstudio";
inline constexpr std::string_view databaseName = "Studio.sqlite";
inline constexpr std::string_view backupsFolder = "Backups";

inline std::filesystem::path databaseURL(const std::filesystem::path& package) { return package / databaseName; }

// The folder holding the file when that folder is a package (its extension
// matched exactly, case included).
inline std::optional<std::filesystem::path> containingPackage(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    const std::string extension = folder.extension().string();
    if (extension.size() == pathExtension.size() + 1 && extension.ends_with(pathExtension)) return folder;
    return std::nullopt;
}

} // namespace StudioPackage

} // namespace tarnix
