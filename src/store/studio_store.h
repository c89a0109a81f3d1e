#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "domain/annotation.h"
#include "domain/clip.h"
#include "domain/clip_sync.h"
#include "domain/base/date.h"
#include "domain/drive.h"
#include "domain/face.h"
#include "domain/search/filter_predicate.h"
#include "domain/footage.h"
#include "domain/base/id.h"
#include "domain/label_definition.h"
#include "domain/package_record.h"
#include "domain/person.h"
#include "domain/prep_outcome.h"
#include "domain/project.h"
#include "domain/project_folder.h"
#include "domain/rule.h"
#include "domain/saved_search.h"
#include "domain/search_focus.h"
#include "domain/shoot_span.h"
#include "domain/shot.h"
#include "domain/source_timecode.h"
#include "domain/speaker_turn.h"
#include "domain/stack.h"
#include "domain/telemetry_settings.h"
#include "domain/time_range.h"
#include "domain/transcript.h"
#include "domain/usage_event.h"
#include "domain/vector_model.h"
#include "store/connection.h"
#include "store/frame.h"
#include "store/moment_row.h"
#include "store/outcome_row.h"
#include "store/sync_state.h"
#include "store/value.h"

namespace tarnix {

// The one owner of an open studio database. Operations are synchronous and
// run one at a time (a recursive mutex, so that a transaction body may call
// other operations); several processes share a file through SQLite's locks
// and the claim columns of the clip rows.
class StudioStore {
public:
    // A holder whose heartbeat is older than this many seconds has let go.
    static constexpr double claimTimeout = 60.0;
    // Every vector the store keeps for frames and shots has this many values.
    static constexpr std::size_t vectorValues = 768;

    inline static const std::string clipSelect =
        "SELECT id, project_id, path, filename, duration, fps, width, height, camera_model, recorded_at, index_state, "
        "index_error, kind, has_audio, index_through, audio_state, camera_label, excluded, weight, face_state, "
        "tc_start_frames, tc_rate_num, tc_rate_den, tc_drop, reel, volume_id FROM clip";
    inline static const std::string faceSelect =
        "SELECT id, clip_id, shot_id, time, x, y, w, h, quality, person_id, assigned FROM face";
    inline static const std::string projectSelect =
        "SELECT id, name, tags, in_search, created_at, opened_at FROM project";

    // Opens or creates the studio database at a file path: creates the
    // folder, migrates (backing an older file up first), upgrades the frame
    // store and makes sure the studio row exists.
    explicit StudioStore(const std::filesystem::path& location);
    StudioStore(const StudioStore&) = delete;
    StudioStore& operator=(const StudioStore&) = delete;

    const std::filesystem::path& url() const { return url_; }

    // BEGIN IMMEDIATE, the body, COMMIT; on any failure ROLLBACK and the
    // error rethrown. Callers with nothing to write skip it.
    void transaction(const std::function<void()>& body);

    // Schema.
    static void migrate(Connection& conn, const std::optional<std::filesystem::path>& backupLocation,
                        const std::vector<std::string>& migrations);
    static void backupBeforeMigrating(const std::filesystem::path& location, std::int32_t version);

    // Rows and vectors.
    static Clip clipFromRow(const Statement& row);
    // A shot from the columns id, clip_id, start, end, keyframe, rejected.
    static Shot shotFromRow(const Statement& row);
    static std::optional<SourceTimecode> timecodeFromRow(const Statement& row, int first);
    static Bytes vectorBlob(const std::vector<float>& values);
    static std::optional<std::vector<float>> decodeVector(ByteView blob);
    void recordTiming(std::string_view action, double ms, const std::optional<std::string>& detail);

    // Clip rows.
    std::optional<Clip> clip(ClipID id);
    std::vector<Clip> clipsIn(ProjectID project);
    std::vector<Clip> clipsWithState(IndexState state);
    std::vector<Clip> clipsWithoutTimecode();
    std::optional<Clip> addClip(ProjectID project, const std::string& path, const std::optional<Bytes>& bookmark,
                                MediaKind kind, std::optional<std::int64_t> bytes);
    std::optional<Bytes> bookmark(ClipID id);
    bool refreshBookmark(ProjectID project, const std::string& path, const std::optional<Bytes>& bookmark);
    std::int64_t setBookmarks(const std::vector<std::pair<std::string, Bytes>>& pairs);
    std::vector<std::string> paths(std::string folder);
    void updateClipProbe(ClipID id, double duration, double fps, std::int64_t width, std::int64_t height,
                         MediaKind kind, bool hasAudio, const std::optional<std::string>& cameraModel,
                         std::optional<Date> recordedAt);
    void setTimecode(ClipID id, const std::optional<SourceTimecode>& timecode, const std::optional<std::string>& reel);
    void setHasAudio(ClipID id, bool hasAudio);
    void setIndexState(ClipID id, IndexState state, const std::optional<std::string>& error);

    // Claims between indexing processes.
    bool claim(ClipID id, const IndexerID& holder, Date now);
    bool heldInThisProcess(ClipID id, const IndexerID& holder, Date now);
    void release(ClipID id, const IndexerID& holder);
    void refreshClaims(const IndexerID& holder, Date now);
    void clearDeadClaims(const IndexerID& holder);

    // Indexing states and pending work.
    struct FailedClip {
        enum class Stage { visual, audio, faces };

        Clip clip;
        std::vector<Stage> stages;  // visual, audio, faces order
        std::map<Stage, std::string> errors;
        std::int64_t attempts = 0;

        bool operator==(const FailedClip&) const = default;
    };
    struct UnfinishedWork {
        std::vector<ClipID> visual;
        std::vector<ClipID> audio;

