#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/footage/add_media.h"
#include "core/indexing/failed_clips.h"
#include "core/indexing/work_queues.h"
#include "core/service/resume_indexing.h"
#include "core/studio/studio.h"
#include "core/sync/syncing_state.h"
#include "domain/base/main_queue.h"
#include "domain/base/reading_now.h"
#include "media/composite_media_source.h"
#include "platform/crash_capture.h"
#include "platform/platform_adapters.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/connection.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/studio_store.h"
#include "support/fake_audio_analyzer.h"
#include "support/index_events.h"
#include "support/logs.h"
#include "support/people_fixture.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

// FFmpeg's source, except that the named reader's first touch of the named
// file ends the process, as a decoder's crash or the system's
// out-of-memory killer would.
class EndingMediaSource final : public MediaSource {
public:
    EndingMediaSource(std::string file, std::string reader, int signal)
        : real_(std::make_unique<CompositeMediaSource>(Platform::mediaSource())), file_("/" + std::move(file)),
          reader_(std::move(reader)), signal_(signal) {}

    std::set<std::string> supportedExtensions() const override { return real_->supportedExtensions(); }
    MediaKind kind(const std::filesystem::path& file) const override { return real_->kind(file); }
    ClipProbe probe(const std::filesystem::path& file) const override {
        endHere();
        return real_->probe(file);
    }
    std::optional<DataEnd> frames(const std::filesystem::path& file, const std::vector<double>& times,
                                  std::int64_t maxSize, double tolerance, const FrameSink& sink) const override {
        endHere();
        return real_->frames(file, times, maxSize, tolerance, sink);
    }
    Picture picture(const std::filesystem::path& file, double time, std::int64_t maxSize,
                    std::stop_token stop) const override {
        endHere();
        return real_->picture(file, time, maxSize, stop);
    }
    bool extractAudio(const std::filesystem::path& file, const std::filesystem::path& destination) const override {
        endHere();
        return real_->extractAudio(file, destination);
    }

private:
    void endHere() const {
        if (readerNow() != reader_ || !std::string_view(readingNow()).ends_with(file_)) return;
        if (signal_ == SIGKILL) ::kill(::getpid(), SIGKILL);
        ::raise(signal_);
    }

    std::unique_ptr<MediaSource> real_;
    const std::string file_;
    const std::string reader_;
    const int signal_;
};

// A clip with a picture and a tone, different for each `tone`.
std::filesystem::path makeTake(const std::filesystem::path& file, int tone) {
    std::filesystem::create_directories(file.parent_path());
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=gray:s=32x32:d=1 -f lavfi -i "
                                "sine=frequency=" +
                                std::to_string(220 * tone) + ":duration=1 -c:v mpeg4 -c:a aac -shortest '" +
                                file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // Written long ago: a young file's failed read waits for it to settle.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - 1h);
    return file;
}

struct Case {
    const char* reader;
    int signal;
};

// A reader and how its read ends the process, with the stage that shows
// the culprit failed (none for the readers without one).
struct Row {
    Case c;
    const char* failedColumn;
};

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    return std::string(info.param.c.reader) + (info.param.c.signal == SIGKILL ? "Killed" : "Crashed");
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.c.reader << " ended by signal " << row.c.signal; }

struct ReadEnds : ::testing::TestWithParam<Row> {};

