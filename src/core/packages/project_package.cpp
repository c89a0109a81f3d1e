#include "core/packages/project_package.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace tarnix::ProjectPackage {

std::string manifestText(const Manifest& manifest) {
    const nlohmann::json object{{"clips", manifest.clips},
                                {"machine", manifest.machine},
                                {"project", manifest.project},
                                {"publishedAt", isoDateText(manifest.publishedAt)},
                                {"publisher", manifest.publisher}};
    return object.dump(2);
}

std::optional<Manifest> manifestFromJSON(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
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
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string extension = it->path().extension().string();
        if (extension.size() == pathExtension.size() + 1 && extension.substr(1) == pathExtension)
            found.push_back(it->path());
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.filename().native() < b.filename().native(); });
    return found;
}

std::optional<Manifest> manifest(const std::filesystem::path& package) {
    std::ifstream file(package / manifestName, std::ios::binary);
    if (!file) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
    if (object.is_discarded()) return std::nullopt;
    return manifestFromJSON(object);
}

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
        publisher = gecos.substr(0, gecos.find(','));
        if (publisher.empty() && entry->pw_name != nullptr) publisher = entry->pw_name;
    }
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return {publisher, machineName(host)};
}

void removeIfPresent(const std::filesystem::path& location) noexcept {
    std::error_code ignored;
    std::filesystem::remove_all(location, ignored);
}

} // namespace tarnix::ProjectPackage