        bool operator==(const UnfinishedWork&) const = default;
    };
    std::vector<Clip> clipsWithState(IndexState state, const IndexerID& holder, Date now);
    std::vector<Clip> clipsWithAudioState(IndexState state, const IndexerID& holder, Date now);
    UnfinishedWork unfinishedAndUnclaimed(const std::optional<std::vector<ClipID>>& clips, Date now);
    bool resetForReindex(ClipID id, Date now);
    std::vector<FailedClip::Stage> resetFailed(ClipID id, bool resetAttempts, Date now);
    void countFailure(ClipID id);
    void setAudioState(ClipID id, IndexState state, const std::optional<std::string>& error);
    void setFaceState(ClipID id, IndexState state, const std::optional<std::string>& error);
    std::vector<FailedClip> failedClips(std::optional<ProjectID> project);
    std::optional<ClipID> clipID(ProjectID project, const std::string& path);
    std::optional<ProjectID> projectHolding(const std::vector<std::string>& paths);

    // Frame spans.
    std::int64_t spanCount(ClipID id);
    std::vector<Frame> frameSpans(ClipID id);
    static std::optional<std::vector<Frame>> decodeFrameSpan(ByteView times, ByteView crops, ByteView vectors);
    void writeFrameSpan(ClipID id, const std::vector<Frame>& frames);
    void replaceFramesFrom(ClipID id, const std::vector<Frame>& frames, double from);
    void moveFramesIntoSpans();
    void rebuildPageSize();

    // The indexing report.
    struct IndexingRow {
        Clip clip;
        IndexState speakerState = IndexState::pending;
        std::optional<std::string> holder;
        std::optional<Date> heartbeat;

        bool operator==(const IndexingRow&) const = default;
    };
    std::vector<IndexingRow> indexingRows(std::optional<ProjectID> project);

    // Upkeep.
    struct VolumeTuning {
        std::int64_t lanes = 0;
        double rate = 0;

        bool operator==(const VolumeTuning&) const = default;
    };
    std::int64_t clipsHeldByOthers(const std::string& identity, Date now);
    bool resetAudioForReindex(ClipID id, Date now);
    std::optional<VolumeTuning> volumeTuning(const std::string& key);
    void setVolumeTuning(const std::string& key, std::int64_t lanes, double rate);
    std::vector<Clip> clipsWithoutBytes();
    void setBytes(ClipID id, std::int64_t bytes);
    // Every table's rows as sorted texts, for comparing two states of a
    // studio within one run of the program.
    std::map<std::string, std::vector<std::string>> contents(const std::set<std::string>& skip);

    // Timing rows, usage events and footage totals.
    struct RecentTiming {
        double ms = 0;
        std::optional<std::string> detail;

        bool operator==(const RecentTiming&) const = default;
    };
    struct TimedAction {
        std::string action;
        double ms = 0;
        Date at;

        bool operator==(const TimedAction&) const = default;
    };
    // Seconds within which a search for the same text counts as a repeat.
    static constexpr double searchRepeatWindow = 600;
    std::vector<RecentTiming> recentTimings(std::string_view action, std::int64_t limit);
    std::vector<UsageEvent> usageEvents(const std::vector<std::string>& actions, std::optional<Date> since);
    std::vector<TimedAction> recentActions(Date moment, std::int64_t limit);
    Footage footage();
    std::int64_t rowCount(std::string_view table);
    // Column 0 of the first row as an integer; 0 when there is no row.
    std::int64_t scalarCount(const std::string& sql);

    // Sharing settings, install identity and crash-report queue.
    struct HeldCrash {
        std::int64_t id = 0;
        Bytes body;

        bool operator==(const HeldCrash&) const = default;
    };
    // The queue keeps only this many of the newest reports.
    static constexpr std::int64_t crashesHeld = 10;
    TelemetrySettings telemetry();
    void setTelemetry(bool usage, bool crashes);
    std::optional<std::string> telemetryPending();
    void setTelemetryPending(const std::optional<std::string>& text);
    bool installReported();
    void setInstallReported();
    void setUsageSentThrough(const std::optional<std::string>& text);
    void holdCrash(const Bytes& body, Date received);
    std::vector<HeldCrash> heldCrashes();
    void dropHeldCrash(std::optional<std::int64_t> id);

    // Clip sync rows.
    inline static const std::string syncSelect =
        "SELECT clip_id, ref_clip_id, offset, rate, confidence, assigned, basis FROM clip_sync";
    static ClipSync syncFromRow(const Statement& row);
    std::optional<ClipSync> sync(ClipID clip);
    std::vector<ClipSync> syncGroup(ClipID clip);
    std::vector<ClipSync> syncsReferencing(ClipID reference);
    std::vector<ClipSync> syncsIn(ProjectID project);
    std::vector<ClipSync> syncsOf(const std::vector<ClipID>& clips);
    std::optional<SyncState> syncState(ClipID clip);
    std::unordered_map<ClipID, SyncState> syncStates(ProjectID project);
    std::vector<ProjectID> projectsAwaitingSync();
    void upsertSync(const ClipSync& row);
    void setSyncs(const std::vector<ClipSync>& rows);
    void removeSyncs(const std::vector<ClipID>& clips);
    void restoreSyncs(const std::vector<ClipID>& removals, const std::vector<ClipSync>& rows,
                      const std::unordered_map<ClipID, SyncState>& states);
    void setSyncState(const std::vector<ClipID>& clips, SyncState state);
    void requestSync(const std::vector<ClipID>& clips);
    void writeSyncPass(const std::vector<ClipID>& clips, const std::vector<ClipID>& failed,
                       const std::vector<ClipSync>& rows);

    // Project snapshots for undo.
    struct ProjectSnapshot {
        using Row = std::map<std::string, Value>;
        struct TableRows {
            std::string table;
            std::vector<Row> rows;

            bool operator==(const TableRows&) const = default;
        };

        Row record;                   // the project row
        std::vector<TableRows> rows;  // tables in name order, only those with rows

        // The record's id, or 0 when it holds none as an integer.
        ProjectID id() const;

