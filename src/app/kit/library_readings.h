#pragma once

#include <exception>

namespace tarnix {

// A reading that fails reads as nothing: the window shows what the other
// readings found, without a message.
template <class Read>
auto emptyOnFailure(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace tarnix
