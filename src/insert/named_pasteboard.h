#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnix {

// A pasteboard that two processes share by name: a folder of the user's
// runtime folder holding one file per type, each written whole, and a
// change count raised by every clear and every write. Readers and writers
// take the folder's lock, so a reader sees a type's bytes complete or not
// at all. It outlives the process that wrote it, which is what lets the
// insert helper report and exit at once.
class NamedPasteboard {
public:
    // Throws std::runtime_error when the name cannot be a folder's name or
    // the runtime folder is not the user's own.
    explicit NamedPasteboard(const std::string& name);

    std::int64_t changeCount() const;
    // Removes every type and raises the change count.
    void clearContents();
    // Writes the type whole and raises the change count; false when it
    // could not be written.
    bool setString(const std::string& text, const std::string& type);
    std::optional<std::string> stringForType(const std::string& type) const;
    std::vector<std::string> types() const;

    const std::filesystem::path& folder() const { return folder_; }

    // $XDG_RUNTIME_DIR, else a folder of the user's own in the temporary
    // folder; made with owner-only access when missing.
    static std::filesystem::path runtimeFolder();

private:
    std::filesystem::path folder_;
};

} // namespace tarnix
