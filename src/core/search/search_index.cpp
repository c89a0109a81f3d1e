#include "core/search/search_index.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <mutex>
#include <numeric>

#include <cblas.h>

#include "domain/base/log.h"
#include "domain/base/text.h"
#include "domain/numeric/parallel_ranges.h"
#include "domain/numeric/unit_vector.h"

namespace tarnix {

namespace {

using Grouped = std::unordered_map<ClipID, std::vector<SoundEvent>>;
using GroupedSegments = std::unordered_map<ClipID, std::vector<TranscriptSegment>>;

template <class T>
std::unordered_map<ClipID, std::vector<T>> byClip(const std::vector<T>& items) {
    std::unordered_map<ClipID, std::vector<T>> grouped;
    for (const T& item : items) grouped[item.clipID].push_back(item);
    return grouped;
}

// A mean vector of another length would shift every row after it; such an
// entry cannot be scored and stays out of the index.
void dropUnfitting(std::vector<IndexEntry>& entries) {
    std::erase_if(entries, [](const IndexEntry& entry) {
        if (static_cast<std::int64_t>(entry.embedding.size()) == SearchIndex::dim) return false;
        Logger("search").error(format("left shot %lld out of the search index: its vector has %zu values, not %lld",
                                      static_cast<long long>(entry.shot.id.raw), entry.embedding.size(),
                                      static_cast<long long>(SearchIndex::dim)));
        return true;
    });
}

constexpr std::size_t lanes = 16; // independent sums the compiler turns into vector registers
static_assert(SearchIndex::dim % lanes == 0);

// `block` rows from `row` against every vector: scores[b × count + c]. The
// rows at `next`, when given, are asked of memory while these are summed.
template <std::size_t block>
[[gnu::always_inline]] inline void blockScores(const float* row, const float* const* vectors, std::size_t count,
                                               float* scores, const float* next) {
    constexpr auto dim = static_cast<std::size_t>(SearchIndex::dim);
    for (std::size_t c = 0; c < count; ++c) {
        const float* vector = vectors[c];
        float sums[block][lanes] = {};
        for (std::size_t d = 0; d < dim; d += lanes) {
            if (c == 0 && next != nullptr)
                for (std::size_t b = 0; b < block; ++b) __builtin_prefetch(next + b * dim + d);
            for (std::size_t b = 0; b < block; ++b)
                for (std::size_t l = 0; l < lanes; ++l) sums[b][l] += row[b * dim + d + l] * vector[d + l];
        }
        for (std::size_t b = 0; b < block; ++b) scores[b * count + c] = std::accumulate(sums[b], sums[b] + lanes, 0.0f);
    }
}

// Every row of a rows × dim row-major matrix against `count` vectors of dim
// values: scores[r × count + c]. A search reads far more
// rows than it does sums with them, so the rows are read once, four at a
// time, for all the vectors while they are in the cache. The four rows'
// sums are independent, so the adds of one row never wait on those of
// another, and with a fixed count of them they stay in registers: one row
// at a time, or a count of vectors known only at run time, kept them in
// memory and left the search waiting on its own sums rather than on the
// rows. The same instructions sum each score whatever the count or the
// other vectors, so a vector scored among others gets to the bit the score
// it gets alone over the same rows. The next four
// rows are asked of memory while these are summed: left to the processor's
// own guess, one core ranking 10k shots took 45 ms where it takes 36 ms so.
// (Not under ThreadSanitizer: the loader runs the clones' chooser before
// the sanitizer's runtime has started, and its instrumented entry crashes.)
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void rowScores(const float* matrix, std::size_t rows, const float* const* vectors, std::size_t count, float* scores) {
    constexpr std::size_t block = 4; // rows summed together
    constexpr auto dim = static_cast<std::size_t>(SearchIndex::dim);
    std::size_t r = 0;
    for (; r + block <= rows; r += block) {
        const float* next = r + 2 * block <= rows ? matrix + (r + block) * dim : nullptr;
        blockScores<block>(matrix + r * dim, vectors, count, scores + r * count, next);
    }
    for (; r < rows; ++r) blockScores<1>(matrix + r * dim, vectors, count, scores + r * count, nullptr);
}

// A vector of another length, as a row would be read: cut, or padded with
// zeros.
std::vector<float> ofIndexLength(const std::vector<float>& vector) {
    std::vector<float> row(vector.begin(),
                           vector.begin() +
                               std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(vector.size()), SearchIndex::dim));
    row.resize(SearchIndex::dim, 0.0f);
    return row;
}

float pooled(const std::vector<float>& scores, std::size_t peak, const RankingOptions& options) {
    switch (options.pooling) {
    case RankingOptions::Pooling::max:
        return scores[peak];
    case RankingOptions::Pooling::topk: {
        const auto k = static_cast<std::size_t>(
            std::clamp<std::int64_t>(options.topK, 1, static_cast<std::int64_t>(scores.size())));
        std::vector<float> sorted = scores;
        std::partial_sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted.end(),
                          std::greater<>());
        return std::accumulate(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k), 0.0f) /
               static_cast<float>(k);
    }
    case RankingOptions::Pooling::lse: {
        // Taken relative to the peak so that no term overflows.
        const double temperature = std::max(static_cast<double>(options.temperature), 0.001);
        double sum = 0;
        for (const float score : scores) sum += std::exp(temperature * (score - scores[peak]));
        return static_cast<float>(scores[peak] + std::log(sum / static_cast<double>(scores.size())) / temperature);
    }
    }
    return scores[peak];
}

