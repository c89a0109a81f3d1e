#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/connection.h"
#include "store/studio_store.h"

namespace tarnix {

// Keeps shot_text_fts in step with every delete of a "text" row made on
// the connection, cascades from shot, clip and project deletes included.
void keepShotTextInStep(Connection& conn);

// The search forms of typed text: an FTS5 expression of its search words,
// and for text without blanks between words (Chinese, Japanese) LIKE
// clauses over a column with their patterns and a rank.
std::string matchExpression(std::string_view text);
std::string likeClauses(std::string_view column, std::size_t count);
// "%word%" with the LIKE wildcards and the escape character escaped by "\".
std::string likePattern(std::string_view word);
std::string likeEscaped(std::string_view text);
double likeRank(const std::vector<std::string>& words, std::string_view text);

} // namespace tarnix