        bool operator==(const ProjectSnapshot&) const = default;
    };
    std::optional<ProjectSnapshot> snapshot(ProjectID project);
    void restore(const ProjectSnapshot& snapshot);

    // Diagnostics queries.
    struct DiagnosticSettingCounts {
        std::int64_t projectsWithOwnPacks = 0;
        std::int64_t ownLabels = 0;
        std::int64_t rules = 0;
        std::int64_t people = 0;
        std::int64_t projectsWithOwnLanguage = 0;

        bool operator==(const DiagnosticSettingCounts&) const = default;
    };
    struct TimingRecord {
        std::string action;
        double ms = 0;
        std::optional<std::string> detail;

        bool operator==(const TimingRecord&) const = default;
    };
    std::int64_t schemaVersion();
    // Stage name ("visual", "audio", "faces", "speakers", "sync") to state
    // text to clip count; stages without clips are left out.
    std::map<std::string, std::map<std::string, std::int64_t>> stageCounts();
    std::vector<TimingRecord> diagnosticTimings(Date since);
    std::vector<RecentTiming> recentIndexRuns(std::int64_t count);
    DiagnosticSettingCounts diagnosticSettingCounts();
    // Every text the user entered into the studio, for redacting reports.
    std::vector<std::string> redactionStrings(std::int64_t limit);

    // Projects.
    static Project projectFromRow(const Statement& row);
    std::vector<Project> projects();
    std::optional<Project> project(ProjectID id);
    Project createProject(const std::string& name, const std::vector<std::string>& tags, bool inSearch);
    void renameProject(ProjectID id, const std::string& name);
    void setProjectInSearch(ProjectID id, bool inSearch);
    void deleteProject(ProjectID id);
    std::unordered_map<ProjectID, ProjectSummary> projectSummaries();

    // Drives, path rebasing and relinking.
    struct NotedVolume {
        VolumeID id;
        std::optional<std::string> previousMount;  // set when the drive came back at another mount

        bool operator==(const NotedVolume&) const = default;
    };
    struct ClipVolume {
        ClipID clip;
        VolumeID volume;
    };
    struct DriveClips {
        Drive drive;
        std::vector<ClipID> clips;

        bool operator==(const DriveClips&) const = default;
    };
    struct ClipLocation {
        std::string path;
        std::optional<Bytes> bookmark;
        std::optional<VolumeID> volume;

        bool operator==(const ClipLocation&) const = default;
    };
    NotedVolume noteVolume(const VolumeIdentity& identity, Date seen);
    std::vector<DriveClips> drives();
    std::optional<Drive> volume(VolumeID id);
    void setClipVolumes(const std::vector<ClipVolume>& pairs);
    std::int64_t moveMount(VolumeID volume, std::string from, std::string to);
    std::unordered_map<VolumeID, std::vector<Clip>> clipsOnVolumes(const std::vector<VolumeID>& volumes);
    std::vector<Clip> clipsWithoutVolume();
    std::vector<Clip> clipsWithBytes(std::int64_t bytes, const std::string& filename);
    std::optional<ClipLocation> repoint(ClipID id, const std::string& path, const std::optional<Bytes>& bookmark,
                                        std::optional<VolumeID> volume);
    void restorePointer(ClipID id, const std::string& path, const std::optional<Bytes>& bookmark,
                        std::optional<VolumeID> volume);

    // Search focus, current project and moving footage.
    struct ClipMove {
        ClipID clip;
        ProjectID from;

        bool operator==(const ClipMove&) const = default;
    };
    SearchFocus focus();
    void setFocus(SearchFocus focus);
    std::optional<ProjectID> currentProject();
    void setCurrentProject(std::optional<ProjectID> project);
    void markOpened(ProjectID project, Date at);
    std::unordered_map<ProjectID, ShootSpan> shootSpans();
    std::vector<ClipMove> moveClips(const std::vector<ClipID>& clips, ProjectID to);
    void moveStacks(const std::vector<StackID>& stacks, ProjectID to);
    std::vector<StackID> stackIDs(ProjectID project);

    // Project folders and package records.
    std::vector<ProjectFolder> projectFolders(std::optional<ProjectID> project);
    void noteFolder(ProjectID project, const std::string& path, const std::optional<Bytes>& bookmark);
    void setFollowing(ProjectID project, const std::string& path, bool following);
    void markScanned(ProjectID project, const std::string& path, Date at);
    std::vector<PackageRecord> packages();
    void setPackage(const PackageRecord& record);

    // Studio file counts, copies and verification.
    struct ContentCounts {
        std::int64_t projects = 0;
        std::int64_t clips = 0;
        std::int64_t shots = 0;
        std::int64_t words = 0;
        std::int64_t notes = 0;
        std::int64_t stacks = 0;
        std::int64_t people = 0;
        std::int64_t faces = 0;
        std::int64_t footageBytes = 0;

        bool operator==(const ContentCounts&) const = default;
    };
    ContentCounts contentCounts();
    // A compacted copy of the committed database, written beside the
    // destination first so that a failure leaves no half-written file.
    void backUp(const std::filesystem::path& destination);
    // These open a short-lived connection of their own on any studio file.
    static bool checkpoint(const std::filesystem::path& file);
    static std::int64_t clipCount(const std::filesystem::path& file);
    // Throws StudioMoveError when the copy cannot be read back or lacks clips.
    static void verify(const std::filesystem::path& file, std::optional<std::int64_t> clips);

    // Project package databases.
    struct TableColumn {
        std::string name;
        bool key = false;  // the first column of the primary key

        bool operator==(const TableColumn&) const = default;
    };
    struct PackageProject {
        Project project;
        std::optional<VectorModel> frameModel;

        bool operator==(const PackageProject&) const = default;
    };
    struct PackageCopy {
        struct CopiedClip {
            ClipID from;  // its id in the package
            ClipID to;    // its id in this studio
            std::string path;

