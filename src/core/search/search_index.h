#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/search/attribute_values.h"
#include "core/search/ranking_options.h"
#include "domain/base/id.h"
#include "domain/base/vector_block_allocator.h"
#include "domain/coverage/moment.h"
#include "domain/editorial/reject_suggestions.h"
#include "domain/footage/transcript.h"
#include "domain/footage/transcript_vector.h"
#include "domain/search/index_entry.h"
#include "domain/time/time_range.h"

namespace tarnix {

class Studio;

// What a build reads, or a fold re-reads for the clips it folds.
struct IndexInputs {
    std::vector<IndexEntry> entries; // in index order
    std::unordered_map<ProjectID, std::vector<std::string>> projectTags;
    std::vector<SoundEvent> soundEvents;
    std::vector<TranscriptSegment> segments;
    std::vector<TranscriptVector> transcriptVectors;
    std::unordered_map<ClipID, std::vector<std::pair<std::string, std::string>>> clipLabels; // the clips' rule labels
    // Of each project's moment pack; a fold keeps the index's own.
    std::unordered_map<ProjectID, std::vector<ChapterDefinition>> chapterDefinitions;
    // Names the hours and months of chapters; a fold keeps the index's own.
    UserCalendar calendar = UserCalendar::current();
};

// Every searchable shot of the projects loaded for search. A copy is cheap
// and never copies a vector: mean vectors live in immutable blocks and frame
// vectors in the clips' frame matrices, both shared between copies, so a
// search snapshot or a fold takes no more than the per-shot records. The
// studio's index is built by its loader and folded by index_refresh.h.
class SearchIndex {
public:
    static constexpr std::int64_t dim = 768;

    // One entry's visual score against a query vector.
    struct ShotScore {
        float score = 0;
        std::optional<double> hitTime; // clip time of the best frame
        std::optional<TimeRange> hitRange;
    };

    // The empty index.
    SearchIndex() = default;
    static SearchIndex build(IndexInputs inputs);
    // Merges the re-read entries of the touched clips. False, with the index
    // left as it was, when a touched clip's shots are not the ones the index
    // holds (a re-indexed clip): only a full build can bring that in.
    bool fold(IndexInputs update, const std::unordered_set<ClipID>& touched);

    static AttributeValues entryValues(IndexEntry entry, const IndexInputs& inputs,
                                       const std::unordered_map<ClipID, std::vector<SoundEvent>>& sounds,
                                       const std::unordered_map<ClipID, std::vector<TranscriptSegment>>& segments);
    static bool hasSpeech(const std::vector<TranscriptSegment>& segments, const std::vector<SoundEvent>& sounds,
                          double start, double end);

    std::size_t size() const { return records_->size(); }
    bool empty() const { return records_->empty(); }
    // Entry i: its mean vector lives in the index's blocks, not in the entry.
    const IndexEntry& entry(std::size_t i) const { return (*records_)[i].entry; }
    const AttributeValues& values(std::size_t i) const { return (*records_)[i]; }
    const std::vector<AttributeValues>& allValues() const { return *records_; }
    // Entry i's mean vector: dim floats in the index's shared blocks.
    const float* meanRow(std::size_t i) const;
    const std::unordered_map<ClipID, std::vector<TranscriptSegment>>& transcripts() const { return transcripts_; }
    const std::unordered_map<ClipID, std::vector<TranscriptVector>>& transcriptVectors() const {
        return transcriptVectors_;
    }
    const std::unordered_map<ProjectID, std::vector<ChapterDefinition>>& chapterDefinitions() const {
        return chapterDefinitions_;
    }
    // Each project's chapters in display order; a project without any has
    // no key.
    const std::unordered_map<ProjectID, std::vector<Chapter>>& chapters() const { return chapters_; }
    // The projects whose reject suggestions are in the values.
    const std::unordered_set<ProjectID>& suggestedProjects() const { return suggestedProjects_; }

    // Reject suggestions worked out for some projects: `members` are the
    // positions of all their entries, `shots` the shot of each member (so an
    // answer can be checked against the index it is applied to), `reasons`
    // the suggested ones.
    struct SuggestionAnswer {
        std::unordered_set<ProjectID> projects;
        std::vector<std::size_t> members;
        std::map<std::size_t, RejectReason> reasons;
        std::vector<ShotID> shots;
    };
    // For the projects whose suggestions are not present yet; empty when
    // there are none. Of the options only the take similarity and window
    // count.
    SuggestionAnswer computeSuggestions(const std::unordered_set<ProjectID>& projects, const RejectCuts& cuts,
                                        const RankingOptions& options) const;
    // Clears the members' suggestions and writes the answer's; false, with
    // nothing changed, when its positions no longer hold its shots.
    bool applySuggestions(const SuggestionAnswer& answer);
    // The project's suggested shots in index order, leaving out rejected
    // shots and excluded clips.
    std::vector<Suggestion> suggestions(ProjectID project) const;
    // Lets the project be worked out again, with other cuts.
    void forgetSuggestions(ProjectID project) { suggestedProjects_.erase(project); }

