/*
 * Checks how shots, frames, rerank data, attributes and flags are loaded from a studio store into
 * index entries, for whole projects and for lists of clips. The tests write through store
 * functions or raw SQL, and several of them hold both kinds of load to one expectation. Frames are
 * filled with values made from their time, crop and column, or from a generation number, so a row
 * taken from the wrong place or from a half-finished write fails a comparison. In the concurrent
 * tests the test's own thread loads while a second thread replaces the contents of clips.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <latch>
#include <map>
#include <thread>

#include "domain/base/text.h"
#include "store/index_entries.h"
#include "store/shot_text.h"
#include "store/shots.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

// A frame whose vector opens with its time and goes on with values of its
// crop and their positions, so that a row copied from the wrong place shows.
Frame markedFrame(double time, std::int64_t crop = 1) {
    // Column 0 keeps the time and the loop overwrites the rest. Column j holds crop + j / 1024,
    // exact in a float for small crops: at j = 512 that is 1.5 for crop 1 and 0.5 for crop 0. As j
    // / 1024 stays below 1, two different crops never share a value in the same column after the
    // first.
    std::vector<float> embedding(768, static_cast<float>(time));
    for (std::size_t j = 1; j < embedding.size(); ++j)
        embedding[j] = static_cast<float>(crop) + static_cast<float>(j) / 1024;
    return Frame{time, crop, std::move(embedding)};
}

NewShot entryShot(double start, double end) { return {{start, end}, start, std::vector<float>(768, 0.25f)}; }

// The entry's frames, each row copied out whole.
std::vector<Frame> frameRows(const IndexEntry& e) {
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < e.frames.size(); ++i) {
        // The span is only a view, so its values are copied; the returned frames can then outlive
        // the entry and be compared by value.
        const std::span<const float> row = e.frames.embedding(i);
        frames.push_back(Frame{e.frames.time(i), e.frames.crop(i), std::vector<float>(row.begin(), row.end())});
    }
    return frames;
}

// Everything an entry holds, as one comparable text.
std::string describe(const IndexEntry& e) {
    // Absent bytes print as -1 and an absent key as none, which keeps them apart from real values
    // such as 0. A frame prints as time/crop/first value, and the first value of a marked frame is
    // its time again: 2/0/2 is the frame at 2 s with crop 0.
    std::string text = format("shot %ld clip %ld [%g,%g) rej %d unused %d ann %d seen %d bytes %ld key %s frames",
                              static_cast<long>(e.shot.id.raw), static_cast<long>(e.clip.id.raw), e.shot.range.start,
                              e.shot.range.end, e.shot.rejected, e.unused, e.annotated, e.seen,
                              static_cast<long>(e.bytes.value_or(-1)), e.fileKey().value_or("none").c_str());
    for (const Frame& f : frameRows(e)) text += format(" %g/%ld/%g", f.time, static_cast<long>(f.crop), f.embedding[0]);
    text += " rerank";
    for (const auto& r : e.rerank) text += format(" %zu", r.size());
    for (const auto& [key, value] : e.numeric) text += " " + key + "=" + format("%g", value);
    for (const auto& [key, value] : e.text) text += " " + key + "='" + value + "'";
    for (const std::string& tag : e.tags) text += " #" + tag;
    return text;
}

// Every test starts from ten indexed clips of three shots each. Tests then alter single clips by
// SQL and count from there, such as 27 entries once one clip is pending again.
struct IndexEntriesTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    std::vector<ClipID> clips;

    void SetUp() override {
        testing::quietLogs();
        for (int i = 0; i < 10; ++i) {
            const ClipID clip = studio.addClip(project, "/m/" + std::to_string(i) + ".mov");
            clips.push_back(clip);
            // The frames go in latest first, and those at 7 and -1 lie outside the shots, which
            // cover 0 to 6. The rerank item at 1 has size 2 and the one at 2 has size 1, while 9
            // falls in no shot; hence the expected texts "rerank 2", "rerank 1" and a bare
            // "rerank".
            writeRerankFrames(*studio.store, clip,
                              {markedFrame(7), markedFrame(5.5), markedFrame(4), markedFrame(2, 0), markedFrame(2),
                               markedFrame(1), markedFrame(-1)},
                              {{1, {1, 2}}, {2, {3}}, {9, {4}}}, "rr", 8);
            const std::vector<Shot> shots =
                replaceShots(*studio.store, clip, {entryShot(2, 4), entryShot(0, 2), entryShot(4, 6)});
            // The shots come back in the order given, not by start, so shots[1] is the one from 0
            // to 2, and the entry starting at 0 is expected to hold these values. The name "text"
            // is used for a number and for a string, and both must come through.
            writeShotAttributes(*studio.store, shots[1].id, {{"luma", 0.5}, {"text", 2}}, {{"text", "sign"}});
            studio.sql->run("INSERT INTO clip_tag (clip_id, tag) VALUES (?, 'b'), (?, 'A')", {clip, clip});
        }
        // The file key holds the duration in rounded milliseconds: 0.2506 s gives 251, where
        // cutting off would give 250.
        studio.sql->run("UPDATE clip SET index_state = 'indexed', duration = 0.2506, bytes = 700");
    }

    std::vector<std::string> described(const std::vector<IndexEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(describe(e));
        return out;
    }
};

TEST_F(IndexEntriesTest, BulkAndPerClipLoadsAgree) {
    // 3068 bytes is one float short of 768 * 4 = 3072, so this shot is left out with a log line.
    // The shot added to clips[4] has a full-length vector of zeros and is kept.
    studio.sql->run("UPDATE shot SET embedding = zeroblob(3068) WHERE clip_id = ? AND start = 2", {clips[3]});
    studio.sql->run("INSERT INTO shot (clip_id, start, end, keyframe, embedding) VALUES (?, 0, 1, 0, zeroblob(3072))",
                    {clips[4]});
    // This list is out of order, and the next one names a fifth clip and repeats clips[1]. Entries
    // still come out in the order the clips were added and once per shot, so the two results match
    // after clips[5] is removed.
    const std::vector<ClipID> four{clips[4], clips[3], clips[1], clips[2]};
    const auto perClip = indexEntriesOfClips(*studio.store, four);
    auto bulk = indexEntriesOfClips(*studio.store, {clips[1], clips[2], clips[3], clips[4], clips[5], clips[1]});
    bulk.erase(std::remove_if(bulk.begin(), bulk.end(), [&](const auto& e) { return e.clip.id == clips[5]; }),
               bulk.end());
    EXPECT_EQ(described(perClip), described(bulk));
    // The sizes must match before bulk[i] is read. The described texts show only the first value
    // of each row, so the loop compares the rows whole.
    ASSERT_EQ(perClip.size(), bulk.size());
    for (std::size_t i = 0; i < perClip.size(); ++i) EXPECT_EQ(frameRows(perClip[i]), frameRows(bulk[i])) << i;
    EXPECT_TRUE(testing::logged("skipped a vector of 3068 bytes, expected 3072"));

    // Clip 1 as loaded: shots by start; a frame at a shot's end goes to the
    // next shot; frames outside every shot are dropped.
    ASSERT_EQ(perClip.size(), 3u * 4 - 1 + 1);
    // Entries 0 to 2 belong to clips[1], 3 to 5 to clips[2], 6 and 7 to clips[3] without its
    // middle shot, and 8 to 11 to clips[4] with its added one.
    EXPECT_EQ(perClip[0].clip.id, clips[1]);
    const std::string keyed = "bytes 700 key 700:251:1.mov frames";
    EXPECT_NE(
        describe(perClip[0])
            .find("[0,2) rej 0 unused 1 ann 0 seen 0 " + keyed + " 1/1/1 rerank 2 luma=0.5 text=2 text='sign' #A #b"),
        std::string::npos)
        << describe(perClip[0]);
    EXPECT_NE(describe(perClip[1]).find("[2,4) rej 0 unused 1 ann 0 seen 0 " + keyed + " 2/0/2 2/1/2 rerank 1 #A #b"),
              std::string::npos)
        << describe(perClip[1]);
    // Only frames with crop 1 count as centres: this shot holds 2/0 and 2/1, and the single row
    // returned is that of 2/1.
    const auto centres = perClip[1].centreEmbeddings();
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_EQ(std::vector<float>(centres[0].begin(), centres[0].end()), markedFrame(2).embedding);
    EXPECT_NE(describe(perClip[2]).find("[4,6) rej 0 unused 1 ann 0 seen 0 " + keyed + " 4/1/4 5.5/1/5.5 rerank #A"),
              std::string::npos)
        << describe(perClip[2]);
    // Clip 3 lost its middle shot: the frames at second 2 attach nowhere.
    EXPECT_EQ(perClip[6].clip.id, clips[3]);
    EXPECT_EQ(perClip[6].frames.size(), 1u);
    EXPECT_EQ(perClip[7].frames.size(), 2u);
    // Clip 4 has two shots starting at 0: ascending id.
    EXPECT_EQ(perClip[8].clip.id, clips[4]);
    EXPECT_EQ(perClip[8].shot.range, (TimeRange{0, 2}));
    EXPECT_EQ(perClip[9].shot.range, (TimeRange{0, 1}));
    EXPECT_GT(perClip[9].shot.id.raw, perClip[8].shot.id.raw);
}

TEST_F(IndexEntriesTest, FramesComeInTimeOrderWhateverOrderTheSpansHold) {
    // A span written elsewhere, out of order and with a time that is no
    // number, beside the ordered span the fixture wrote.
    const std::vector<Frame> stored{markedFrame(3.5), markedFrame(2.5), markedFrame(std::nan("")), markedFrame(2.5, 0)};
    // A span is three parallel blobs in the machine's byte order: 8 bytes of time, 1 byte of crop
    // and 3072 bytes of vector per frame. These four frames make 32, 4 and 12288 bytes.
    Bytes times, crops, vectors;
    for (const Frame& f : stored) {
        const auto* time = reinterpret_cast<const std::uint8_t*>(&f.time);
        times.insert(times.end(), time, time + sizeof(double));
        crops.push_back(static_cast<std::uint8_t>(f.crop));
        const auto* values = reinterpret_cast<const std::uint8_t*>(f.embedding.data());
        vectors.insert(vectors.end(), values, values + f.embedding.size() * sizeof(float));
    }
    studio.sql->run("INSERT INTO frame_span (clip_id, span, times, crops, vectors) VALUES (?, 1, ?, ?, ?)",
                    {clips[2], times, crops, vectors});

    // The frame without a real time is gone, as comparisons with NaN are false and no shot can
    // contain it. The others merge with the fixture's two frames at 2 s by time and then crop, so
    // 2.5 with crop 0, stored last, comes before 2.5 with crop 1.
    const std::vector<Frame> expected{markedFrame(2, 0), markedFrame(2), markedFrame(2.5, 0), markedFrame(2.5),
                                      markedFrame(3.5)};
    for (const auto& entries :
         {indexEntriesOfClips(*studio.store, {clips[2]}), indexEntries(*studio.store, {project})}) {
        // The entry is searched for because its position differs between the two results: one
        // covers a single clip, the other the whole project.
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const IndexEntry& e) {
            return e.clip.id == clips[2] && e.shot.range.start == 2;
        });
        ASSERT_NE(entry, entries.end());
        EXPECT_EQ(frameRows(*entry), expected);
        EXPECT_EQ(entry->centreEmbeddings().size(), 3u);
    }
}

TEST_F(IndexEntriesTest, SpansWhoseBlobsDoNotAddUpAreSkipped) {
    testing::quietLogs();
    // Two frames at 2.5 s, which would land in the shot from 2 s were a span
    // taken whole or in part.
    const Frame stored = markedFrame(2.5);
    Bytes times, rows;
    for (int i = 0; i < 2; ++i) {
        const auto* time = reinterpret_cast<const std::uint8_t*>(&stored.time);
        times.insert(times.end(), time, time + sizeof(double));
        const auto* values = reinterpret_cast<const std::uint8_t*>(stored.embedding.data());
        rows.insert(rows.end(), values, values + stored.embedding.size() * sizeof(float));
    }
    const Bytes crops{1, 1};
    struct Case {
        const char* name;
        Bytes times;
        Bytes crops;
        Bytes vectors;
    };
    // Two whole frames need 16, 2 and 6144 bytes. The cases offer 3072 and then 6148 bytes of
    // vectors, 15 bytes of times, and no vectors at all. The crops keep their 2 bytes throughout,
    // and the expected log text speaks of 2 frames each time.
    const Case cases[] = {
        {"a row short", times, crops, Bytes(rows.begin(), rows.begin() + 3072)},
        {"a part of a row over", times, crops,
         [&] {
             Bytes v = rows;
             v.resize(v.size() + 4);
             return v;
         }()},
        {"times short", Bytes(times.begin(), times.begin() + 15), crops, rows},
        {"vectors empty", times, crops, Bytes{}},
    };
    for (const Case& c : cases) {
        // Every case takes over the row of the one before, so the clip has a single bad span at a
        // time beside its good one.
        studio.sql->run(
            "INSERT OR REPLACE INTO frame_span (clip_id, span, times, crops, vectors) VALUES (?, 1, ?, ?, ?)",
            {clips[2], c.times, c.crops, c.vectors});
        for (const auto& entries :
             {indexEntriesOfClips(*studio.store, {clips[2]}), indexEntries(*studio.store, {project})}) {
            const auto entry = std::find_if(entries.begin(), entries.end(), [&](const IndexEntry& e) {
                return e.clip.id == clips[2] && e.shot.range.start == 2;
            });
            ASSERT_NE(entry, entries.end()) << c.name;
            // The bad span must drop out as a whole: even in the 3072-byte case, where the first
            // frame's row is complete, no frame at 2.5 s may appear. The good span of the same
            // clip still loads.
            EXPECT_EQ(frameRows(*entry), (std::vector<Frame>{markedFrame(2, 0), markedFrame(2)})) << c.name;
        }
        EXPECT_TRUE(testing::logged("skipped a frame span of 2 frames that does not add up")) << c.name;
    }
}

TEST_F(IndexEntriesTest, FlagsFollowRangesNotesAndSeenMarks) {
    const std::vector<Shot> shots = tarnix::shots(*studio.store, clips[0]);
    studio.sql->run("INSERT INTO stack (project_id, name, position) VALUES (?, 's', 0), (?, 't', 1)",
                    {project, project});
    // One shot lies in ranges of two stacks and must still give a single entry. Stack ids 1 and 2
    // are those that the first two rows of a fresh table receive.
    studio.sql->run(
        "INSERT INTO range (stack_id, shot_id, in_s, out_s, position) VALUES (1, ?, 0, 1, 0), (2, ?, 0, 1, 0)",
        {shots[0].id, shots[0].id});
    studio.sql->run("INSERT INTO annotation (shot_id, start, end, text, created_at) VALUES (?, 0, 1, 'n', 0)",
                    {shots[1].id});
    setShotSeen(*studio.store, {shots[2].id}, true);
    setShotsRejected(*studio.store, {shots[2].id}, true);
    studio.sql->run("UPDATE clip SET bytes = NULL WHERE id = ?", {clips[0]});
    studio.sql->run("UPDATE clip SET index_state = 'pending' WHERE id = ?", {clips[9]});

    const auto entries = indexEntries(*studio.store, {project});
    // Nine clips of three shots: the clip set back to pending gives no entries.
    EXPECT_EQ(entries.size(), 27u);
    EXPECT_FALSE(entries[0].unused);
    EXPECT_TRUE(entries[1].annotated);
    // Being seen or rejected does not count as use, and a rejected shot keeps its entry.
    EXPECT_TRUE(entries[2].seen && entries[2].shot.rejected && entries[2].unused && !entries[2].annotated);
    EXPECT_EQ(entries[0].bytes, std::nullopt);
    EXPECT_EQ(entries[0].fileKey(), std::nullopt);

    const auto used = usedShots(*studio.store, {shots[0].id, shots[1].id, shots[2].id});
    EXPECT_EQ(used.ranged, (std::unordered_set<ShotID>{shots[0].id}));
    EXPECT_EQ(used.annotated, (std::unordered_set<ShotID>{shots[1].id}));
    // Only the stacks are deleted here, yet the shot must read as unused again, so a range may not
    // count once its stack is gone.
    studio.sql->run("DELETE FROM stack");
    EXPECT_TRUE(indexEntries(*studio.store, {project})[0].unused);

    const auto vectors = shotVectors(*studio.store, {project});
    // The rejected shot has its vector in this list too; only the pending clip is missing.
    EXPECT_EQ(vectors.size(), 27u);
    EXPECT_EQ(vectors[0].projectID, project);
    EXPECT_EQ(vectors[0].embedding.size(), 768u);
    // An empty list asks for nothing; it does not stand for everything.
    for (const auto& empty : {indexEntries(*studio.store, {}), indexEntriesOfClips(*studio.store, {})})
        EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(shotVectors(*studio.store, {}).empty());
    EXPECT_TRUE(usedShots(*studio.store, {}).ranged.empty());
}

// Matrices of more than a huge page take another allocation, whose pages
// other threads take while the load fills them: every row must arrive
// whole, in a matrix that stays in order and one that the load re-sorts
// into a copy.
TEST(IndexEntriesOfLargeClips, EveryRowArrivesWhole) {
    StudioFixture studio;
    const ProjectID project = studio.addProject();
    std::vector<ClipID> clips;
    std::vector<Frame> frames;
    // A clip's matrix takes 800 * 3072 = 2457600 bytes, above the 2097152 of a 2 MiB huge page.
    // The last time is 7.99, so the one shot from 0 to 10 holds every frame and a single entry
    // shows the whole matrix.
    for (int i = 0; i < 800; ++i) frames.push_back(markedFrame(i * 0.01, i % 2));
    for (int c = 0; c < 4; ++c) {
        clips.push_back(studio.addClip(project, "/m/" + std::to_string(c) + ".mov"));
        replaceShotsAndFrames(*studio.store, clips.back(), frames, {entryShot(0, 10)});
    }
    // A span out of time order after the ordered ones of the first clip.
    std::vector<Frame> late;
    Bytes times, crops, vectors;
    for (int i = 0; i < 100; ++i) {
        // These times fall between the ordered ones, from 0.005 up to 0.995, so the 900 rows of
        // the first clip cannot be taken in the order of their spans.
        const Frame f = markedFrame(i * 0.01 + 0.005, 1);
        late.push_back(f);
        const auto* time = reinterpret_cast<const std::uint8_t*>(&f.time);
        times.insert(times.end(), time, time + sizeof(double));
        crops.push_back(1);
        const auto* values = reinterpret_cast<const std::uint8_t*>(f.embedding.data());
        vectors.insert(vectors.end(), values, values + f.embedding.size() * sizeof(float));
    }
    studio.sql->run("INSERT INTO frame_span (clip_id, span, times, crops, vectors) VALUES (?, 1000000, ?, ?, ?)",
                    {clips[0], times, crops, vectors});
    studio.sql->run("UPDATE clip SET index_state = 'indexed'");

    std::vector<Frame> resorted = frames;
    resorted.insert(resorted.end(), late.begin(), late.end());
    // Builds the order expected of the first clip, by time and then crop. The other clips must
    // equal the frames as they were written.
    std::stable_sort(resorted.begin(), resorted.end(), [](const Frame& a, const Frame& b) {
        return std::pair(a.time, a.crop) < std::pair(b.time, b.crop);
    });
    for (const auto& entries :
         {indexEntries(*studio.store, {project}), indexEntriesOfClips(*studio.store, {clips[0], clips[2]})}) {
        // Without this, an empty result would pass, because the loop below would have nothing to
        // check.
        ASSERT_GE(entries.size(), 2u);
        for (const IndexEntry& e : entries) EXPECT_EQ(frameRows(e), e.clip.id == clips[0] ? resorted : frames);
    }
}

// Generation g of a clip's index: 1 + g % 3 shots of ten seconds and a frame
// a second inside them, every vector filled with g.
std::vector<Shot> writeGeneration(StudioStore& store, ClipID clip, int generation) {
    // Generation 5 writes 1 + 5 % 3 = 3 shots and 30 frames, all filled with 5. Since the number
    // of shots varies with the generation, a mixture can show in the count as well as in the
    // values. Small whole numbers are exact in a float, so the value can be turned back into the
    // generation.
    const auto value = static_cast<float>(generation);
    std::vector<NewShot> shots;
    std::vector<Frame> frames;
    for (int s = 0; s < 1 + generation % 3; ++s) {
        shots.push_back({{s * 10.0, s * 10.0 + 10}, s * 10.0, std::vector<float>(768, value)});
        for (int f = 0; f < 10; ++f) frames.push_back(Frame{s * 10.0 + f, 1, std::vector<float>(768, value)});
    }
    return replaceShotsAndFrames(store, clip, frames, shots);
}

// The generation of each clip's entries, after checking that shots and
// frames all come from that one generation.
std::map<std::int64_t, int> wholeGenerations(const std::vector<IndexEntry>& entries) {
    std::map<std::int64_t, std::vector<const IndexEntry*>> byClip;
    // The pointers lead into the caller's entries and are used only during the call. The result
    // holds plain numbers, so a temporary may be passed in.
    for (const IndexEntry& e : entries) byClip[e.clip.id.raw].push_back(&e);
    std::map<std::int64_t, int> generations;
    for (const auto& [clip, clipEntries] : byClip) {
        // The first entry names the generation and the rest are judged by it: 4 demands 1 + 4 % 3
        // = 2 entries of ten frames, with 4 throughout each shot vector and in the last column of
        // each frame row. A clip without entries is absent from the result.
        const auto generation = static_cast<int>(clipEntries.front()->embedding[0]);
        generations[clip] = generation;
        EXPECT_EQ(clipEntries.size(), static_cast<std::size_t>(1 + generation % 3)) << "clip " << clip;
        for (const IndexEntry* e : clipEntries) {
            EXPECT_EQ(e->embedding, std::vector<float>(768, static_cast<float>(generation)));
            EXPECT_EQ(e->frames.size(), 10u);
            for (std::size_t i = 0; i < e->frames.size(); ++i)
                EXPECT_EQ(e->frames.embedding(i).back(), static_cast<float>(generation)) << "clip " << clip;
        }
    }
    return generations;
}

// Commits generation 0, one shot per clip, as the state that the writer threads go on to replace.
struct IndexEntriesWhileWriting : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    std::vector<ClipID> clips;

    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            clips.push_back(studio.addClip(project, "/m/" + std::to_string(i) + ".mov"));
            writeGeneration(*studio.store, clips.back(), 0);
        }
        studio.sql->run("UPDATE clip SET index_state = 'indexed'");
    }
};

TEST_F(IndexEntriesWhileWriting, ALoadRunsWhileAWriteIsOpenAndSeesTheLastCommit) {
    std::latch writing(1), loaded(1);
    std::thread writer([&] {
        studio.store->transaction([&] {
            writeGeneration(*studio.store, clips[0], 1);
            writing.count_down();
            // Holds the transaction open until the other thread has finished loading. If a load
            // had to wait for the writer, neither thread could go on and the test would hang
            // instead of failing.
            loaded.wait();
        });
    });
    writing.wait();
    const auto during = wholeGenerations(indexEntries(*studio.store, {project}));
    loaded.count_down();
    writer.join();
    // The new rows were already written when the load ran, but not committed, so it sees
    // generation 0. After the join the commit is done and a new load sees 1.
    EXPECT_EQ(during.at(clips[0].raw), 0);
    EXPECT_EQ(wholeGenerations(indexEntries(*studio.store, {project})).at(clips[0].raw), 1);
}

TEST_F(IndexEntriesWhileWriting, EveryLoadSeesEachClipBeforeOrAfterAReplacement) {
    constexpr int rounds = 60;
    std::atomic<int> loads = 0;
    std::atomic<bool> done = false;
    std::thread writer([&] {
        for (int round = 1; round <= rounds; ++round) {
            // Taken before the write, so a load that finishes during the write already changes the
            // count and the wait below returns at once.
            const int seen = loads.load();
            writeGeneration(*studio.store, clips[static_cast<std::size_t>(round) % clips.size()], round);
            // Every replacement is followed by at least one whole load.
            loads.wait(seen);
        }
        done = true;
    });
    std::map<std::int64_t, int> last;
    // The writer sets the flag only after its last wait, so this loop keeps loading, and waking
    // it, for as long as it may still be waiting.
    while (!done) {
        // All four clips load in bulk, one of them clip by clip.
        for (const auto& entries :
             {indexEntries(*studio.store, {project}), indexEntriesOfClips(*studio.store, {clips[1]})})
            for (const auto& [clip, generation] : wholeGenerations(entries)) {
                // A clip's generations only rise, so a later load may repeat what an earlier one
                // saw but never go back. The map starts each clip at 0, the generation written by
                // the fixture.
                EXPECT_GE(generation, last[clip]) << "clip " << clip;
                last[clip] = generation;
            }
        ++loads;
        loads.notify_all();
    }
    writer.join();
    // Each round ends only once the count has moved past the value read at its start, so 60 rounds
    // need at least 60 loads.
    EXPECT_GE(loads.load(), rounds);
    EXPECT_EQ(wholeGenerations(indexEntries(*studio.store, {project})).size(), clips.size());
}

TEST(IndexEntryFileKey, NamesTheMediaFile) {
    struct Case {
        std::optional<std::int64_t> bytes;
        std::optional<double> recordedAt;
        std::string filename;
        std::optional<std::string> key;
    };
    // The key joins the bytes, the rounded milliseconds and the recording time in seconds cut
    // towards zero: 90.6 gives 90 and -90.6 gives -90. Without a recording time the file name in
    // lower case takes its place. A size of zero or none gives no key.
    const Case cases[] = {
        {700, 90.6, "A001.MOV", "700:251:90"},   {700, std::nullopt, "A001.MOV", "700:251:a001.mov"},
        {700, -90.6, "x", "700:251:-90"},        {0, 90.6, "x", std::nullopt},
        {std::nullopt, 90.6, "x", std::nullopt},
    };
    for (const Case& c : cases) {
        IndexEntry entry;
        entry.bytes = c.bytes;
        entry.clip.duration = 0.2506;
        entry.clip.filename = c.filename;
        if (c.recordedAt) entry.clip.recordedAt = Date{*c.recordedAt};
        EXPECT_EQ(entry.fileKey(), c.key);
    }
}

} // namespace
} // namespace tarnix