            bool operator==(const CopiedClip&) const = default;
        };

        ProjectID project;
        std::vector<CopiedClip> clips;
        std::int64_t skipped = 0;  // package clips whose path the project already had

        bool operator==(const PackageCopy&) const = default;
    };
    std::vector<TableColumn> tableColumns(const std::string& schema, const std::string& table);
    std::map<std::string, std::string> foreignKeys(const std::string& table);
    // Run on a package database's store: fills it with one project of the
    // studio file; clip paths under the folder become "./" paths.
    std::int64_t fill(const std::filesystem::path& studio, ProjectID project, const std::string& folder, bool withPeople);
    std::optional<PackageProject> packageProject();
    // Run on the studio's store: copies the project of a package database
    // whose package lies in the folder. The file comes from elsewhere: one
    // that fails its checks throws UnsafePackageError before anything is
    // written.
    PackageCopy copyPackage(const std::filesystem::path& package, ProjectID project, bool asNewProject,
                            std::string folder, bool withPeople);

    // Analysis tables: shots, frame index, search-index entries, shot text,
    // transcripts, vectors and their models, feedback, studio settings.

    // A shot to be written: its embedding holds vectorValues floats.
    struct NewShot {
        TimeRange range;
        double keyframe = 0;
        std::vector<float> embedding;

        bool operator==(const NewShot&) const = default;
    };
    // A frame's second in the clip and one model's vector of it (rerank
    // frames, centre crops).
    struct TimedEmbedding {
        double time = 0;
        std::vector<float> embedding;

        bool operator==(const TimedEmbedding&) const = default;
    };
    std::vector<Shot> replaceShotsAndFrames(ClipID clip, const std::vector<Frame>& frames,
                                            const std::vector<NewShot>& shots);
    std::vector<Shot> replaceShots(ClipID clip, const std::vector<NewShot>& shots);
    void writeRerankFrames(ClipID clip, const std::vector<Frame>& frames, const std::vector<TimedEmbedding>& rerankFrames,
                           const std::optional<std::string>& rerankModel, double through);
    void clearFrameIndex(ClipID clip);
    void replaceRerankFrames(ClipID clip, const std::string& model, const std::vector<TimedEmbedding>& rerankFrames);
    std::optional<Shot> shot(ShotID id);
    std::vector<Shot> shots(ClipID clip);
    std::unordered_set<ClipID> clipsWithShots();
    std::vector<TimedEmbedding> clipCentreFrames(ClipID clip);
    std::set<std::int64_t> clipFrameCrops(ClipID clip);
    std::optional<std::string> rerankModel(ClipID clip);
    std::vector<Clip> clipsMissingRerank(ProjectID project, const std::string& model);
    // The reject and seen writers return each shot's mark from before, for
    // the caller's undo step.
    std::unordered_map<ShotID, bool> setShotsRejected(const std::vector<ShotID>& shots, bool rejected);
    void writeShotsRejected(const std::unordered_map<ShotID, bool>& marks);
    std::unordered_map<ShotID, bool> setShotSeen(const std::vector<ShotID>& shots, bool seen);
    void writeShotsSeen(const std::unordered_map<ShotID, bool>& marks);

    // Search-index entries: one searchable shot as the search index holds it.
    struct IndexEntry {
        Shot shot;
        Clip clip;
        std::vector<float> embedding;
        std::vector<Frame> frames;  // the clip's frames inside the shot
        std::map<std::string, double> numeric;
        std::map<std::string, std::string> text;
        bool unused = true;
        bool annotated = false;
        bool seen = false;
        std::vector<std::string> tags;  // the clip's, by byte order
        std::vector<std::vector<float>> rerank;  // by frame time
        std::optional<std::int64_t> bytes;

        // Names the media file, so that one file imported twice is known:
        // "bytes:milliseconds:recorded" or "bytes:milliseconds:filename".
        std::optional<std::string> fileKey() const;
        std::vector<std::vector<float>> centreEmbeddings() const;
    };
    struct ShotVector {
        Shot shot;
        ProjectID projectID;
        std::optional<std::string> cameraModel;
        std::vector<float> embedding;
    };
    struct UsedShots {
        std::unordered_set<ShotID> ranged;
        std::unordered_set<ShotID> annotated;
    };
    std::vector<IndexEntry> indexEntries(const std::vector<ProjectID>& projects);
    std::vector<IndexEntry> indexEntriesOfClips(const std::vector<ClipID>& clips);
    std::vector<IndexEntry> loadIndexEntries(const std::vector<Clip>& clips);
    UsedShots usedShots(const std::vector<ShotID>& shots);
    std::vector<ShotVector> shotVectors(const std::vector<ProjectID>& projects);

    // Shot attributes and shot text search.
    struct ShotAttributes {
        ShotID shot;
        std::map<std::string, double> numbers;
        std::map<std::string, std::string> texts;
    };
    void writeShotAttributes(ShotID shot, const std::map<std::string, double>& numbers,
                             const std::map<std::string, std::string>& texts);
    void writeAttributesOfShots(const std::vector<ShotAttributes>& shots);
    std::int64_t deleteShotAttribute(const std::string& key);
    std::map<std::string, std::unordered_map<ShotID, std::string>> shotTexts(const std::vector<std::string>& keys);
    std::vector<ShotID> allShotIDs();
    std::vector<ClipID> videoClipsNotMoved();
    // bm25 ranks: lower is a better match.
    std::unordered_map<ShotID, double> searchShotText(std::string_view text);
    std::unordered_set<ShotID> shotTextMatches(std::string_view text);
    static const std::set<std::string, std::less<>>& stopWords();
    static std::vector<std::string> searchWords(std::string_view text);
    static bool containsCJK(std::string_view text);
    static std::string matchExpression(std::string_view text);
    static std::string likeClauses(std::string_view column, std::size_t count);
    // "%word%" with the LIKE wildcards and the escape character escaped by "\".
    static std::string likePattern(std::string_view word);
    static std::string likeEscaped(std::string_view text);
    // Keeps shot_text_fts in step with every delete of a "text" row made on
    // the connection, cascades from shot, clip and project deletes included.
    static void keepShotTextInStep(Connection& conn);

