/*
 * Keeps copies of model folders under a root folder, each named after the model and a signature of
 * its contents, and hands out the path to use. keep hashes the model, then looks for the copy of
 * that name or makes one under a partial name and renames it. The copy is hashed and compared
 * before its path is returned, and whenever no good copy can be had the caller gets the model's
 * own path. A model's digests are remembered per ModelHome, while a copy's are read from disk each
 * time. The modification time of a copy marks its last use, which touch renews and removeStale
 * goes by.
 */
#include "platform/model_home.h"

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "domain/base/log.h"
#include "domain/base/text.h"

namespace tarnix {

namespace fs = std::filesystem;

const Logger& modelsLog() {
    static const Logger log("models");
    return log;
}

namespace {

class Sha256 {
public:
    Sha256() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) { EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr); }
    void update(const void* bytes, std::size_t count) { EVP_DigestUpdate(context_.get(), bytes, count); }
    // The raw bytes of the digest, not hex text. It finishes the context, so it may be called
    // once, after the last update.
    std::string digest() {
        std::array<unsigned char, EVP_MAX_MD_SIZE> bytes{};
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_.get(), bytes.data(), &length);
        return std::string(reinterpret_cast<const char*>(bytes.data()), length);
    }

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context_;
};

std::optional<std::string> fileDigest(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    Sha256 sha;
    std::array<char, 1 << 16> buffer{};
    // The last read usually comes up short and fails, yet its bytes still count, hence the look at
    // gcount. A file of 100,000 bytes is hashed as 65,536 and then 34,464.
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0)
        sha.update(buffer.data(), static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return std::nullopt;
    return sha.digest();
}

// The digests of every regular file under the folder, by relative name;
// nothing when the folder or one of its files cannot be read, or when it
// holds a symbolic link. A copy made through a link would hold files its
// digests do not name, from outside the model or round a loop, so a model
// with one is never copied.
std::optional<std::map<std::string, std::string>> folderDigests(const fs::path& folder) {
    std::map<std::string, std::string> digests;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, error), end;
    if (error) return std::nullopt;
    for (; it != end; it.increment(error)) {
        if (error || it->is_symlink(error)) return std::nullopt;
        if (!it->is_regular_file(error)) continue;
        std::optional<std::string> digest = fileDigest(it->path());
        if (!digest) return std::nullopt;
        digests[fs::relative(it->path(), folder, error).generic_string()] = *digest;
    }
    // A failed increment turns the iterator into the end, so the loop stops as if it were done.
    // Without this check a partly read folder would pass for a whole one.
    if (error) return std::nullopt;
    return digests;
}

std::string newUUID() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(std::rand());
    // Sets the version and variant bits of a random (version 4) UUID: AB becomes 4B here, and FF
    // becomes BF in byte 8.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += format("%02X", bytes[i]);
    }
    return text;
}

std::optional<dev_t> deviceOf(const fs::path& item) {
    struct stat status {};
    if (::stat(item.c_str(), &status) != 0) return std::nullopt;
    return status.st_dev;
}

// Resolves links and relative parts as far as the path exists, so that different spellings of one
// folder give the same key.
std::string standardized(const fs::path& path) {
    std::error_code error;
    const fs::path normal = fs::weakly_canonical(fs::absolute(path, error), error);
    return (error ? path.lexically_normal() : normal).string();
}

} // namespace

// One ModelHome per root for the life of the process, which keeps the returned references valid.
// The lock covers lookup and creation, so two first callers get the same object.
ModelHome& ModelHome::shared(const fs::path& root) {
    static std::mutex registryLock;
    static std::map<std::string, std::unique_ptr<ModelHome>> registry;
    const std::lock_guard guard(registryLock);
    std::unique_ptr<ModelHome>& home = registry[standardized(root)];
    if (!home) home = std::make_unique<ModelHome>(root);
    return *home;
}

ModelHome::ModelHome(fs::path root) : root_(std::move(root)) {}

// Hashes the folder under the lock, so a second caller for the same model waits and then finds the
// result. Failures are stored as well, and a stored answer is returned without looking at the disk
// again.
std::optional<ModelHome::Digests> ModelHome::modelDigests(const fs::path& model) {
    const std::lock_guard guard(lock_);
    const std::string key = standardized(model);
    const auto found = digests_.find(key);
    if (found != digests_.end()) return found->second;
    std::optional<Digests> digests = folderDigests(model);
    // A folder without files counts as no model, so keep leaves it where it is.
    if (digests && digests->empty()) digests.reset();
    digests_[key] = digests;
    return digests;
}

