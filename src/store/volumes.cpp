/*
 * Keeps the drive records and the clips' ties to them: which volume a clip lies on, its path, its
 * bookmark and its filename. noteVolume finds or creates the record of a drive by uuid and reports
 * the mount it had before, which is the sort of pair moveMount takes to rewrite the clips' paths.
 * repoint moves one clip and hands back where it was, and restorePointer writes such a location
 * back. The functions hold a connection guard while they work.
 */
#include "store/volumes.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "store/internal/rows.h"
#include "store/json_list.h"
#include "store/projects.h"

namespace tarnix {

namespace {

// driveFromRow reads these columns by position, so a change to the list or its order must be made
// in both places.
constexpr const char* volumeSelect = "SELECT id, uuid, name, mount, capacity, is_local, last_seen FROM volume";

// What the studio knows of a drive; the caller fills in whether it is
// connected and how much of it is unready.
Drive driveFromRow(const Statement& row) {
    Drive drive;
    drive.id = VolumeID(row.int64(0));
    drive.uuid = row.text(1);
    drive.name = row.text(2);
    drive.mount = row.text(3);
    drive.capacity = row.optionalInt64(4);
    drive.isLocal = row.int64(5) != 0;
    drive.lastSeen = Date{row.real(6)};
    return drive;
}

// Takes off one slash at most: "/mnt/a/" becomes "/mnt/a", and "/" becomes empty.
void dropTrailingSlash(std::string& path) {
    if (path.ends_with('/')) path.pop_back();
}

} // namespace

// The uuid decides whether a drive is known; name and mount may both have changed since it was
// last seen. Lookup and write share a transaction, so the row found is the row updated.
NotedVolume noteVolume(StudioStore& store, const VolumeIdentity& identity, Date seen) {
    StudioStore::Guard conn = store.connection();
    NotedVolume noted;
    store.transaction([&] {
        const auto known =
            conn->row("SELECT id, mount FROM volume WHERE uuid = ?", {identity.uuid}, [](const Statement& row) {
                return std::pair{VolumeID(row.int64(0)), row.text(1)};
            });
        if (known) {
            noted.id = known->first;
            // previousMount stays empty for a new drive and for one seen again at the same mount.
            if (known->second != identity.mount) noted.previousMount = known->second;
            // COALESCE keeps the capacity already stored when the identity brings none; the other
            // columns are overwritten.
            conn->run(
                "UPDATE volume SET name = ?, mount = ?, capacity = COALESCE(?, capacity), is_local = ?, last_seen = ? "
                "WHERE id = ?",
                {identity.name, identity.mount, identity.capacity, identity.isLocal, seen, noted.id});
            // This leaves only the lambda; the transaction still ends normally and noted is
            // returned below.
            return;
        }
        conn->run("INSERT INTO volume (uuid, name, mount, capacity, is_local, last_seen) VALUES (?, ?, ?, ?, ?, ?)",
                  {identity.uuid, identity.name, identity.mount, identity.capacity, identity.isLocal, seen});
        noted.id = VolumeID(conn->lastInsertRowId());
    });
    return noted;
}

std::vector<DriveClips> drives(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    std::vector<Drive> recorded =
        conn->rows(std::string(volumeSelect) + " ORDER BY name COLLATE NOCASE", {}, driveFromRow);
    std::vector<DriveClips> listed;
    // Clips of projects 3, 3 and 7 with bytes 10, NULL and 5 give the drive projects {3, 7}, 15
    // bytes and 3 clips. The clip query sets no order, so neither do the lists built from it.
    for (Drive& drive : recorded) {
        DriveClips entry;
        std::unordered_set<ProjectID> seenProjects;
        Statement clips = conn->prepare("SELECT id, project_id, COALESCE(bytes, 0) FROM clip WHERE volume_id = ?");
        clips.bind({drive.id});
        while (clips.step()) {
            entry.clips.emplace_back(clips.int64(0));
            const ProjectID project(clips.int64(1));
            if (seenProjects.insert(project).second) drive.projects.push_back(project);
            drive.bytes += clips.int64(2);
        }
        // A drive that no clip lies on is left out of the list, though its row stays in the table.
        if (entry.clips.empty()) continue;
        // Counted before the drive is moved into the entry, since drive must not be read after
        // that.
        drive.clips = static_cast<std::int64_t>(entry.clips.size());
        entry.drive = std::move(drive);
        listed.push_back(std::move(entry));
    }
    return listed;
}

std::optional<Drive> volume(StudioStore& store, VolumeID id) {
    StudioStore::Guard conn = store.connection();
    return conn->row(std::string(volumeSelect) + " WHERE id = ?", {id}, driveFromRow);
}

void setClipVolumes(StudioStore& store, const std::vector<ClipVolume>& pairs) {
    StudioStore::Guard conn = store.connection();
    if (pairs.empty()) return;
    // One statement a drive: inside a caller's transaction, a statement per
    // clip would journal the pages it touches again for each of thousands.
    std::unordered_map<ClipID, VolumeID> last;
    // A clip listed twice takes its last volume: (1, A), (2, A), (1, B) puts clip 1 on B and clip
    // 2 on A. Grouping the raw pairs instead would let the map's unspecified order pick the
    // winner.
    for (const ClipVolume& pair : pairs) last[pair.clip] = pair.volume;
    std::unordered_map<VolumeID, std::vector<ClipID>> clipsOf;
    for (const auto& [clip, volume] : last) clipsOf[volume].push_back(clip);
    store.transaction([&] {
        for (const auto& [volume, clips] : clipsOf)
            conn->run("UPDATE clip SET volume_id = ? WHERE id IN (SELECT value FROM json_each(?))",
                      {volume, jsonList(clips)});
    });
}

std::int64_t moveMount(StudioStore& store, VolumeID volume, std::string from, std::string to) {
    StudioStore::Guard conn = store.connection();
    dropTrailingSlash(from);
    dropTrailingSlash(to);
    // Compared after trimming, so "/mnt/a/" and "/mnt/a" count as the same mount. An empty prefix,
    // which is also what "/" trims to, moves nothing.
    if (from.empty() || from == to) return 0;
    // The prefix is compared byte for byte: paths on Linux are case-sensitive,
    // and a folder named "A_1%" must match only itself. SQLite counts the
    // prefix in characters for substr, so the cut falls right after it
    // whatever accents it holds.
    return conn->run("UPDATE OR IGNORE clip SET path = ?1 || substr(path, length(?2))\n"
                     " WHERE volume_id = ?3 AND substr(path, 1, length(?2)) = ?2",
                     {to, from + "/", volume});
}

// A volume without clips gets no entry in the map, so look it up with find rather than expecting
// an empty list.
std::unordered_map<VolumeID, std::vector<Clip>> clipsOnVolumes(StudioStore& store,
                                                               const std::vector<VolumeID>& volumes) {
    StudioStore::Guard conn = store.connection();
    std::unordered_map<VolumeID, std::vector<Clip>> found;
    if (volumes.empty()) return found;
    // volumeID can be dereferenced because a NULL volume_id never satisfies IN.
    for (Clip& clip : selectClips(store, " WHERE volume_id IN (SELECT value FROM json_each(?))", {jsonList(volumes)}))
        found[*clip.volumeID].push_back(std::move(clip));
    return found;
}

std::vector<Clip> clipsWithoutVolume(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return selectClips(store, " WHERE volume_id IS NULL ORDER BY id", {});
}

// Size and name must both match, and several clips can share them, so the caller gets every
// candidate in id order.
std::vector<Clip> clipsMatching(StudioStore& store, std::int64_t bytes, const std::string& filename) {
    StudioStore::Guard conn = store.connection();
    return selectClips(store, " WHERE bytes = ? AND filename = ? ORDER BY id", {bytes, filename});
}

std::optional<ClipLocation> repoint(StudioStore& store, ClipID id, const std::string& path,
                                    const std::optional<Bytes>& bookmark, std::optional<VolumeID> volume) {
    StudioStore::Guard conn = store.connection();
    // Read before the update, which overwrites these columns; this is what restorePointer needs to
    // undo the move.
    const std::optional<ClipLocation> old =
        conn->row("SELECT path, bookmark, volume_id FROM clip WHERE id = ?", {id}, [](const Statement& row) {
            ClipLocation location;
            location.path = row.text(0);
            // A zero-length BLOB is an empty bookmark, not a missing one.
            if (!row.isNull(1)) location.bookmark = row.bytes(1);
            if (auto stored = row.optionalInt64(2)) location.volume = VolumeID(*stored);
            return location;
        });
    if (!old) return std::nullopt;
    // Without a new bookmark the stored one stays, while an absent volume is written as NULL. The
    // filename is cut from the new path, so "/mnt/b/x.mov" stores "x.mov" and clipsMatching finds
    // the clip under its new name.
    conn->run("UPDATE OR IGNORE clip SET path = ?, bookmark = COALESCE(?, bookmark), volume_id = ?, filename = ? "
              "WHERE id = ?",
              {path, bookmark, volume, std::filesystem::path(path).filename().string(), id});
    return old;
}

void restorePointer(StudioStore& store, ClipID id, const std::string& path, const std::optional<Bytes>& bookmark,
                    std::optional<VolumeID> volume) {
    StudioStore::Guard conn = store.connection();
    // Unlike repoint, an absent bookmark is written as NULL, because the location being restored
    // may have had none.
    conn->run("UPDATE OR IGNORE clip SET path = ?, bookmark = ?, volume_id = ?, filename = ? WHERE id = ?",
              {path, bookmark, volume, std::filesystem::path(path).filename().string(), id});
}

} // namespace tarnix