    // Transcripts, words and sound events.
    struct TranscriptHit {
        TranscriptSegment segment;
        double rank = 0;  // lower is better

        bool operator==(const TranscriptHit&) const = default;
    };
    void replaceTranscript(ClipID clip, const std::vector<TranscriptSegment>& segments,
                           const std::vector<SoundEvent>& events);
    std::vector<TranscriptSegment> transcript(ClipID clip);
    std::vector<TranscriptSegment> projectTranscripts(ProjectID project);
    std::vector<TranscriptSegment> transcriptsOfProjects(const std::vector<ProjectID>& projects);
    std::vector<TranscriptSegment> transcriptsOfClips(const std::vector<ClipID>& clips);
    std::vector<SoundEvent> soundEvents(const std::vector<ProjectID>& projects);
    std::vector<SoundEvent> soundEventsOfClips(const std::vector<ClipID>& clips);
    std::vector<TranscriptSegment> attachWords(std::vector<std::pair<std::int64_t, TranscriptSegment>> segments);
    std::vector<TranscriptHit> searchTranscripts(std::string_view text);
    std::vector<TranscriptSegment> transcriptMatches(std::string_view text);
    static double likeRank(const std::vector<std::string>& words, std::string_view text);
    void updateAudioState(ClipID clip, IndexState state);
    std::vector<Clip> clipsInAudioState(IndexState state);
    std::vector<ProjectID> searchProjectIDs();
    std::int64_t projectShotCount(ProjectID project);
    std::int64_t shotCount(const std::vector<ProjectID>& projects);

    // Transcript vectors.
    struct TranscriptVector {
        ClipID clipID;
        TimeRange range;
        std::vector<float> embedding;

        bool operator==(const TranscriptVector&) const = default;
    };
    void replaceTranscriptVectors(ClipID clip, const std::vector<std::vector<float>>& vectors);
    std::vector<TranscriptVector> transcriptVectors(const std::vector<ProjectID>& projects);
    std::vector<TranscriptVector> transcriptVectorsOfClips(const std::vector<ClipID>& clips);
    static TranscriptVector transcriptVectorFromRow(const Statement& row);
    // Every whole group of four bytes as a float; no length is required.
    static std::vector<float> floatsFromBlob(const Bytes& blob);

    // Vector model records. recordVectorModel answers the held model when it
    // differs and vectors of it are stored; once it has recorded a model,
    // this store writes that family's vectors only while the studio still
    // records the same model (see claimedModels_).
    std::optional<VectorModel> vectorModel(VectorFamily family);
    std::optional<VectorModel> recordVectorModel(VectorFamily family, const std::string& name, std::int64_t dimension);

    // Search feedback and adapter.
    struct FeedbackRow {
        std::string query;
        std::vector<float> queryVector;
        ShotID shot;
        bool positive = false;

        bool operator==(const FeedbackRow&) const = default;
    };
    struct Adapter {
        std::int64_t dim = 0;
        std::vector<float> matrix;  // dim x dim, row after row
        std::int64_t samples = 0;

        bool operator==(const Adapter&) const = default;
    };
    void addFeedback(const std::string& query, const std::vector<float>& queryVector, ShotID shot, bool positive);
    void deleteFeedback(const std::string& query, ShotID shot);
    std::vector<FeedbackRow> feedback(const std::optional<std::string>& leavingOut);
    std::vector<std::pair<ShotID, bool>> feedbackForQuery(std::string_view query);
    std::int64_t deleteAllFeedback();
    std::int64_t feedbackCount();
    std::optional<Adapter> adapter();
    void saveAdapter(std::int64_t dim, const std::optional<std::vector<float>>& matrix, std::int64_t samples);

    // Studio settings.
    struct FaceCuts {
        std::optional<float> match;
        std::optional<float> grouping;

        bool operator==(const FaceCuts&) const = default;
    };
    bool facesEnabled();
    void setFacesEnabled(bool enabled);
    std::optional<std::string> speechLanguage(std::optional<ProjectID> project = std::nullopt);
    void setSpeechLanguage(const std::optional<std::string>& language, std::optional<ProjectID> project = std::nullopt);
    std::string effectiveSpeechLanguage(ProjectID project);
    std::set<std::string> speechLanguagesInUse();
    std::optional<std::string> audioInput();
    void setAudioInput(const std::optional<std::string>& input);
    FaceCuts faceCuts();
    void setFaceCuts(const FaceCuts& cuts);
    std::optional<std::string> facesCheckedModel();
    void setFacesCheckedModel(const std::string& model);
    bool askedPacks();
    void markAskedPacks();
    std::optional<bool> stacksOnIndex();
    void setStacksOnIndex(bool on);
    bool prepNotice();
    void setPrepNotice(bool on);
    bool indexingPaused();
    void setIndexingPaused(bool paused);

    // Faces: the face work queue, replacing a clip's faces, and their reads.

    // A face the face stage found in a sampled frame; the box's corner is its
    // top left, in fractions of the frame from the top left.
    struct NewFace {
        double time = 0;
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        double quality = 0;
        std::vector<float> embedding;

        bool operator==(const NewFace&) const = default;
    };
    struct StoredFace {
        Face face;
        std::vector<float> embedding;

