/*
 * Turns a still picture's encoding into text and back; a value outside the enumerators gives an
 * empty text.
 */
#include "media/still_format.h"

#include "domain/base/closed_set.h"

namespace tarnix {

std::string_view toText(StillFormat format) {
    switch (format) {
    case StillFormat::jpeg:
        return "jpeg";
    case StillFormat::png:
        return "png";
    }
    return {};
}

std::optional<StillFormat> stillFormatFromText(std::string_view text) { return caseFromText(allStillFormats, text); }

} // namespace tarnix
