#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tarnix {

class Logger;

// The log of the models: their copies here, their loading and running.
const Logger& modelsLog();

// The extension of a model folder: a TorchScript file "model.pt" and the
// "metadata.json" that names and shapes its inputs and outputs.
inline constexpr std::string_view modelFolderExtension = ".tsmodel";

// A folder of kept copies of the models that ship with Tarnix, one per model
// and signature: "<model>-<32 hex digits>.tsmodel", and ".<UUID>.partial"
// while a copy is being made. The signature is a function of the model's
// file names and the SHA-256 digests of their contents, so a new version of
// a model gets a new copy and old copies age out. Every copy, a fresh one
// too, is checked against those digests before it is handed out: a damaged
// copy is never loaded. A model folder holding a symbolic link is never
// copied.
class ModelHome {
public:
    // The one home of a folder in this process, whatever form its path is
    // given in.
    static ModelHome& shared(const std::filesystem::path& root);

    explicit ModelHome(std::filesystem::path root);
    ModelHome(const ModelHome&) = delete;
    ModelHome& operator=(const ModelHome&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Where to load the model folder from: its kept copy, made now when
    // there is none, or the folder itself when no sound copy can be had
    // (unreadable model, a link inside it, another file system, a failed or
    // damaged copy).
    // Never fails; failures are logged.
    std::filesystem::path keep(const std::filesystem::path& model);
    // Removes the item when it lies directly in the folder. Never fails.
    void discard(const std::filesystem::path& item) const;
    // Removes ".partial" items older than a day and copies not handed out
    // for more than the given days; leaves everything else. Never fails.
    void removeStale(std::filesystem::file_time_type now, double days) const;
    // 32 lowercase hexadecimal digits, or nothing when the model's files
    // cannot be read. Read once per model for the life of the home.
    std::optional<std::string> signature(const std::filesystem::path& model);

    // Sets the item's modification time to now; errors are ignored.
    static void touch(const std::filesystem::path& item);

private:
    // Relative file name (with "/") to SHA-256 digest bytes.
    using Digests = std::map<std::string, std::string>;

    std::optional<Digests> modelDigests(const std::filesystem::path& model);
    // Whether the copy's files are the model's as their digests were read;
    // a copy that differs is thrown away.
    bool holdsModel(const std::filesystem::path& copy, const std::filesystem::path& model);

    std::filesystem::path root_;
    std::mutex lock_;
    std::map<std::string, std::optional<Digests>> digests_;
};

} // namespace tarnix