        bool operator==(const StoredFace&) const = default;
    };
    // A face from the columns of faceSelect.
    static Face faceFromRow(const Statement& row);
    // An "assigned" column of faces and turns: "user", "auto", else none.
    static std::optional<FaceAssignment> assignmentFromColumn(const Statement& row, int column);
    void updateFaceState(ClipID clip, IndexState state);
    std::vector<Clip> clipsPendingFaces(IndexState state, const IndexerID& indexer, Date now);
    std::int64_t resetFaceStates(Date now);
    std::vector<ClipID> clipsWithOtherFaceModel(const std::string& model);
    // The user's decisions on the old faces (persons, pins to nobody, "not
    // this person" marks) carry over to new faces close to them in time and
    // place; automatic assignments do not.
    std::int64_t replaceFaces(ClipID clip, const std::string& model, const std::vector<NewFace>& faces);
    std::vector<Face> faces(ClipID clip);
    std::optional<Face> face(FaceID id);
    std::vector<StoredFace> storedFaces(const std::optional<std::string>& model);
    std::int64_t faceCount();
    // Names compare by their person key, however they are written.
    std::unordered_map<ClipID, std::vector<double>> faceTimesOfPeople(const std::vector<std::string>& names);
    std::unordered_map<FaceID, std::unordered_set<PersonID>> faceExclusions();

    // People and every write of the person a face belongs to.
    struct FaceAssignmentEntry {
        FaceID face;
        std::optional<PersonID> person;
        std::optional<FaceAssignment> assignment;

        bool operator==(const FaceAssignmentEntry&) const = default;
    };
    std::vector<Person> people();
    std::optional<Person> person(PersonID id);
    std::optional<Person> personNamed(const std::string& name);
    // With an id, the row comes back under it (undo and redo).
    Person insertPerson(const std::string& name, std::optional<PersonID> id = std::nullopt,
                        std::optional<Date> created = std::nullopt);
    void renamePerson(PersonID id, const std::string& name);
    void deletePerson(PersonID id);
    void mergePeople(const std::vector<PersonID>& people, PersonID target);
    void resetPeople();
    // No person pins the faces to nobody.
    void assignFacesToPerson(const std::vector<FaceID>& faces, std::optional<PersonID> person);
    std::vector<FaceAssignmentEntry> faceAssignments(const std::vector<FaceID>& faces);
    void writeFaceAssignments(const std::vector<FaceAssignmentEntry>& entries);
    // Replaces the previous sweep's result; faces the user pinned stay.
    void writeAutoFaceAssignments(const std::vector<std::pair<FaceID, PersonID>>& pairs);
    void unassignFaces(const std::vector<FaceID>& faces);
    void setFacesNotPerson(const std::vector<FaceID>& faces, PersonID person, bool marked);

    // Speaker turns: the speaker work queue, replacing a clip's turns, their
    // listings and assignments.
    struct NewTurn {
        TimeRange range;
        std::int64_t speaker = 0;
        std::vector<float> embedding;

        bool operator==(const NewTurn&) const = default;
    };
    struct StoredTurn {
        SpeakerTurn turn;
        std::vector<float> embedding;

        bool operator==(const StoredTurn&) const = default;
    };
    struct TurnAssignmentEntry {
        SpeakerTurnID turn;
        std::optional<PersonID> person;
        std::optional<FaceAssignment> assignment;

        bool operator==(const TurnAssignmentEntry&) const = default;
    };
    struct TurnCounts {
        std::int64_t confirmed = 0;  // assigned by the user
        std::int64_t inferred = 0;   // assigned by voice matching

        bool operator==(const TurnCounts&) const = default;
    };
    struct ShotSpan {
        ShotID shot;
        TimeRange range;

        bool operator==(const ShotSpan&) const = default;
    };
    struct ClipPlace {
        ProjectID project;
        std::optional<Date> recordedAt;
        std::string path;

        bool operator==(const ClipPlace&) const = default;
    };
    // A turn from the columns id, clip_id, start, end, speaker, model,
    // person_id, assigned.
    static SpeakerTurn turnFromRow(const Statement& row);
    std::optional<IndexState> speakerState(ClipID clip);
    void updateSpeakerState(ClipID clip, IndexState state);
    std::vector<ClipID> clipsPendingSpeakers(IndexState state, const IndexerID& indexer, Date now);
    std::vector<ClipID> clipsWithOtherSpeakerModel(const std::string& model);
    // The user's pins carry over to new turns that overlap an old pinned turn
    // by more than half the shorter of the two.
    std::int64_t replaceSpeakerTurns(ClipID clip, const std::string& model, const std::vector<NewTurn>& turns);
    std::vector<SpeakerTurn> speakerTurns(ClipID clip);
    std::vector<SpeakerTurn> speakerTurnsWithIDs(const std::vector<SpeakerTurnID>& turns);
    std::vector<StoredTurn> storedTurns(const std::optional<std::string>& model, std::optional<ProjectID> project);
    std::int64_t speakerTurnCount();
    // "count:highest id:sum of ids"; it changes whenever turns are added,
    // deleted or replaced.
    std::string speakerTurnStamp();
    std::unordered_map<PersonID, TurnCounts> turnCountsByPerson();
    std::unordered_map<ClipID, std::vector<ShotSpan>> allShotSpans();
    std::unordered_map<ClipID, ClipPlace> clipPlaces(std::optional<ProjectID> project);
    // No person pins the turns to nobody.
    void assignTurnsToPerson(const std::vector<SpeakerTurnID>& turns, std::optional<PersonID> person);
    std::vector<TurnAssignmentEntry> turnAssignments(const std::vector<SpeakerTurnID>& turns);
    std::vector<TurnAssignmentEntry> turnAssignmentsOfPeople(const std::vector<PersonID>& people);
    void writeTurnAssignments(const std::vector<TurnAssignmentEntry>& entries);
    // Replaces the previous matching's result; turns the user pinned stay.
    void writeAutoTurnAssignments(const std::vector<std::pair<SpeakerTurnID, PersonID>>& pairs);
    void moveTurnsToPerson(const std::vector<PersonID>& people, PersonID person);
    void resetSpeakerTurns();

