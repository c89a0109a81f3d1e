/*
 * Turns a query text into one search direction by embedding it under several phrasings and
 * normalizing the sum. templateVector picks a set from the fixed table, has each template filled
 * in and embedded, and adds up the vectors number by number.
 */
#include "core/indexing/prompt_templates.h"

#include <algorithm>

#include "domain/base/text.h"
#include "domain/numeric/unit_vector.h"
#include "media/embed/embedder.h"
#include "media/embed/embedder_error.h"

namespace tarnix {

namespace {

constexpr std::string_view genericSet = "generic";
constexpr std::string_view autoSet = "auto";

std::string filled(std::string_view prompt, std::string_view text) {
    std::string result;
    std::size_t from = 0;
    // The search goes on in the template behind each slot, never in the inserted text, so a query
    // that itself contains "{}" is kept as typed. "a photo of {}." with "dog" gives "a photo of
    // dog."
    for (std::size_t slot = prompt.find("{}"); slot != std::string_view::npos; slot = prompt.find("{}", from)) {
        result.append(prompt.substr(from, slot - from)).append(text);
        from = slot + 2;
    }
    return result.append(prompt.substr(from));
}

} // namespace

const std::map<std::string, std::vector<std::string>, std::less<>>& promptTemplateSets() {
    static const std::map<std::string, std::vector<std::string>, std::less<>> table{
        {"generic", {"{}", "a photo of {}.", "a video still of {}.", "a frame from a video of {}."}},
        {"vlog", {"{}", "a video still of {}.", "a still from a vlog of {}.", "a frame from a home video of {}."}},
        {"wedding",
         {"{}", "a video still of {}.", "a still from a wedding video of {}.", "a frame from wedding footage of {}."}},
        {"single", {"a video still of {}."}},
        {"raw", {"{}"}},
    };
    return table;
}

std::vector<float> templateVector(std::string_view text, const Embedder& embedder, std::string_view setName) {
    // A negative dimension is raised to zero first, since converting it to an unsigned size would
    // give a huge number.
    const auto dimension = static_cast<std::size_t>(std::max<std::int64_t>(embedder.dimension(), 0));
    const std::string name = setName == autoSet ? embedder.templateSet() : std::string(setName);
    auto set = promptTemplateSets().find(name);
    // The result is used unchecked below, so the table must keep its "generic" entry.
    if (set == promptTemplateSets().end()) set = promptTemplateSets().find(genericSet);
    std::vector<float> sum(dimension, 0.0f);
    for (const std::string& prompt : set->second) {
        const std::vector<float> vector = embedder.embedText(filled(prompt, text));
        if (vector.size() < dimension)
            throw EmbedderError::badOutput(
                format("a text vector of %zu numbers, expected %zu", vector.size(), dimension));
        for (std::size_t i = 0; i < dimension; ++i) sum[i] += vector[i];
    }
    // The sum is not divided by the number of templates, as scaling does not change its direction.
    return l2Normalized(std::move(sum));
}

} // namespace tarnix