// One launch of the studio, in a process of its own: the crash handler
// installed, the crash records of earlier launches handed over, the
// indexing the last one left taken up (the folder added with no project
// while it holds no clip), and the offline copies and the sync pass run.
// With `retry`, the culprit is taken up again instead.
[[noreturn]] void launch(const std::filesystem::path& studioFile, const std::filesystem::path& crashes,
                         const std::filesystem::path& folder, const Case& c, bool retry) {
    testing::quietLogs();
    CrashCapture::install({crashes});
    LoopMainQueue queue;
    auto store = std::make_shared<StudioStore>(studioFile);
    StudioAdapters adapters;
    const std::filesystem::path noModels = studioFile.parent_path() / "models";
    std::filesystem::create_directories(noModels);
    adapters.embedder = Platform::imageTextEmbedder(noModels, std::nullopt);
    adapters.media = std::make_shared<CompositeMediaSource>([&] {
        std::vector<std::unique_ptr<MediaSource>> sources;
        sources.push_back(std::make_unique<EndingMediaSource>("A.mov", c.reader, c.signal));
        return sources;
    }());
    adapters.frames = Platform::frameAnalyzer();
    adapters.encoder = Platform::frameEncoder();
    adapters.audio = std::make_shared<testing::QuietAudio>();
    // Faces looked for in every picture the stage reads, found in none.
    adapters.faces = std::make_shared<testing::NamedFaceAnalyzer>("dlib-facecrop-v1");
    IndexerOptions options;
    options.clock = testing::hurriedClock();
    // Every clip read beside the others.
    options.lanesOverride = 3;
    Studio studio(store, std::move(adapters), queue, std::move(options));
    noteCrashRecords(studio, CrashCapture::records({crashes}));
    CrashCapture::collect({crashes});
    setFacesEnabled(*store, true);
    if (retry) {
        // Taken up again, not read: the launch after reads it.
        studio.indexer.withState([](Indexer::State& state) {
            state.visualRunning = state.audioRunning = state.faceRunning = state.proxyRunning = true;
        });
        const std::optional<ClipID> culprit = clipID(*store, projects(*store).front().id, (folder / "A.mov").string());
        ::_exit(culprit && retryFailed(studio, std::vector<ClipID>{*culprit}) >= 0 ? 0 : 3);
    }
    resumeIndexing(studio);
    if (projects(*store).empty()) addMedia(studio, {folder}, std::nullopt);
    const auto settled = [&] {
        return store->connection()
                       ->int64Column("SELECT COUNT(*) FROM clip WHERE index_state IN ('pending', 'indexing') OR "
                                     "(index_state = 'indexed' AND (audio_state IN ('pending', 'indexing') OR "
                                     "face_state IN ('pending', 'indexing')))")
                       .front() == 0 &&
               !projects(*store).empty();
    };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!settled() && std::chrono::steady_clock::now() < deadline) {
        queue.drain();
        std::this_thread::sleep_for(5ms);
    }
    if (!settled()) ::_exit(2);
    const std::vector<Clip> clips = clipsIn(*store, projects(*store).front().id);
    enqueueProxy(studio.indexer, [&] {
        std::vector<ClipID> ids;
        for (const Clip& clip : clips) ids.push_back(clip.id);
        return ids;
    }());
    while (!studio.indexer.withState([](Indexer::State& state) { return !state.proxyRunning; }) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    studio.sync.syncStage.pass(projects(*store).front().id);
    ::_exit(0);
}