TimeRange hitRange(const std::vector<float>& scores, const std::vector<double>& times, std::size_t peak,
                   const RankingOptions& options, const TimeRange& shot) {
    const double mean = std::accumulate(scores.begin(), scores.end(), 0.0) / static_cast<double>(scores.size());
    const double threshold = mean + options.hintRetain * (scores[peak] - mean) - 0.000001;
    std::size_t left = peak;
    std::size_t right = peak;
    while (left > 0 && scores[left - 1] >= threshold) --left;
    while (right + 1 < scores.size() && scores[right + 1] >= threshold) ++right;
    const auto [lo, hi] = std::minmax_element(times.begin() + static_cast<std::ptrdiff_t>(left),
                                              times.begin() + static_cast<std::ptrdiff_t>(right) + 1);
    return RangeHint::suggest(times[peak], *lo, *hi, options.hintMin, options.hintMax, shot.start, shot.end);
}

} // namespace

bool SearchIndex::hasSpeech(const std::vector<TranscriptSegment>& segments, const std::vector<SoundEvent>& sounds,
                            double start, double end) {
    std::vector<SoundEvent> voices;
    for (const SoundEvent& event : sounds)
        if (event.label == "speech" || event.label == "singing") voices.push_back(event);
    return std::any_of(segments.begin(), segments.end(), [&](const TranscriptSegment& segment) {
        return segment.range.overlaps({start, end}) && segment.isSpeech(voices);
    });
}

AttributeValues SearchIndex::entryValues(IndexEntry entry, const IndexInputs& inputs, const Grouped& sounds,
                                         const GroupedSegments& segments) {
    static const std::vector<SoundEvent> noSounds;
    static const std::vector<TranscriptSegment> noSegments;
    const Clip& clip = entry.clip;
    const auto clipSounds = sounds.find(clip.id);
    const auto& events = clipSounds == sounds.end() ? noSounds : clipSounds->second;
    const auto clipSegments = segments.find(clip.id);
    const auto& spoken = clipSegments == segments.end() ? noSegments : clipSegments->second;

    AttributeValues values;
    values.cameraLabel = lowercased(clip.cameraLabel.value_or(clip.cameraModel.value_or("")));
    if (const auto tags = inputs.projectTags.find(clip.projectID); tags != inputs.projectTags.end())
        values.tags = tags->second;
    for (const SoundEvent& event : events)
        if (event.range.overlaps(entry.shot.range)) values.soundLabels.insert(event.label);
    values.hasSpeech = hasSpeech(spoken, events, entry.shot.range.start, entry.shot.range.end);
    if (const auto labels = inputs.clipLabels.find(clip.id); labels != inputs.clipLabels.end())
        values.ruleLabels = labels->second;
    if (clip.recordedAt) values.dateKey = dayKey(*clip.recordedAt, inputs.calendar);
    values.folder = folderWord(clip.path);
    values.entry = std::move(entry);
    return values;
}

SearchIndex SearchIndex::build(IndexInputs inputs) {
    SearchIndex index;
    index.transcripts_ = byClip(inputs.segments);
    index.transcriptVectors_ = byClip(inputs.transcriptVectors);
    index.chapterDefinitions_ = std::move(inputs.chapterDefinitions);
    index.calendar_ = inputs.calendar;
    index.append(std::move(inputs.entries), inputs, byClip(inputs.soundEvents));
    index.assignChapters();
    return index;
}

