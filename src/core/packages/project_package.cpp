/*
 * Reads, writes and checks the parts of a package folder for the publishing and copying commands.
 * The manifest goes to JSON and back, and whatever cannot be read as one comes out as no manifest
 * instead of an error. Entries are judged by their own type without following links, once for the
 * whole package before a copy and again file by file while proxies are copied. The rest finds
 * packages in a folder, names the publisher and cleans up.
 */
#include "core/packages/project_package.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <pwd.h>
#include <unistd.h>

#include "domain/base/log.h"
#include "domain/base/plain_file.h"
#include "store/unsafe_package_error.h"

namespace tarnix::ProjectPackage {

std::string manifestText(const Manifest& manifest) {
    const nlohmann::json object{{"clips", manifest.clips},
                                {"machine", manifest.machine},
                                {"project", manifest.project},
                                {"publishedAt", isoDateText(manifest.publishedAt)},
                                {"publisher", manifest.publisher}};
    // dump throws on text that is not valid UTF-8. During publishing that happens before the
    // package already in place is touched.
    return object.dump(2);
}

std::optional<Manifest> manifestFromJSON(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    // Gives null both for a missing key and for a value that is not a string. The pointers lead
    // into the object, which must outlive them.
    auto text = [&](const char* key) -> const nlohmann::json* {
        const auto found = object.find(key);
        return found != object.end() && found->is_string() ? &*found : nullptr;
    };
    const auto clips = object.find("clips");
    const nlohmann::json* publisher = text("publisher");
    const nlohmann::json* machine = text("machine");
    const nlohmann::json* published = text("publishedAt");
    const nlohmann::json* project = text("project");
    if (!publisher || !machine || !published || !project || clips == object.end() ||
        !(clips->is_number_integer() || clips->is_number_unsigned()))
        return std::nullopt;
    const std::optional<Date> at = parseISODate(published->get<std::string>());
    if (!at) return std::nullopt;
    return Manifest{publisher->get<std::string>(), machine->get<std::string>(), *at, clips->get<std::int64_t>(),
                    project->get<std::string>()};
}

std::vector<std::filesystem::path> packages(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // A folder that cannot be opened gives an empty list, and an error on the way ends the listing
    // with what was found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string extension = it->path().extension().string();
        // The path's extension includes its dot while pathExtension does not, hence the one extra
        // character.
        if (extension.size() == pathExtension.size() + 1 && extension.substr(1) == pathExtension)
            found.push_back(it->path());
    }
    // Directory order is unspecified. Names are compared as raw characters, so "Zoo" comes before
    // "apple".
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.filename().native() < b.filename().native(); });
    return found;
}

std::optional<Manifest> manifest(const std::filesystem::path& package) {
    const std::optional<std::string> text = readPlainFile(package / manifestName, mostManifestBytes).text;
    if (!text) return std::nullopt;
    // With exceptions turned off, text that is not JSON comes back as a discarded value.
    const nlohmann::json object = nlohmann::json::parse(*text, nullptr, false);
    if (object.is_discarded()) return std::nullopt;
    return manifestFromJSON(object);
}

// Missing entries pass, as each caller decides what it needs. The refusal throws, so no check runs
// after a failed one.
void requirePlainEntries(const std::filesystem::path& package) {
    namespace fs = std::filesystem;
    const auto refuse = [](const char* why) {
        Logger("packages").error(std::string("package refused: ") + why);
        throw UnsafePackageError::notPlainFiles();
    };
    std::error_code error;
    const fs::path manifestFile = package / manifestName;
    const fs::file_type manifestType = fs::symlink_status(manifestFile, error).type();
    if (manifestType != fs::file_type::not_found) {
        if (manifestType != fs::file_type::regular) refuse("package.json is a link or not a regular file");
        // A size that cannot be read comes back as the largest possible number and is refused here
        // as well.
        if (fs::file_size(manifestFile, error) > mostManifestBytes) refuse("package.json is larger than a manifest");
    }
    const fs::file_type databaseType = fs::symlink_status(package / databaseName, error).type();
    if (databaseType != fs::file_type::not_found && databaseType != fs::file_type::regular)
        refuse("Project.sqlite is a link or not a regular file");
    const fs::path proxies = package / proxyFolder;
    const fs::file_type proxiesType = fs::symlink_status(proxies, error).type();
    if (proxiesType == fs::file_type::not_found) return;
    if (proxiesType != fs::file_type::directory) refuse("Proxy is a link or not a folder");
    // A folder that cannot be listed fails the copy of its proxies later,
    // with the file system's own error.
    for (fs::recursive_directory_iterator it(proxies, error), end; !error && it != end; it.increment(error)) {
        // The iterator does not descend into linked folders by default, so a link shows up as an
        // entry of its own and is refused.
        const fs::file_type type = it->symlink_status(error).type();
        if (type != fs::file_type::directory && type != fs::file_type::regular)
            refuse("Proxy holds a link or a special file");
    }
}

// The target must be new or expendable: on a link, a special file or an error it is removed whole,
// including anything it held before. False means the source was not made of plain files and
// folders; file system errors are thrown.
bool copyPlainFolder(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::symlink_status(from, error).type() != fs::file_type::directory) return false;
    try {
        fs::create_directories(to);
        for (fs::recursive_directory_iterator it(from), end; it != end; ++it) {
            // With a source "p/12", the entry "p/12/a/b.jpg" lands at "a/b.jpg" under the target.
            // A folder is visited before its contents, so its parent already exists when it is
            // created.
            const fs::path target = to / it->path().lexically_relative(from);
            const fs::file_type type = it->symlink_status().type();
            if (type == fs::file_type::directory) {
                fs::create_directory(target);
            } else if (type == fs::file_type::regular) {
                fs::copy_file(it->path(), target);
            } else {
                removeIfPresent(to);
                return false;
            }
        }
    } catch (...) {
        removeIfPresent(to);
        throw;
    }
    return true;
}

// "desk.local" becomes "desk"; a name without that ending is kept as it is.
std::string machineName(std::string host) {
    constexpr std::string_view local = ".local";
    if (host.ends_with(local)) host.resize(host.size() - local.size());
    return host;
}

std::pair<std::string, std::string> publisherIdentity() {
    std::string publisher;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr) {
        // The full name is the GECOS field up to its first comma.
        const std::string gecos = entry->pw_gecos != nullptr ? entry->pw_gecos : "";
        // "Front Desk,Room 4" gives "Front Desk". Without a comma the whole field is taken, and an
        // empty result falls back to the login name.
        publisher = gecos.substr(0, gecos.find(','));
        if (publisher.empty() && entry->pw_name != nullptr) publisher = entry->pw_name;
    }
    // The buffer starts zeroed and its last byte is never offered, so even a cut-off host name
    // stays terminated. A failed call gives an empty machine name.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return {publisher, machineName(host)};
}

// Runs inside catch blocks, where a second exception must not replace the first. A missing
// location is no error, and a link is removed without touching its target.
void removeIfPresent(const std::filesystem::path& location) noexcept {
    std::error_code ignored;
    std::filesystem::remove_all(location, ignored);
}

} // namespace tarnix::ProjectPackage