std::optional<std::string> ModelHome::signature(const fs::path& model) {
    const std::optional<Digests> digests = modelDigests(model);
    if (!digests) return std::nullopt;
    Sha256 sha;
    // The map is sorted by name, so the signature does not depend on the order in which the folder
    // was walked.
    for (const auto& [name, digest] : *digests) {
        sha.update(name.data(), name.size());
        sha.update("", 1);
        sha.update(digest.data(), digest.size());
    }
    const std::string bytes = sha.digest();
    std::string text;
    // Half of the 32 bytes, as 32 hex digits. The cast keeps a byte such as A5 from being widened
    // as a negative number and printed as ffffffa5.
    for (std::size_t i = 0; i < 16; ++i) text += format("%02x", static_cast<unsigned char>(bytes[i]));
    return text;
}

fs::path ModelHome::keep(const fs::path& model) {
    const std::optional<std::string> sign = signature(model);
    if (!sign) return model;
    const fs::path copy = root_ / (model.stem().string() + "-" + *sign + model.extension().string());
    std::error_code error;
    if (fs::exists(copy, error)) {
        if (!holdsModel(copy, model)) return model;
        touch(copy);
        return copy;
    }
    const auto fail = [&](const std::error_code& cause) {
        modelsLog().error(format("could not keep a copy of %s: %s", model.filename().c_str(), cause.message().c_str()));
        return model;
    };
    fs::create_directories(root_, error);
    if (error) return fail(error);
    const std::optional<dev_t> modelDevice = deviceOf(model), homeDevice = deviceOf(root_);
    // A model on another device than the root is used in place, without a log line.
    if (!modelDevice || !homeDevice || *modelDevice != *homeDevice) return model;
    std::string partialName = newUUID();
    // Gives a name like .<UUID>.partial, whose extension is the one removeStale looks for if the
    // copying is cut off.
    partialName.insert(0, 1, '.').append(".partial");
    const fs::path partial = root_ / partialName;
    fs::copy(model, partial, fs::copy_options::recursive, error);
    if (error) return fail(error);
    fs::rename(partial, copy, error);
    if (error) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        // Another writer of the same copy finished first.
        if (!fs::exists(copy, ignored)) return fail(error);
    }
    return holdsModel(copy, model) ? copy : model;
}

// keep calls this only after signature succeeded, so the model's digests exist and an unreadable
// copy cannot compare equal to them. A copy that differs is deleted, which lets a later keep make
// it anew.
bool ModelHome::holdsModel(const fs::path& copy, const fs::path& model) {
    if (folderDigests(copy) == modelDigests(model)) return true;
    modelsLog().error(format("the kept copy of %s is damaged, using the bundle's", model.stem().c_str()));
    discard(copy);
    return false;
}

void ModelHome::discard(const fs::path& item) const {
    // Deletes only direct children of the root, whatever path it is given.
    if (standardized(item.parent_path()) != standardized(root_)) return;
    std::error_code ignored;
    fs::remove_all(item, ignored);
}

void ModelHome::removeStale(fs::file_time_type now, double days) const {
    std::error_code error;
    fs::directory_iterator it(root_, error), end;
    if (error) return;
    for (; it != end; it.increment(error)) {
        if (error) return;
        const fs::path item = it->path();
        std::error_code dateError;
        const fs::file_time_type changed = fs::last_write_time(item, dateError);
        // An item whose time cannot be read counts as endlessly old, and one dated in the future
        // has a negative age and stays.
        const double age = dateError ? 1e300 : std::chrono::duration<double>(now - changed).count();
        const std::string extension = item.extension().string();
        // Partial copies get one day, enough to spare one still being written, and kept models the
        // given days: with 30, a copy goes once 2,592,000 seconds have passed since its last
        // touch. Other names are left alone.
        const bool stale =
            (extension == ".partial" && age > 86400) || (extension == modelFolderExtension && age > days * 86400);
        std::error_code ignored;
        if (stale) fs::remove_all(item, ignored);
    }
}

void ModelHome::touch(const fs::path& item) {
    std::error_code ignored;
    fs::last_write_time(item, fs::file_time_type::clock::now(), ignored);
}

} // namespace tarnix
