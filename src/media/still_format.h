#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tarnix {

// The encodings of a single still picture.
enum class StillFormat { jpeg, png };

inline constexpr std::array<StillFormat, 2> allStillFormats{StillFormat::jpeg, StillFormat::png};

std::string_view toText(StillFormat format);
std::optional<StillFormat> stillFormatFromText(std::string_view text);

} // namespace tarnix
