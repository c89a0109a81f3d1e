#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/search/search_index.h"
#include "domain/search/attribute.h"

namespace tarnix {

// The value words of every entry of an index for every faceted attribute,
// worked out once per index so that counting them costs no text work: each
// attribute's words are numbered, and an entry holds the numbers of its
// words in the order valueNames gives them.
class ValueWords {
public:
    static std::shared_ptr<const ValueWords> of(const SearchIndex& index);

    // The place of a faceted attribute word in Attribute::faceted.
    static std::size_t attributeSlot(std::string_view attribute);

    std::size_t size() const { return size_; }
    // Attribute a is the a-th word of Attribute::faceted.
    std::pair<const std::uint32_t*, const std::uint32_t*> ids(std::size_t position, std::size_t attribute) const {
        const std::size_t slot = position * Attribute::faceted.size() + attribute;
        return {ids_.data() + offsets_[slot], ids_.data() + offsets_[slot + 1]};
    }
    const std::string& word(std::size_t attribute, std::uint32_t id) const { return words_[attribute][id]; }
    std::size_t wordCount(std::size_t attribute) const { return words_[attribute].size(); }

private:
    std::size_t size_ = 0;
    std::vector<std::vector<std::string>> words_; // by attribute, by id
    std::vector<std::uint32_t> offsets_; // by position × attribute, into ids_
    std::vector<std::uint32_t> ids_;
};

} // namespace tarnix