    // Saved searches: positions stay 0 to n-1 through every write.
    std::vector<SavedSearch> savedSearches();
    std::optional<SavedSearch> savedSearch(SavedSearchID id);
    // At the end without a position; an id given re-creates a deleted row.
    SavedSearch insertSavedSearch(const std::string& name, const std::string& query,
                                  std::optional<std::int64_t> position, std::optional<SavedSearchID> id, Date createdAt);
    void renameSavedSearch(SavedSearchID id, const std::string& name);
    void deleteSavedSearch(SavedSearchID id);
    // The given ids first, then the searches the list leaves out.
    void reorderSavedSearches(const std::vector<SavedSearchID>& order);

    // Annotations and their full-text search.
    struct AnnotationMatch {
        std::string text;  // the shot's best-matching note
        double rank = 0;   // lower is better

        bool operator==(const AnnotationMatch& other) const;
    };
    Annotation insertAnnotation(ShotID shot, TimeRange range, const std::string& text,
                                std::optional<AnnotationID> id = std::nullopt, std::optional<Date> created = std::nullopt);
    void deleteAnnotation(AnnotationID id);
    void setAnnotationText(AnnotationID id, const std::string& text);
    std::optional<Annotation> annotation(AnnotationID id);
    std::vector<Annotation> annotations(ShotID shot);
    std::unordered_map<ShotID, std::vector<Annotation>> annotationsOfShots(const std::vector<ShotID>& shots);
    std::vector<Annotation> projectAnnotations(ProjectID project);
    std::unordered_map<ShotID, AnnotationMatch> searchAnnotations(std::string_view text);

    // Moments: a project's own moments and its adjustments of pack moments.
    std::vector<MomentRow> moments(ProjectID project);
    MomentRow insertMoment(const MomentRow& row, bool keepID);
    void updateMoment(const MomentRow& row);
    void deleteMoment(std::int64_t id);
    std::int64_t nextMomentPosition(ProjectID project);
    // The ranges of the project's stacks that still carry a moment mark.
    std::vector<Range> momentRanges(ProjectID project);

    // Select outcomes.
    // Each range once, in ascending order; a range whose latest outcome is
    // already "kept" gets no second one.
    std::vector<OutcomeRow> recordOutcomes(PrepOutcome outcome, const std::vector<RangeID>& ranges, Date at);
    void deleteOutcomes(const std::vector<OutcomeRow>& rows);
    void restoreOutcomes(const std::vector<OutcomeRow>& rows);
    std::vector<PrepOutcomeEvent> outcomeEvents(std::optional<Date> since);

    // Stacks and ranges: range positions stay 0 to n-1 per stack; stack positions only grow.
    // A range from the columns id, stack_id, shot_id, in_s, out_s, position, moment, why.
    static Range rangeFromRow(const Statement& row);
    Stack insertStack(ProjectID project, const std::string& name, const std::optional<std::string>& chapter);
    void renameStack(StackID id, const std::string& name);
    void setStackTarget(StackID id, std::optional<double> seconds);
    void setStackChapter(StackID id, const std::optional<std::string>& chapter);
    std::optional<Stack> stack(StackID id);
    std::vector<Stack> stacks(ProjectID project);
    void deleteStack(StackID id);
    // Writes the stack and its ranges back under their ids and positions.
    void restoreStack(const Stack& stack, const std::vector<Range>& ranges);
    std::vector<Range> ranges(StackID stack);
    std::optional<Range> range(RangeID id);
    // At the end without a position; an id given re-creates a deleted row.
    Range insertRange(StackID stack, ShotID shot, TimeRange bounds, std::optional<std::int64_t> position,
                      const std::optional<std::string>& moment, const std::optional<std::string>& why,
                      std::optional<RangeID> id = std::nullopt);
    void setRangeBounds(RangeID id, TimeRange bounds);
    void updateRange(RangeID id, ShotID shot, TimeRange bounds, const std::optional<std::string>& moment,
                     const std::optional<std::string>& why);
    void clearRangeMoments(const std::vector<RangeID>& ranges);
    void setRangeMoments(const std::vector<std::pair<RangeID, std::optional<std::string>>>& moments);
    void deleteRange(RangeID id);
    void moveRange(RangeID id, StackID target, std::optional<std::int64_t> position);
    // Moves the ranges together before the index-th of the stack's other ranges.
    void reorderRanges(StackID stack, const std::vector<RangeID>& moving, std::int64_t index);
    // Writes back an order read earlier; ranges of other stacks stay put.
    void setRangePositions(StackID stack, const std::vector<RangeID>& order);
    void reorderRange(StackID stack, std::int64_t from, std::int64_t to);

    // Labels and label packs. A scope is a project, or none for studio-wide.
    struct ActiveLabels {
        std::set<std::string> packs;
        std::vector<LabelDefinition> labels;  // studio-wide rows, then the project's

        bool operator==(const ActiveLabels&) const = default;
    };
    // A label on a clip: a category's attribute word and a value.
    struct ClipLabel {
        std::string attribute;
        std::string value;

        bool operator==(const ClipLabel&) const = default;
    };
    struct RuleClipLabel {
        RuleID rule;
        ClipID clip;
        ClipLabel label;

