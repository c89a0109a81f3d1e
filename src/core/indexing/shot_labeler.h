#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "domain/labels/label_category.h"
#include "domain/labels/label_definition.h"
#include "domain/labels/label_vocabulary.h"
#include "media/embed/embedder.h"

namespace tarnix {

// Labels shots from a vocabulary without training: every label's prompt is
// embedded into the picture space once, and a shot's labels are the prompts
// its pictures resemble most within each category, against the category's
// prompts of a picture showing none of them. Immutable once built, so any
// thread may read it.
struct ShotLabeler {
    // One category's rows in the prompt matrix: its labels, then its null
    // prompts.
    struct Scored {
        LabelCategory category;
        std::vector<LabelDefinition> labels;
        std::int64_t offset = 0;
        std::int64_t nulls = 0;

        bool operator==(const Scored&) const = default;
    };

    LabelVocabulary vocabulary;
    // Only the categories with a definition in force, in the order of
    // LabelCategory::all.
    std::vector<Scored> categories;
    // Row-major, one unit prompt vector of `dimension` values a row.
    std::vector<float> matrix;
    std::int64_t dimension = 0;
    std::int64_t rows = 0;
    float scale = 100;

    // Embeds every prompt in force; the embedder's first error is passed on.
    static ShotLabeler make(const LabelVocabulary& vocabulary, const Embedder& embedder);
    // A labeler that also holds the definition, for previewing a label
    // before it is saved; only the new prompt is embedded when its category
    // already has rows.
    static ShotLabeler build(const ShotLabeler& labeler, const LabelDefinition& definition, const Embedder& embedder);

    // Every vector handed in has exactly `dimension` values: the labeler is
    // only ever given embeddings of the model it was built with.
    std::vector<float> similarities(std::span<const float> vector) const;
    // Half the shot vector's similarity, half the best of its frames'.
    std::vector<float> logits(std::span<const float> vector, const std::vector<std::span<const float>>& frames) const;
    // The softmax over the entry's labels and its best null row: one value
    // per label, then the share of "none of these".
    static std::vector<float> probabilities(const std::vector<float>& logits, const Scored& entry);
    // Per category attribute, the values chosen, most probable first.
    std::map<std::string, std::vector<std::string>> choose(std::span<const float> vector,
                                                           const std::vector<std::span<const float>>& frames) const;
    // The shot's label attributes: every category joined by "," (empty when
    // none is chosen) and "labels_version".
    std::map<std::string, std::string> label(std::span<const float> vector,
                                             const std::vector<std::span<const float>>& frames) const;
    std::optional<Scored> scored(const std::string& attribute) const;
    std::string version() const { return vocabulary.stamp(); }
};

} // namespace tarnix
