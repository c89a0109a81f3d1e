/*
 * Lists the studios a panel could pair with, newest first, as JSON objects holding a url and a
 * token. pairingCandidates reads the folder, keeps entries with the studio suffix and asks
 * candidate to read serve.json in each; an entry that fails a check is left out without an error.
 * An unreadable folder gives an empty array.
 */
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/studio/studio_location.h"
#include "panel/tarnix_final_cut_view_controller.h"

namespace tarnix {

namespace {

namespace fs = std::filesystem;

struct PairingCandidate {
    std::string url;
    std::string token;
    fs::file_time_type modified;
};

// Exactly 64 hexadecimal digits, in either case; 63 digits or a stray space fail.
bool isToken(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

std::optional<PairingCandidate> candidate(const fs::path& package) {
    const fs::path discovery = package / "serve.json";
    std::error_code failed;
    // Only a plain file is read: nothing in the folder may hold the panel up.
    if (!fs::is_regular_file(discovery, failed)) return std::nullopt;
    std::ifstream in(discovery, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // With exceptions off, broken JSON yields a discarded value, which the object test below
    // rejects.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    auto url = parsed.find("url");
    auto token = parsed.find("token");
    if (url == parsed.end() || !url->is_string()) return std::nullopt;
    if (token == parsed.end() || !token->is_string() || !isToken(token->get<std::string>())) return std::nullopt;
    fs::file_time_type modified = fs::last_write_time(discovery, failed);
    // A file whose time cannot be read still counts, but sorts last.
    if (failed) modified = fs::file_time_type::min();
    return PairingCandidate{url->get<std::string>(), token->get<std::string>(), modified};
}

} // namespace

nlohmann::json TarnixFinalCutViewController::pairingCandidates() { return pairingCandidates(StudioLocation::root()); }

nlohmann::json TarnixFinalCutViewController::pairingCandidates(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code failed;
    for (fs::directory_iterator entry(folder, failed), end; !failed && entry != end; entry.increment(failed))
        entries.push_back(entry->path());
    // A listing that breaks off midway is dropped whole rather than offered in part.
    if (failed) entries.clear();
    // The listing's order, which ties keep.
    std::sort(entries.begin(), entries.end());
    std::vector<PairingCandidate> found;
    for (const fs::path& entry : entries) {
        if (!entry.filename().string().ends_with(".tarnixstudio")) continue;
        if (auto studio = candidate(entry)) found.push_back(std::move(*studio));
    }
    panelLog().info("pairing: " + std::to_string(found.size()) + " studio(s) in " + folder.string());
    // Stable, so equal times keep the name order from above: a at 10:00, b at 12:00 and c at 10:00
    // come out as b, a, c.
    std::stable_sort(found.begin(), found.end(),
                     [](const PairingCandidate& a, const PairingCandidate& b) { return a.modified > b.modified; });
    nlohmann::json list = nlohmann::json::array();
    for (const PairingCandidate& studio : found) list.push_back({{"url", studio.url}, {"token", studio.token}});
    return list;
}

} // namespace tarnix