        bool operator==(const RuleClipLabel&) const = default;
    };
    std::vector<LabelDefinition> labels(std::optional<ProjectID> scope);
    std::set<std::string> labelPacks(std::optional<ProjectID> scope);
    ActiveLabels activeLabels(std::optional<ProjectID> scope);
    void setLabelPacks(const std::set<std::string>& packs, std::optional<ProjectID> scope);
    // Returns the label as stored: its id set, its value in normal form.
    LabelDefinition insertLabel(LabelDefinition label, std::optional<LabelID> id, std::optional<ProjectID> scope);
    void updateLabel(const LabelDefinition& label);
    void deleteLabel(LabelID id);
    // On with no threshold brings back the pack's default.
    void setPackLabelTuning(const std::string& attribute, const std::string& value, std::optional<float> threshold,
                            bool enabled, std::optional<ProjectID> scope);
    // Writes back packs and rows read earlier, ids and values unchanged.
    void replaceLabelSetup(const std::set<std::string>& packs, const std::vector<LabelDefinition>& labels,
                           std::optional<ProjectID> scope);
    std::vector<ClipLabel> clipLabels(ClipID clip);
    std::unordered_map<ClipID, std::vector<ClipLabel>> allClipLabels();
    std::vector<RuleClipLabel> ruleLabelsOfClip(ClipID clip);
    std::vector<RuleClipLabel> clipLabelsOfRule(RuleID rule);
    // False when the clip already had the label, whoever put it there.
    bool addClipLabel(ClipID clip, const std::string& attribute, const std::string& value, std::optional<RuleID> rule);
    void removeClipLabel(ClipID clip, const std::string& attribute, const std::string& value);
    void deleteRuleLabels(RuleID rule);

    // Rules and what they set on clips.
    struct CameraModelCount {
        std::string model;
        std::int64_t clips = 0;

        bool operator==(const CameraModelCount&) const = default;
    };
    // Conditions as a JSON array of {"attribute","op","values"} objects;
    // text that is not such an array reads as no conditions.
    static std::string encodePredicates(const std::vector<FilterPredicate>& predicates);
    static std::vector<FilterPredicate> decodePredicates(std::string_view text);
    std::vector<Rule> rules();
    std::optional<Rule> rule(RuleID id);
    // With an id, the rule is written under it (undo bringing a rule back).
    Rule insertRule(Rule rule, std::optional<RuleID> id);
    void updateRule(const Rule& rule);
    // Keeping tags turns the rule's tags into hand tags; camera labels,
    // exclusions and weights it set stay, no longer tied to it.
    void deleteRule(RuleID id, bool keepTags);
    // No rule means set by hand.
    void setCameraLabel(const std::optional<std::string>& name, std::optional<RuleID> rule, ClipID clip);
    std::unordered_map<ClipID, std::optional<std::string>> cameraLabelsOfRule(RuleID rule);
    void setExcluded(bool excluded, std::optional<RuleID> rule, ClipID clip);
    std::vector<ClipID> clipsExcludedByRule(RuleID rule);
    void setWeight(double weight, std::optional<RuleID> rule, ClipID clip);
    std::unordered_map<ClipID, double> weightsOfRule(RuleID rule);
    // Most clips first, over all projects.
    std::vector<CameraModelCount> cameraModelCounts();

    // Clip tags: a tag without a rule is a hand tag, which no rule takes over.
    struct ClipTag {
        ClipID clip;
        std::string tag;
        std::optional<RuleID> rule;

        bool operator==(const ClipTag&) const = default;
    };
    struct TagCount {
        std::string tag;
        std::int64_t clips = 0;

        bool operator==(const TagCount&) const = default;
    };
    // White space at both ends dropped, then lower-cased; empty is no tag.
    static std::string normalizedTag(std::string_view text);
    std::vector<std::string> tags(ClipID clip);
    std::unordered_map<ClipID, std::vector<std::string>> tagsOfProjects(const std::vector<ProjectID>& projects);
    std::vector<ClipTag> clipTags(const std::vector<ClipID>& clips);
    std::vector<ClipTag> ruleTagsOfClip(ClipID clip);
    std::vector<TagCount> tagCounts();
    // By hand, an existing rule tag becomes a hand tag; for a rule, an
    // existing tag stays as it is and the answer is false.
    bool addTag(std::string_view tag, ClipID clip, std::optional<RuleID> rule);
    bool removeTag(std::string_view tag, ClipID clip);
    std::vector<ClipTag> tagsOfRule(RuleID rule);
    void deleteRuleTags(RuleID rule);
    void detachRuleTags(RuleID rule);
    // The clips end with exactly the rows given, written unchanged.
    void replaceClipTags(const std::vector<ClipID>& clips, const std::vector<ClipTag>& rows);

    // Rule and label facts: what rules are matched against, for every clip
    // of the studio rather than the projects in search.
    struct RuleFacts {
        std::vector<IndexEntry> entries;  // by clip id, then shot start; no vectors
        std::vector<SoundEvent> sounds;
        std::vector<TranscriptSegment> transcripts;  // without words
    };
    std::vector<ClipID> allClipIDs();
    RuleFacts ruleFacts(const std::vector<ClipID>& clips);

private:
    using Lock = std::lock_guard<std::recursive_mutex>;

    std::vector<Clip> selectClips(const std::string& tail, const std::vector<Value>& values);
    void moveFrameBatch(const std::vector<std::int64_t>& clipIDs);
    std::vector<Shot> insertShots(ClipID clip, const std::vector<NewShot>& shots);
    std::optional<VectorModel> testAndSetVectorModel(VectorFamily family, const VectorModel& model);
    // Inside a transaction that stores vectors of the family: throws
    // VectorModelMismatch when the studio has meanwhile taken another model.
    void checkClaimedVectorModel(VectorFamily family);

    std::recursive_mutex mutex_;
    std::filesystem::path url_;
    Connection conn_;
    // The model this store last recorded per family: a second process may
    // replace the record before this one has stored a vector, and the
    // vector writers must then refuse rather than mix two models.
    std::map<VectorFamily, VectorModel> claimedModels_;
};

std::string_view toText(StudioStore::FailedClip::Stage stage);
std::optional<StudioStore::FailedClip::Stage> failedStageFromText(std::string_view text);

} // namespace tarnix

template <>
struct std::hash<tarnix::StudioStore::AnnotationMatch> {
    std::size_t operator()(const tarnix::StudioStore::AnnotationMatch& match) const noexcept;
};
