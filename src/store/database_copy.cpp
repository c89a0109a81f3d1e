#include "store/internal/database_copy.h"

#include <system_error>

#include "store/connection.h"

namespace tarnix {

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void copyDatabase(const std::filesystem::path& source, const std::filesystem::path& destination) {
    std::filesystem::path partial = destination;
    partial += ".partial";
    if (destination.has_parent_path()) std::filesystem::create_directories(destination.parent_path());
    removeQuietly(partial);
    try {
        {
            // A connection of its own reads one committed snapshot while
            // other connections and processes go on writing; the path is
            // bound, never spliced into the SQL text.
            Connection copy(source.string());
            Statement vacuum = copy.prepare("VACUUM INTO ?");
            vacuum.bind({partial.string()});
            while (vacuum.step()) {}
        }
        removeQuietly(destination);
        std::filesystem::rename(partial, destination);
    } catch (...) {
        removeQuietly(partial);
        throw;
    }
}

} // namespace tarnix
