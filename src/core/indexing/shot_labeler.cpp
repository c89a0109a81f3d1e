/*
 * Prompts are stacked into one flat matrix, category after category, with a category's labels
 * first and its null prompts behind them. Scoring multiplies that matrix by a shot's vector,
 * blends in the frames' best scores, then takes a softmax within each category's block and keeps
 * the labels that reach their threshold. The offsets are what tie a category to its rows, so code
 * that inserts a row must also move the offset of every later block.
 */
#include "core/indexing/shot_labeler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/indexing/prompt_templates.h"
#include "domain/numeric/lin_alg.h"

namespace tarnix {

namespace {

// The prompt of a row is embedded the way query text is, under every
// template of the embedder's own set.
void appendPrompt(std::vector<float>& matrix, std::string_view prompt, const Embedder& embedder) {
    const std::vector<float> row = templateVector(prompt, embedder, "auto");
    matrix.insert(matrix.end(), row.begin(), row.end());
}

// Whole rows held in a flat buffer: 1536 values at dimension 512 are 3 rows. The divisor is at
// least 1, so a dimension of zero does not divide by zero.
std::int64_t rowCount(std::size_t elements, std::int64_t dimension) {
    return static_cast<std::int64_t>(elements) / std::max<std::int64_t>(dimension, 1);
}

} // namespace

ShotLabeler ShotLabeler::make(const LabelVocabulary& vocabulary, const Embedder& embedder) {
    ShotLabeler labeler;
    labeler.vocabulary = vocabulary;
    labeler.dimension = embedder.dimension();
    for (const LabelCategory& category : LabelCategory::all()) {
        const std::vector<LabelDefinition> definitions = vocabulary.active(category.attribute);
        // A category with no active label gets no rows at all, not even its null prompts, so it is
        // never scored.
        if (definitions.empty()) continue;
        // Taken before this category's prompts are appended, and counted in rows, not floats. If
        // the first category has 4 labels and 2 null prompts, the second starts at offset 6.
        const std::int64_t offset = rowCount(labeler.matrix.size(), labeler.dimension);
        for (const LabelDefinition& definition : definitions) appendPrompt(labeler.matrix, definition.prompt, embedder);
        for (const std::string& prompt : category.nulls) appendPrompt(labeler.matrix, prompt, embedder);
        labeler.categories.push_back(
            Scored{category, definitions, offset, static_cast<std::int64_t>(category.nulls.size())});
    }
    labeler.rows = rowCount(labeler.matrix.size(), labeler.dimension);
    return labeler;
}

ShotLabeler ShotLabeler::build(const ShotLabeler& labeler, const LabelDefinition& definition,
                               const Embedder& embedder) {
    LabelVocabulary vocabulary = labeler.vocabulary;
    // The definition takes the place of a row with the same attribute and value, so the vocabulary
    // holds that pair once.
    std::erase_if(vocabulary.rows, [&](const LabelDefinition& row) {
        return row.attribute == definition.attribute && row.value == definition.value;
    });
    vocabulary.rows.push_back(definition);
    const auto entry = std::find_if(labeler.categories.begin(), labeler.categories.end(),
                                    [&](const Scored& s) { return s.category.attribute == definition.attribute; });
    // Without a block to grow, the category's null prompts need embedding too and its block has to
    // land in category order, so the whole labeler is made afresh.
    if (entry == labeler.categories.end()) return make(vocabulary, embedder);
    if (std::any_of(entry->labels.begin(), entry->labels.end(),
                    [&](const LabelDefinition& label) { return label.value == definition.value; }))
        return labeler;
    ShotLabeler grown = labeler;
    const std::vector<float> row = templateVector(definition.prompt, embedder, "auto");
    // The new row goes behind the category's last label and before its null prompts, since
    // probabilities reads the block in that order. With offset 6, 4 labels and dimension 512 it is
    // inserted at float (6 + 4) * 512 = 5120.
    const std::int64_t at = (entry->offset + static_cast<std::int64_t>(entry->labels.size())) * labeler.dimension;
    grown.matrix.insert(grown.matrix.begin() + at, row.begin(), row.end());
    // The iterator points into the original labeler, so the position is carried over to the copy
    // as an index.
    const std::size_t index = static_cast<std::size_t>(entry - labeler.categories.begin());
    grown.categories[index].labels.push_back(definition);
    // Each later block now starts one row further on; a stale offset would score its labels
    // against the prompts of their neighbours.
    for (std::size_t later = index + 1; later < grown.categories.size(); ++later) ++grown.categories[later].offset;
    grown.rows = rowCount(grown.matrix.size(), grown.dimension);
    grown.vocabulary = std::move(vocabulary);
    return grown;
}

std::vector<float> ShotLabeler::similarities(std::span<const float> vector) const {
    if (rows <= 0) return {};
    // The prompts still count as rows when the dimension is not positive, so the result keeps one
    // zero per row and stays in step with the offsets.
    if (dimension <= 0) return std::vector<float>(static_cast<std::size_t>(rows), 0.0f);
    // A shorter vector reads as padded with zeros rather than past its end.
    std::vector<float> padded(static_cast<std::size_t>(dimension), 0.0f);
    std::copy_n(vector.begin(), std::min(vector.size(), padded.size()), padded.begin());
    return LinAlg::product(matrix, rows, dimension, padded);
}

std::vector<float> ShotLabeler::logits(std::span<const float> vector,
                                       const std::vector<std::span<const float>>& frames) const {
    if (rows <= 0) return {};
    const std::vector<float> shot = similarities(vector);
    // With no frames the shot's own similarities stand in for the best, and the blend below comes
    // down to the scaled shot similarity.
    std::vector<float> best = frames.empty() ? shot : similarities(frames.front());
    for (std::size_t f = 1; f < frames.size(); ++f) {
        const std::vector<float> frame = similarities(frames[f]);
        // The maximum is taken row by row, so different prompts may get their best from different
        // frames. A label seen clearly in one frame is not averaged away by the others.
        for (std::size_t i = 0; i < best.size(); ++i) best[i] = std::max(best[i], frame[i]);
    }
    std::vector<float> result(shot.size());
    // A shot similarity of 0.20 and a best frame of 0.30 give 100 * (0.10 + 0.15) = 25. The scale
    // spreads small differences in similarity apart before the softmax.
    for (std::size_t i = 0; i < shot.size(); ++i) result[i] = scale * (0.5f * shot[i] + 0.5f * best[i]);
    return result;
}

// The logits must come from the labeler that the entry belongs to, because the entry's offset is
// used on them unchecked.
std::vector<float> ShotLabeler::probabilities(const std::vector<float>& logits, const Scored& entry) {
    const auto first = logits.begin() + entry.offset;
    const auto labels = static_cast<std::ptrdiff_t>(entry.labels.size());
    std::vector<float> z(first, first + labels);
    // Only the strongest null prompt competes, so adding more of them does not by itself shrink
    // the labels' shares. With none, minus infinity becomes a share of exactly 0.
    z.push_back(entry.nulls > 0 ? *std::max_element(first + labels, first + labels + entry.nulls)
                                : -std::numeric_limits<float>::infinity());
    const float top = *std::max_element(z.begin(), z.end());
    float sum = 0;
    for (float& value : z) {
        // Subtracting the top makes the largest exponent 0, which keeps exp from overflowing a
        // float. Logits 25 and 23 become 1 and about 0.135, and after the division about 0.88 and
        // 0.12.
        value = std::exp(value - top);
        sum += value;
    }
    for (float& value : z) value /= sum;
    return z;
}

std::map<std::string, std::vector<std::string>> ShotLabeler::choose(
    std::span<const float> vector, const std::vector<std::span<const float>>& frames) const {
    std::map<std::string, std::vector<std::string>> chosen;
    const std::vector<float> all = logits(vector, frames);
    for (const Scored& entry : categories) {
        const std::vector<float> p = probabilities(all, entry);
        std::vector<std::size_t> passing;
        // The loop stops at the label count because the last probability is the "none of these"
        // share. A label's own threshold goes before its category's.
        for (std::size_t i = 0; i < entry.labels.size(); ++i)
            if (p[i] >= entry.labels[i].threshold.value_or(entry.category.threshold)) passing.push_back(i);
        // Stable, so labels of equal probability stay in the order of the entry's labels and the
        // cut to the limit below is repeatable.
        std::stable_sort(passing.begin(), passing.end(), [&](std::size_t a, std::size_t b) { return p[a] > p[b]; });
        // A negative limit counts as 0 and lets nothing through.
        if (passing.size() > static_cast<std::size_t>(std::max<std::int64_t>(entry.category.limit, 0)))
            passing.resize(static_cast<std::size_t>(std::max<std::int64_t>(entry.category.limit, 0)));
        // Left before the map is touched, so a category without a chosen value has no key in the
        // result.
        if (passing.empty()) continue;
        std::vector<std::string>& values = chosen[entry.category.attribute];
        for (std::size_t i : passing) values.push_back(entry.labels[i].value);
    }
    return chosen;
}

std::map<std::string, std::string> ShotLabeler::label(std::span<const float> vector,
                                                      const std::vector<std::span<const float>>& frames) const {
    const std::map<std::string, std::vector<std::string>> chosen = choose(vector, frames);
    std::map<std::string, std::string> attributes;
    // Goes through all categories, not just the scored ones, so an attribute with nothing chosen
    // is still present as an empty string.
    for (const LabelCategory& category : LabelCategory::all()) {
        std::string& values = attributes[category.attribute];
        if (const auto found = chosen.find(category.attribute); found != chosen.end())
            for (const std::string& value : found->second) values += (values.empty() ? "" : ",") + value;
    }
    // relabelShots compares this stamp to tell whether a shot's labels are still current.
    attributes["labels_version"] = version();
    return attributes;
}

// Gives a copy, or nothing when the category has no active label and therefore no rows.
std::optional<ShotLabeler::Scored> ShotLabeler::scored(const std::string& attribute) const {
    for (const Scored& entry : categories)
        if (entry.category.attribute == attribute) return entry;
    return std::nullopt;
}

} // namespace tarnix
