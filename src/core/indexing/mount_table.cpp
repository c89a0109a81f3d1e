#include "core/indexing/mount_table.h"

#include <sys/sysmacros.h>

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

std::optional<MountEntry> mountOfDevice(dev_t device) {
    const std::string numbers = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    // Each line: id, parent, major:minor, root, mount point, options, optional
    // fields, "-", file-system type, source, super options.
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        fields >> id >> parent >> device >> root >> mountPoint;
        if (device != numbers) continue;
        const auto separator = line.find(" - ");
        if (separator == std::string::npos) continue;
        std::istringstream tail(line.substr(separator + 3));
        MountEntry entry;
        std::string source;
        tail >> entry.type >> source;
        entry.mountPoint = unescaped(mountPoint);
        entry.source = unescaped(source);
        return entry;
    }
    return std::nullopt;
}

} // namespace tarnix
