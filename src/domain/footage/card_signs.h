#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnix::CardSigns {

inline constexpr double darkLuma = 0.06; // darker counts as a card
inline constexpr std::size_t minLetters = 8; // least letters of read text
inline constexpr double edgeSeconds = 10.0; // longest card that has subject labels

// Subject labels that name a screen rather than a card.
bool isScreenWord(std::string_view label);

// The letters of the text (Unicode categories L and M), in order.
std::u32string letters(std::string_view text);

// Whether a shot looks like a title or slate card: mostly written text or
// nearly black, with no faces, action or setting.
bool looksLikeCard(std::string_view readText, std::optional<double> faces, std::optional<double> luma,
                   const std::vector<std::string>& subjects, const std::vector<std::string>& activities, double length,
                   const std::vector<std::string>& settings, bool atClipEdge);

} // namespace tarnix::CardSigns