// How a launch ended: 0 when the studio opened and did its work.
int launched(const std::filesystem::path& studioFile, const std::filesystem::path& crashes,
             const std::filesystem::path& folder, const Case& c, bool retry = false) {
    const pid_t child = ::fork();
    if (child == 0) launch(studioFile, crashes, folder, c, retry);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

// A file whose read ends the process, whichever reader reads it and
// whether a crash record tells it (SIGSEGV) or nothing does (SIGKILL), ends
// no more than six launches: then it is no longer read by that reader, its
// clip shows failed with its sentence in the stage that read it (the
// offline copy is only given up, the sync of its pairs left out), the good
// clips read beside it are done, the studio opens every time after, and
// Retry takes it up again with its count begun anew. Every clip is read
// beside the others, so a good one read beside the culprit is never
// failed for it.
TEST_P(ReadEnds, AFileThatEndsTheProcessEndsFewLaunchesAndFailsAloneWhicheverReaderReadsIt) {
    testing::quietLogs();
    {
        const Row& row = GetParam();
        testing::TempDir dir;
        const std::filesystem::path folder = dir / "media";
        for (int tone = 1; const char* name : {"A.mov", "B1.mov", "B2.mov"}) makeTake(folder / name, tone++);
        const std::filesystem::path studioFile = dir / "Test.tarnixstudio" / "Studio.sqlite";
        const std::filesystem::path crashes = dir / "Crashes";
        if (std::string_view(row.c.reader) != "dates") {
            StudioStore store(studioFile);
            const ProjectID project = createProject(store, "Shoot", {}, true).id;
            for (const char* name : {"A.mov", "B1.mov", "B2.mov"})
                addClip(store, project, (folder / name).string(), std::nullopt, MediaKind::video, std::nullopt);
        }

        std::vector<int> ends;
        while (ends.size() < 8 && (ends.empty() || ends.back() != 0))
            ends.push_back(launched(studioFile, crashes, folder, row.c));
        ASSERT_EQ(ends.back(), 0) << "the studio opens and does its work once the file is spent";
        EXPECT_LE(ends.size(), row.c.signal == SIGKILL ? 7u : 4u);
        for (std::size_t i = 0; i + 1 < ends.size(); ++i)
            EXPECT_EQ(ends[i], -row.c.signal) << "launch " << i + 1 << ": the file ended the process as it was read";
        EXPECT_EQ(launched(studioFile, crashes, folder, row.c), 0) << "and every time after";

        Connection conn(studioFile.string());
        const auto stateOf = [&](const char* column, const char* name) {
            return conn
                .row(std::string("SELECT ") + column + " FROM clip WHERE filename = ?", {name},
                     [](const Statement& found) { return found.text(0); })
                .value_or("no clip");
        };
        for (const char* good : {"B1.mov", "B2.mov"}) {
            SCOPED_TRACE(good);
            for (const char* column : {"index_state", "audio_state", "face_state"})
                EXPECT_EQ(stateOf(column, good), "indexed") << column;
        }
        if (row.failedColumn) {
            EXPECT_EQ(stateOf(row.failedColumn, "A.mov"), "failed");
            StudioStore store(studioFile);
            std::vector<std::string> sentences;
            for (const FailedClip& failed : failedClips(store, std::nullopt))
                sentences.push_back(failureSentence(failed));
            EXPECT_EQ(sentences, std::vector<std::string>{"Tarnix stopped while reading A.mov."});
        } else {
            for (const char* column : {"index_state", "audio_state", "face_state"})
                EXPECT_EQ(stateOf(column, "A.mov"), "indexed") << column << ": the clip's other stages unharmed";
        }
        if (row.c.signal == SIGSEGV) {
            EXPECT_EQ(
                conn.int64Column("SELECT COUNT(*) FROM read_end WHERE path LIKE '%/B_.mov' AND crashes > 0").front(), 0)
                << "a crash told counts against no clip read beside it";
        }

        EXPECT_EQ(launched(studioFile, crashes, folder, row.c, true), 0);
        EXPECT_EQ(conn.int64Column("SELECT COUNT(*) FROM read_end WHERE path LIKE '%/A.mov'").front(), 0)
            << "Retry starts the count anew";
        if (row.failedColumn) {
            EXPECT_EQ(stateOf(row.failedColumn, "A.mov"), "pending");
        }
        // The date sampling, done once the folder is a project's, is not
        // asked again.
        const bool readAgain = std::string_view(row.c.reader) != "dates";
        EXPECT_EQ(launched(studioFile, crashes, folder, row.c), readAgain ? -row.c.signal : 0)
            << "and the file is read again";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, ReadEnds,
    ::testing::Values(Row{{"pictures", SIGSEGV}, "index_state"}, Row{{"pictures", SIGKILL}, "index_state"},
                      Row{{"sound", SIGSEGV}, "audio_state"}, Row{{"sound", SIGKILL}, "audio_state"},
                      Row{{"faces", SIGSEGV}, "face_state"}, Row{{"faces", SIGKILL}, "face_state"},
                      Row{{"proxy", SIGSEGV}, nullptr}, Row{{"proxy", SIGKILL}, nullptr},
                      Row{{"dates", SIGSEGV}, "index_state"}, Row{{"dates", SIGKILL}, "index_state"},
                      Row{{"sync", SIGSEGV}, nullptr}, Row{{"sync", SIGKILL}, nullptr}),
    rowName);

} // namespace
} // namespace tarnix