void SearchIndex::append(std::vector<IndexEntry> entries, const IndexInputs& inputs, const Grouped& sounds) {
    dropUnfitting(entries);
    if (entries.empty()) return;
    auto rows = std::make_shared<std::vector<float, VectorBlockAllocator>>();
    rows->reserve(entries.size() * dim);
    std::vector<AttributeValues>& records = editValues();
    const std::size_t first = records.size();
    records.reserve(first + entries.size());
    for (IndexEntry& entry : entries) {
        rows->insert(rows->end(), entry.embedding.begin(), entry.embedding.end());
        entry.embedding = {};
        records.push_back(entryValues(std::move(entry), inputs, sounds, transcripts_));
    }
    meanBlocks_.push_back({first, std::move(rows)});
}

bool SearchIndex::fold(IndexInputs update, const std::unordered_set<ClipID>& touched) {
    if (touched.empty()) return true;
    update.calendar = calendar_;
    std::unordered_map<ClipID, std::vector<std::size_t>> held;
    for (std::size_t i = 0; i < size(); ++i)
        if (touched.contains(entry(i).shot.clipID)) held[entry(i).shot.clipID].push_back(i);
    std::vector<IndexEntry> fresh = std::move(update.entries);
    dropUnfitting(fresh);
    std::unordered_map<ClipID, std::vector<std::size_t>> reread;
    for (std::size_t j = 0; j < fresh.size(); ++j) reread[fresh[j].shot.clipID].push_back(j);
    for (const auto& [clip, positions] : held) {
        const auto found = reread.find(clip);
        if (found == reread.end() || found->second.size() != positions.size()) return false;
        for (std::size_t k = 0; k < positions.size(); ++k)
            if (fresh[found->second[k]].shot.id != entry(positions[k]).shot.id) return false;
    }

    GroupedSegments segments = byClip(update.segments);
    auto vectors = byClip(update.transcriptVectors);
    for (const ClipID clip : touched) {
        if (auto found = segments.find(clip); found != segments.end())
            transcripts_[clip] = found->second;
        else
            transcripts_.erase(clip);
        if (auto found = vectors.find(clip); found != vectors.end())
            transcriptVectors_[clip] = std::move(found->second);
        else
            transcriptVectors_.erase(clip);
    }
    const Grouped sounds = byClip(update.soundEvents);
    std::vector<AttributeValues>& records = editValues();
    std::vector<IndexEntry> appended;
    for (IndexEntry& entry : fresh) {
        const auto positions = held.find(entry.shot.clipID);
        if (positions == held.end()) {
            appended.push_back(std::move(entry));
            continue;
        }
        // The shot's vectors are the ones its mean and frame rows already hold.
        const auto position = std::find_if(positions->second.begin(), positions->second.end(),
                                           [&](std::size_t i) { return this->entry(i).shot.id == entry.shot.id; });
        entry.embedding = {};
        entry.frames = records[*position].entry.frames;
        records[*position] = entryValues(std::move(entry), update, sounds, segments);
    }
    append(std::move(appended), update, sounds);
    assignChapters();
    return true;
}

std::vector<AttributeValues>& SearchIndex::editValues() {
    if (records_.use_count() > 1) records_ = std::make_shared<std::vector<AttributeValues>>(*records_);
    return *records_;
}

void SearchIndex::setSeen(const std::unordered_map<ShotID, bool>& seen) {
    if (seen.empty()) return;
    for (AttributeValues& values : editValues())
        if (const auto found = seen.find(values.entry.shot.id); found != seen.end()) values.entry.seen = found->second;
}

void SearchIndex::setRejected(const std::unordered_map<ShotID, bool>& rejected) {
    if (rejected.empty()) return;
    for (AttributeValues& values : editValues())
        if (const auto found = rejected.find(values.entry.shot.id); found != rejected.end())
            values.entry.shot.rejected = found->second;
}

void SearchIndex::setShotFlags(const std::unordered_set<ShotID>& refresh, const std::unordered_set<ShotID>& used,
                               const std::unordered_set<ShotID>& annotated) {
    if (refresh.empty()) return;
    for (AttributeValues& values : editValues()) {
        const ShotID id = values.entry.shot.id;
        if (!refresh.contains(id)) continue;
        values.entry.unused = !used.contains(id);
        values.entry.annotated = annotated.contains(id);
    }
}

