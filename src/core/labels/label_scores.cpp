/*
 * Scores indexed shots against the label vocabulary for previews, explanations and tables. Each
 * command takes the labeler of its scope from labeler() and entries from allEntries() or the
 * search index, passes over entries that scoreable() refuses, and turns the rest into
 * probabilities or chosen labels. The order matters: scoreable() must come before any call that
 * computes with an entry's vectors, since it is what checks that their lengths agree.
 */
#include "core/labels/label_scores.h"

#include <algorithm>
#include <filesystem>

#include "core/labels/label_commands.h"
#include "core/search/search_index.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "core/studio/studio_error.h"
#include "media/embed/embedder.h"

namespace tarnix {

namespace {

// A label without its own threshold takes the category's: none with a category at 0.3 gives 0.3,
// while a label's own 0 stays 0.
float thresholdOf(const LabelDefinition& label, const ShotLabeler::Scored& category) {
    return label.threshold.value_or(category.category.threshold);
}

std::optional<IndexEntry> findEntry(Studio& studio, ShotID shot) {
    for (std::size_t i = 0; i < searchIndex(studio).size(); ++i) {
        if (searchIndex(studio).entry(i).shot.id != shot) continue;
        // The index keeps the picture vector in its own blocks.
        IndexEntry entry = searchIndex(studio).entry(i);
        // Filled into a copy, as scoreable() compares this vector's length and would refuse the
        // entry if it stayed empty.
        entry.embedding.assign(searchIndex(studio).meanRow(i), searchIndex(studio).meanRow(i) + SearchIndex::dim);
        return entry;
    }
    for (const IndexEntry& entry : allEntries(studio))
        if (entry.shot.id == shot) return entry;
    return std::nullopt;
}

} // namespace

bool scoreable(const ShotLabeler& labeler, const IndexEntry& entry) {
    // An entry without frames passes on its picture vector alone; frames all have one fixed width,
    // so that constant is compared instead of each frame.
    return static_cast<std::int64_t>(entry.embedding.size()) == labeler.dimension &&
           (entry.frames.empty() || static_cast<std::int64_t>(FrameMatrix::width) == labeler.dimension);
}

std::vector<float> categoryProbabilities(const ShotLabeler& labeler, const ShotLabeler::Scored& category,
                                         const IndexEntry& entry) {
    return ShotLabeler::probabilities(labeler.logits(entry.embedding, entry.centreEmbeddings()), category);
}

// The pointers lead into the caller's vector and hold only while it is neither changed nor
// destroyed.
std::vector<const IndexEntry*> entriesOfScope(const std::vector<IndexEntry>& entries, std::optional<ProjectID> scope) {
    std::vector<const IndexEntry*> kept;
    for (const IndexEntry& entry : entries)
        if (!scope || entry.clip.projectID == *scope) kept.push_back(&entry);
    return kept;
}

LabelPreview previewLabel(Studio& studio, const std::string& attribute, const std::string& value,
                          const std::string& prompt, std::optional<float> threshold, std::optional<ProjectID> scope) {
    return runCommand(studio, "preview_label", attribute + ":" + value, [&] {
        LabelDefinition candidate;
        candidate.id = LabelID(-1);
        candidate.attribute = attribute;
        // Cleaned before the duplicate check and the search below, which both compare this form of
        // the value.
        candidate.value = LabelDefinition::clean(value);
        candidate.prompt = prompt;
        candidate.threshold = threshold;
        if (!candidate.isComplete()) return LabelPreview{};
        const std::shared_ptr<const ShotLabeler> base = labeler(studio, scope);
        if (base->vocabulary.claims(candidate.value, attribute)) throw StudioError(StudioError::Case::duplicateLabel);
        // Adds the candidate to a separate labeler, so the shared one kept in the cache does not
        // learn of a label that is only being tried.
        const ShotLabeler extended = ShotLabeler::build(*base, candidate, *studio.adapters.embedder);
        LabelPreview preview;
        for (const IndexEntry* entry : entriesOfScope(allEntries(studio), scope)) {
            if (!scoreable(extended, *entry)) continue;
            // Counted only after the length check: of ten shots with two made by another model,
            // the total is 8.
            ++preview.total;
            const auto chosen = extended.choose(entry->embedding, entry->centreEmbeddings());
            const auto values = chosen.find(attribute);
            if (values != chosen.end() &&
                std::find(values->second.begin(), values->second.end(), candidate.value) != values->second.end())
                ++preview.matching;
        }
        return preview;
    });
}

std::map<std::string, std::vector<LabelScore>> explainShot(Studio& studio, ShotID shot) {
    return runCommand(studio, "explain_shot", std::to_string(shot.raw), [&] {
        std::map<std::string, std::vector<LabelScore>> answer;
        const std::optional<IndexEntry> entry = findEntry(studio, shot);
        if (!entry) return answer;
        const std::shared_ptr<const ShotLabeler> labels = labeler(studio, entry->clip.projectID);
        if (!scoreable(*labels, *entry)) return answer;
        for (const ShotLabeler::Scored& category : labels->categories) {
            const std::vector<float> probabilities = categoryProbabilities(*labels, category, *entry);
            std::vector<LabelScore> scores;
            // The probabilities hold one more value than there are labels, the share of none, and
            // this loop leaves it out: three labels read the first three of four values.
            for (std::size_t k = 0; k < category.labels.size(); ++k) {
                const LabelDefinition& label = category.labels[k];
                scores.push_back({label.value, label.prompt, probabilities[k], thresholdOf(label, category)});
            }
            // Sorted only after each probability is paired with its label; equal ones keep the
            // category's order.
            std::stable_sort(scores.begin(), scores.end(),
                             [](const LabelScore& a, const LabelScore& b) { return a.probability > b.probability; });
            answer[category.category.attribute] = std::move(scores);
        }
        return answer;
    });
}

std::optional<CategoryScores> labelScores(Studio& studio, const std::string& attribute,
                                          std::optional<ProjectID> scope) {
    return runCommand(studio, "label_scores", attribute, [&]() -> std::optional<CategoryScores> {
        const std::shared_ptr<const ShotLabeler> labels = labeler(studio, scope);
        const std::optional<ShotLabeler::Scored> category = labels->scored(attribute);
        if (!category) return std::nullopt;
        CategoryScores scores{attribute, category->labels, {}, {}};
        // Labels, cuts and the first values of each row share one order, so the same position
        // reads a label's threshold and its probability.
        for (const LabelDefinition& label : category->labels) scores.cuts.push_back(thresholdOf(label, *category));
        for (const IndexEntry* entry : entriesOfScope(allEntries(studio), scope)) {
            if (entry->clip.kind == MediaKind::audio || !scoreable(*labels, *entry)) continue;
            scores.rows.push_back({entry->shot.id, std::filesystem::path(entry->clip.filename).stem().string(),
                                   entry->shot.range.start, categoryProbabilities(*labels, *category, *entry)});
        }
        return scores;
    });
}

} // namespace tarnix
