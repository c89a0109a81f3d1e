#include "core/studio/mount_table.h"

#include <fstream>
#include <sstream>

namespace tarnix {

namespace {

// The table writes a blank, tab, newline or backslash in a path as a
// backslash and three octal digits.
std::string unescaped(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

} // namespace

std::vector<MountEntry> parseMountTable(std::string_view text) {
    std::vector<MountEntry> entries;
    std::istringstream lines{std::string(text)};
    std::string line;
    // Each line: id, parent, major:minor, root, mount point, options, optional
    // fields, "-", file-system type, source, super options.
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, root, mountPoint;
        MountEntry entry;
        if (!(fields >> id >> parent >> entry.device >> root >> mountPoint)) continue;
        const auto separator = line.find(" - ");
        if (separator == std::string::npos) continue;
        std::istringstream tail(line.substr(separator + 3));
        std::string source;
        if (!(tail >> entry.type >> source)) continue;
        entry.mountPoint = unescaped(mountPoint);
        entry.source = unescaped(source);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<MountEntry> mountTable() {
    std::ifstream table("/proc/self/mountinfo");
    std::stringstream text;
    text << table.rdbuf();
    return parseMountTable(text.str());
}

} // namespace tarnix