std::vector<std::vector<float>> SearchIndex::meanSimilarities(const std::vector<std::vector<float>>& vectors) const {
    const std::size_t count = vectors.size();
    std::vector<std::vector<float>> rows;
    rows.reserve(count);
    std::vector<const float*> packed;
    for (const std::vector<float>& vector : vectors) packed.push_back(rows.emplace_back(ofIndexLength(vector)).data());
    std::vector<float> interleaved(size() * count);
    forEachRange(size(), 1024, [&](std::size_t begin, std::size_t end) {
        for (const MeanBlock& block : meanBlocks_) {
            const std::size_t from = std::max(begin, block.first);
            const std::size_t to = std::min(end, block.first + block.rows->size() / dim);
            if (from < to)
                rowScores(block.rows->data() + (from - block.first) * dim, to - from, packed.data(), count,
                          interleaved.data() + from * count);
        }
    });
    std::vector<std::vector<float>> similarities(count, std::vector<float>(size()));
    for (std::size_t i = 0; i < size(); ++i)
        for (std::size_t c = 0; c < count; ++c) similarities[c][i] = interleaved[i * count + c];
    return similarities;
}

const float* SearchIndex::meanRow(std::size_t i) const {
    const auto block =
        std::prev(std::upper_bound(meanBlocks_.begin(), meanBlocks_.end(), i,
                                   [](std::size_t position, const MeanBlock& b) { return position < b.first; }));
    return block->rows->data() + (i - block->first) * dim;
}

std::vector<SearchIndex::ShotScore> SearchIndex::shotScores(const std::vector<float>& query,
                                                            const RankingOptions& options,
                                                            const PersonTimes& personTimes) const {
    if (empty()) return {};
    return shotScores(query, meanSimilarities({query}).front(), options, personTimes, std::vector<bool>(size(), true));
}

std::vector<SearchIndex::ShotScore> SearchIndex::shotScores(const std::vector<float>& query,
                                                            const std::vector<float>& means,
                                                            const RankingOptions& options,
                                                            const PersonTimes& personTimes,
                                                            const std::vector<bool>& scored) const {
    std::vector<ShotScore> results(size());
    if (empty()) return results;
    std::vector<ShotScore> found = scoredShots({{query, means, options, personTimes, scored}}).front();
    auto next = found.begin();
    for (std::size_t i = 0; i < size(); ++i)
        results[i] = scored[i] ? std::move(*next++) : ShotScore{means[i], std::nullopt, std::nullopt};
    return results;
}

namespace {

// The score of one entry for one query from the scores of its frames that
// count (`scores`, at `times`): pooled with its mean similarity.
SearchIndex::ShotScore pooledShot(std::vector<float> scores, std::vector<double> times, float mean,
                                  const RankingOptions& options, const std::vector<double>* people,
                                  const TimeRange& shot) {
    if (scores.empty()) return {mean, std::nullopt, std::nullopt};
    if (people && !people->empty()) {
        std::vector<bool> near(scores.size());
        for (std::size_t m = 0; m < scores.size(); ++m)
            near[m] = std::any_of(people->begin(), people->end(),
                                  [&](double t) { return std::abs(t - times[m]) <= options.personWindow; });
        const auto first = std::find(near.begin(), near.end(), true);
        if (first != near.end() && std::find(near.begin(), near.end(), false) != near.end()) {
            // Frames without the people fall out of the pool but keep
            // their place in the mean, as a score below any similarity.
            const auto from = static_cast<std::size_t>(first - near.begin());
            const auto to = static_cast<std::size_t>(near.rend() - std::find(near.rbegin(), near.rend(), true));
            for (std::size_t m = from; m < to; ++m)
                if (!near[m]) scores[m] = -2;
            scores = {scores.begin() + static_cast<std::ptrdiff_t>(from),
                      scores.begin() + static_cast<std::ptrdiff_t>(to)};
            times = {times.begin() + static_cast<std::ptrdiff_t>(from),
                     times.begin() + static_cast<std::ptrdiff_t>(to)};
        }
    }
    const auto peak = static_cast<std::size_t>(std::max_element(scores.begin(), scores.end()) - scores.begin());
    SearchIndex::ShotScore score;
    score.score = options.poolWeight * pooled(scores, peak, options) + (1 - options.poolWeight) * mean;
    score.hitTime = times[peak];
    if (options.hintRange) score.hitRange = hitRange(scores, times, peak, options, shot);
    return score;
}

} // namespace

