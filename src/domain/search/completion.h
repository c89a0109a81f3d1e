#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/search/search_response.h"

namespace tarnix {

// One completion the search field offers for the token under the cursor.
struct Completion {
    // What the completion offers; the numbers are the kinds' raw values.
    enum class Kind {
        person = 0, // a value of "person"
        tag = 1, // a value of "tag"
        camera = 2, // a value of "camera" or "model"
        label = 3, // a value of a label category
        value = 4, // a value of any other attribute
        said = 5, // a word or phrase said in the footage
        saved = 6, // a saved search
        attribute = 7, // an attribute word itself
    };

    Kind kind = Kind::value;
    std::string attribute; // the word itself for attribute completions; empty for said and saved
    std::string value; // the text shown
    // Shots that carry the value; for said, the clips it is said in; 0 for
    // saved and attribute completions.
    std::int64_t count = 0;
    std::string token; // what replaces the typed token when it is taken

    // The value in double quotes when it holds a blank. Inner quotes stay
    // as they are: the query parser reads up to the next quote.
    static std::string quote(std::string_view value);
    // The kind of a value of this attribute word, matched exactly.
    static Kind kindOfAttribute(std::string_view attribute);

    // The secondary text shown beside the completion ("camera · 12 shots").
    std::string detail() const;

    bool operator==(const Completion& other) const;
};

inline constexpr std::array<Completion::Kind, 8> allCompletionKinds{
    Completion::Kind::person, Completion::Kind::tag,  Completion::Kind::camera, Completion::Kind::label,
    Completion::Kind::value,  Completion::Kind::said, Completion::Kind::saved,  Completion::Kind::attribute};

std::int64_t rawValue(Completion::Kind kind);
std::optional<Completion::Kind> completionKindFromRaw(std::int64_t raw);
// The curated kinds (person, tag, saved), offered ahead of the others.
bool isOwn(Completion::Kind kind);

// Finding the typed token and choosing the completions for it.
struct Completions {
    Completions() = delete;

    // The most completions of one kind the free branch of rank offers.
    static constexpr std::size_t perKind = 3;

    // The typed attribute word (lower case) to the attribute it stands for;
    // the query parser owns the table.
    using Aliases = std::map<std::string, std::string, std::less<>>;

    struct Fragment {
        std::string token;
        std::int64_t start = 0; // UTF-16 offset of the token in the text

        bool operator==(const Fragment&) const = default;
    };

    // Every filterable attribute word and "sort", in ascending text order.
    static const std::vector<std::string>& attributeNames();

    // The token that ends at the cursor (a UTF-16 offset; absent: the end of
    // the text). Only a blank outside double quotes separates tokens.
    static std::optional<Fragment> fragment(std::string_view text, std::optional<std::int64_t> cursor);

    // 0 when the whole value starts with the typed text, 1 when one of its
    // blank-separated words does, nothing otherwise or for empty typed text.
    // Lower-cased on both sides; accents are not folded.
    static std::optional<int> match(std::string_view value, std::string_view typed);

    // The completions of a typed token. A token with a colon completes the
    // values of its attribute from the facets; a plain word completes facet
    // values, the said and saved completions and the attribute words.
    static std::vector<Completion> rank(std::string_view token, const std::vector<Facet>& facets,
                                        const std::vector<std::string>& attributeWords, const Aliases& aliases,
                                        const std::vector<Completion>& said, const std::vector<Completion>& saved,
                                        std::int64_t limit);
};

} // namespace tarnix

template <>
struct std::hash<tarnix::Completion> {
    std::size_t operator()(const tarnix::Completion& completion) const noexcept;
};
