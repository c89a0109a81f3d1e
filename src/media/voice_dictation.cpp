/*
 * Supplies the sentence for each kind of dictation error, which the constructor passes to the base
 * class. A value outside the enumerators gets the sentence for unavailable.
 */
#include "media/voice_dictation.h"

namespace tarnix {

std::string_view DictationError::sentence(Kind kind) {
    switch (kind) {
    case Kind::unavailable:
        return "Dictation is not available on this computer.";
    case Kind::notPermitted:
        return "Allow Tarnix to use the microphone in your system's sound and privacy settings.";
    case Kind::alreadyRunning:
        return "Already listening.";
    case Kind::noInputDevice:
        return "No microphone connected.";
    }
    return "Dictation is not available on this computer.";
}

} // namespace tarnix