    void setSeen(const std::unordered_map<ShotID, bool>& seen);
    void setRejected(const std::unordered_map<ShotID, bool>& rejected);
    void setShotFlags(const std::unordered_set<ShotID>& refresh, const std::unordered_set<ShotID>& used,
                      const std::unordered_set<ShotID>& annotated);

    // By entry position, the clip times at which the people a query names
    // were seen; an entry without them is scored over all frames.
    using PersonTimes = std::unordered_map<std::size_t, std::vector<double>>;

    // One query of a pass over the frame rows: its vector, its mean
    // similarities (one per entry), and the entries it scores.
    struct FrameQuery {
        const std::vector<float>& query;
        const std::vector<float>& means;
        const RankingOptions& options;
        const PersonTimes& personTimes;
        const std::vector<bool>& scored;
    };
    // Each query's scores of the entries it scores, in entry order: every
    // score, bit for bit, the one the query scored alone gets. Each block of
    // frame rows is read once for all the queries that score its entry, so
    // that many queries cost the reading of the rows once.
    std::vector<std::vector<ShotScore>> scoredShots(const std::vector<FrameQuery>& queries) const;

    // Person times: by entry position, the clip times at which the people a
    // query names were seen; an entry without them is scored over all frames.
    std::vector<ShotScore> shotScores(const std::vector<float>& query, const RankingOptions& options,
                                      const PersonTimes& personTimes = {}) const;
    // The same with the query's mean similarities already worked out, for
    // the entries `scored` holds; any other keeps its mean similarity alone,
    // as its frames are never read.
    std::vector<ShotScore> shotScores(const std::vector<float>& query, const std::vector<float>& means,
                                      const RankingOptions& options, const PersonTimes& personTimes,
                                      const std::vector<bool>& scored) const;
    // One list per vector: every entry's mean vector against it, all of them
    // in one pass over the rows, which is what a search spends its time on.
    std::vector<std::vector<float>> meanSimilarities(const std::vector<std::vector<float>>& vectors) const;
    // The mean of the examples' mean vectors: its similarity to an entry is
    // the mean of the examples' similarities. Empty without examples.
    std::vector<float> exampleMean(const std::vector<std::size_t>& examples) const;
    std::vector<std::optional<float>> rerankScores(const std::vector<float>& query,
                                                   const std::vector<std::size_t>& positions) const;
    std::vector<float> transcriptScores(const std::vector<float>& sentence) const;

private:
    // Works out every project's chapters anew and writes each entry's chapter
    // key: the last step of every build and fold. Forgets the suggestions.
    void assignChapters();
    void assignUndatedChapters();

    // A run of consecutive entries' mean vectors, dim floats a row.
    struct MeanBlock {
        std::size_t first = 0; // the position of the block's first entry
        std::shared_ptr<const std::vector<float, VectorBlockAllocator>> rows;
    };

    // The entries that fit, their mean vectors taken out into one block.
    void append(std::vector<IndexEntry> entries, const IndexInputs& inputs,
                const std::unordered_map<ClipID, std::vector<SoundEvent>>& sounds);

    // The records for a change, made this copy's own first.
    std::vector<AttributeValues>& editValues();

    // Shared between copies until one of them changes a record, so that a
    // search's snapshot copies no more than a pointer for them.
    std::shared_ptr<std::vector<AttributeValues>> records_ = std::make_shared<std::vector<AttributeValues>>();
    std::vector<MeanBlock> meanBlocks_;
    std::unordered_map<ClipID, std::vector<TranscriptSegment>> transcripts_;
    std::unordered_map<ClipID, std::vector<TranscriptVector>> transcriptVectors_;
    std::unordered_map<ProjectID, std::vector<ChapterDefinition>> chapterDefinitions_;
    std::unordered_map<ProjectID, std::vector<Chapter>> chapters_;
    std::unordered_set<ProjectID> suggestedProjects_;
    UserCalendar calendar_;
};

// The search index of the projects in search, as the studio holds it now.
const SearchIndex& searchIndex(const Studio& studio);

} // namespace tarnix
