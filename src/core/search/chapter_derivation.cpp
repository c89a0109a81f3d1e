#include "core/search/search_index.h"

namespace tarnix {

void SearchIndex::assignChapters() {
    chapters_.clear();
    suggestedProjects_.clear();
    for (AttributeValues& values : values_) values.chapter.reset();
    assignUndatedChapters();
}

void SearchIndex::assignUndatedChapters() {}

} // namespace tarnix