std::vector<std::vector<SearchIndex::ShotScore>> SearchIndex::scoredShots(
    const std::vector<FrameQuery>& queries) const {
    const std::size_t count = queries.size();
    std::vector<std::vector<float>> vectors;
    vectors.reserve(count);
    for (const FrameQuery& query : queries) vectors.push_back(ofIndexLength(query.query));
    // Each range of entries keeps its answers apart, put in entry order once
    // all are done.
    std::mutex partsLock;
    std::vector<std::pair<std::size_t, std::vector<std::vector<ShotScore>>>> parts;
    // An entry may hold dozens of frame rows: ranges of a few hundred
    // entries keep every thread busy on a studio of ten thousand shots.
    forEachRange(size(), 256, [&](std::size_t begin, std::size_t end) {
        std::vector<std::vector<ShotScore>> part(count);
        std::vector<std::size_t> wanted;
        std::vector<const float*> packed;
        std::vector<float> scores;
        std::vector<double> times;
        std::vector<float> own;
        for (std::size_t i = begin; i < end; ++i) {
            const IndexEntry& shot = entry(i);
            const FrameMatrix* matrix = shot.frames.matrix.get();
            // Most frames of wide footage are stored as three crops of which
            // the centre one alone counts for a query that asks so: such
            // queries read those rows in a pass of their own.
            for (const bool centreOnly : {false, true}) {
                wanted.clear();
                packed.clear();
                for (std::size_t q = 0; q < count; ++q)
                    if (queries[q].scored[i] &&
                        (queries[q].options.crops == RankingOptions::Crops::centre) == centreOnly) {
                        wanted.push_back(q);
                        packed.push_back(vectors[q].data());
                    }
                if (wanted.empty()) continue;
                const std::size_t k = wanted.size();
                scores.clear();
                times.clear();
                // Only the rows that count are read: the frame vectors are
                // most of what a search reads.
                const auto counts = [&](std::size_t row) { return !centreOnly || matrix->crops[row] == 1; };
                for (std::size_t row = shot.frames.begin; row < shot.frames.end;) {
                    if (!counts(row)) {
                        ++row;
                        continue;
                    }
                    std::size_t last = row + 1;
                    while (last < shot.frames.end && counts(last)) ++last;
                    const std::size_t first = scores.size();
                    scores.resize(first + (last - row) * k);
                    rowScores(matrix->values.data() + row * dim, last - row, packed.data(), k, scores.data() + first);
                    times.insert(times.end(), matrix->times.begin() + static_cast<std::ptrdiff_t>(row),
                                 matrix->times.begin() + static_cast<std::ptrdiff_t>(last));
                    row = last;
                }
                for (std::size_t n = 0; n < k; ++n) {
                    const std::size_t q = wanted[n];
                    const FrameQuery& query = queries[q];
                    own.resize(times.size());
                    for (std::size_t m = 0; m < times.size(); ++m) own[m] = scores[m * k + n];
                    const auto people = query.personTimes.find(i);
                    part[q].push_back(pooledShot(own, times, query.means[i], query.options,
                                                 people == query.personTimes.end() ? nullptr : &people->second,
                                                 shot.shot.range));
                }
            }
        }
        const std::lock_guard lock(partsLock);
        parts.emplace_back(begin, std::move(part));
    });
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::vector<ShotScore>> results(count);
    for (auto& [begin, part] : parts)
        for (std::size_t q = 0; q < count; ++q)
            results[q].insert(results[q].end(), std::make_move_iterator(part[q].begin()),
                              std::make_move_iterator(part[q].end()));
    return results;
}

std::vector<float> SearchIndex::exampleMean(const std::vector<std::size_t>& examples) const {
    if (examples.empty()) return {};
    // The mean of the dot products with each example is the dot product with
    // the examples' mean: one pass over the rows however many examples.
    std::vector<float> mean(dim, 0.0f);
    const auto share = 1.0f / static_cast<float>(examples.size());
    for (const std::size_t example : examples)
        cblas_saxpy(static_cast<int>(dim), share, meanRow(example), 1, mean.data(), 1);
    return mean;
}

std::vector<std::optional<float>> SearchIndex::rerankScores(const std::vector<float>& query,
                                                            const std::vector<std::size_t>& positions) const {
    std::vector<std::optional<float>> scores;
    scores.reserve(positions.size());
    for (const std::size_t position : positions) {
        std::optional<float> best;
        for (const auto& vector : entry(position).rerank)
            if (vector.size() == query.size()) best = std::max(best.value_or(-1.0f), dot(vector, query));
        scores.push_back(best);
    }
    return scores;
}

std::vector<float> SearchIndex::transcriptScores(const std::vector<float>& sentence) const {
    std::vector<float> scores(size(), 0.0f);
    for (std::size_t i = 0; i < size(); ++i) {
        const Shot& shot = entry(i).shot;
        const auto vectors = transcriptVectors_.find(shot.clipID);
        if (vectors == transcriptVectors_.end()) continue;
        for (const TranscriptVector& vector : vectors->second)
            if (vector.range.overlaps(shot.range) && vector.embedding.size() == sentence.size())
                scores[i] = std::max(scores[i], dot(vector.embedding, sentence));
    }
    return scores;
}

} // namespace tarnix
