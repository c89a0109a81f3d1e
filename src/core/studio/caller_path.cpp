/*
 * Turns a path given by a caller into its resolved form, or throws a RefusedPath saying why not.
 * Checks on the text alone come first, then stat and canonical ask the file system, and the length
 * and system-folder checks run on the resolved result, so a link into /proc is judged by its
 * target. The kind of file and the write permission come last. Nothing is created or changed here.
 */
#include "core/studio/caller_path.h"

#include <array>
#include <cerrno>
#include <climits>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "domain/base/error.h"

namespace tarnix {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void refuse(PathUse use, std::string_view reason) { throw RefusedPath(use, std::string(reason)); }

// Errors of stat and realpath, by name: the system's own text never
// reaches the user.
[[noreturn]] void refuseFor(PathUse use, int error) {
    // An ENOENT from stat doesn't arrive here, since callers take it for a missing path; one from
    // canonical, when the path vanishes after stat found it, gets the default words.
    switch (error) {
    case ENOTDIR:
        refuse(use, "its path runs through a file");
    case ELOOP:
        refuse(use, "its path runs through a loop of links");
    case ENAMETOOLONG:
        refuse(use, "its path is too long");
    case EACCES:
    case EPERM:
        refuse(use, "Tarnix isn't allowed to reach it");
    default:
        refuse(use, "it can't be read");
    }
}

// "file:///x", "smb://host": a scheme, then a colon, is a URL however it
// goes on.
bool isURL(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        // A digit or sign can't come first, and a slash before the colon ends the match, so
        // "/footage/a:b" stays a path.
        if (!letter && !(i > 0 && (digit || c == '+' || c == '-' || c == '.'))) return false;
    }
    return true;
}

bool isTooLong(const fs::path& path) {
    // PATH_MAX counts the closing NUL and NAME_MAX doesn't, hence >= here and > for each part.
    if (path.native().size() >= PATH_MAX) return true;
    for (const fs::path& part : path)
        if (part.native().size() > NAME_MAX) return true;
    return false;
}

// Reading these gives process memory, endless bytes or device state, never
// footage, and writing them changes the system.
bool isSystemPath(const fs::path& resolved) {
    static constexpr std::array<std::string_view, 3> systemFolders{"proc", "sys", "dev"};
    // The first part of an absolute path is the root itself, so the name compared is the second:
    // "/dev/shm" matches by "dev", "/home/dev" does not, and "/" alone has no second part.
    auto part = resolved.begin();
    if (part == resolved.end() || ++part == resolved.end()) return false;
    for (std::string_view folder : systemFolders)
        if (part->native() == folder) return true;
    return false;
}

// The deepest existing folder on the way to a missing path and what lies
// below it, which must not climb back out.
fs::path resolvedMissing(const fs::path& given, PathUse use) {
    fs::path existing = given;
    fs::path rest;
    for (;;) {
        // With only "/a" existing, "/a/b/c" makes rest "c" and then "b/c", and the loop ends with
        // existing at "/a". The root ends it at the latest.
        rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        existing = existing.parent_path();
        struct stat found {};
        if (::stat(existing.c_str(), &found) == 0) break;
        if (errno != ENOENT) refuseFor(use, errno);
    }
    // lexically_normal below would drop a ".." together with the name before it by text alone,
    // without asking the file system.
    for (const fs::path& part : rest)
        if (part == "..") refuse(use, "part of its path doesn't exist");
    std::error_code error;
    const fs::path base = fs::canonical(existing, error);
    if (error) refuseFor(use, error.value());
    return (base / rest).lexically_normal();
}

bool isWritableFolder(const fs::path& folder) {
    // Making an entry in a folder needs search permission as well as write permission. AT_EACCESS
    // tests the effective user, under whom the writes run.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

// The base is built before reason_, so the sentence copies reason while it is still whole, and
// only then is it moved.
RefusedPath::RefusedPath(PathUse use, std::string reason)
    : Error(std::string(use == PathUse::media ? "That file or folder" : "That folder") + " can't be used: " + reason +
            "."),
      reason_(std::move(reason)) {}

fs::path callerPath(const fs::path& given, PathUse use, std::string_view writtenInside) {
    const std::string& text = given.native();
    if (text.empty()) refuse(use, "no path was given");
    // C calls such as stat stop at a NUL and would check a shorter path than the one given.
    if (text.find('\0') != std::string::npos) refuse(use, "its path holds a NUL character");
    if (isURL(text)) refuse(use, "give its path, not a URL");
    if (!given.is_absolute()) refuse(use, "its path isn't absolute");
    if (isTooLong(given)) refuse(use, "its path is too long");

    struct stat found {};
    const bool exists = ::stat(text.c_str(), &found) == 0;
    if (!exists && errno != ENOENT) refuseFor(use, errno);
    fs::path resolved;
    if (exists) {
        std::error_code error;
        resolved = fs::canonical(given, error);
        if (error) refuseFor(use, error.value());
    } else {
        resolved = resolvedMissing(given, use);
    }
    // Following links can make the path longer than the one given, so its length is checked again.
    if (isTooLong(resolved)) refuse(use, "its path is too long");
    // The 1 is the slash between folder and name. With a PATH_MAX of 4096, a folder of 4000 bytes
    // takes a name of 94 bytes but not of 95.
    if (!writtenInside.empty() &&
        (writtenInside.size() > NAME_MAX || resolved.native().size() + 1 + writtenInside.size() >= PATH_MAX))
        refuse(use, "the name written into it would be too long");
    if (isSystemPath(resolved)) refuse(use, "it is one of the system's own files");

    if (exists) {
        const bool folder = S_ISDIR(found.st_mode);
        if (use == PathUse::media && !folder && !S_ISREG(found.st_mode))
            refuse(use, "it is neither a regular file nor a folder");
        if (use != PathUse::media && !folder) refuse(use, "it isn't a folder");
    }
    if (use == PathUse::folderToWrite) {
        // A missing folder is made inside the deepest one that exists.
        fs::path folder = resolved;
        // An existing folder ends the loop at once and is tested itself.
        struct stat existing {};
        while (::stat(folder.c_str(), &existing) != 0) folder = folder.parent_path();
        if (!isWritableFolder(folder)) refuse(use, "Tarnix can't write there");
    }
    return resolved;
}

} // namespace tarnix
