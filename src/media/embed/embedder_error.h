#pragma once

#include <string>
#include <utility>

#include "domain/base/error.h"

namespace tarnix {

// The error of the image/text models and their tokenizer resources.
class EmbedderError : public Error {
public:
    enum class Kind { modelNotFound, badOutput };

    // A model or resource file that is not where it should be.
    static EmbedderError modelNotFound(const std::string& name) {
        return EmbedderError(Kind::modelNotFound, name, "Model not found: " + name);
    }
    // A model output or resource that is not what was expected.
    static EmbedderError badOutput(const std::string& what) {
        return EmbedderError(Kind::badOutput, what, "Bad model output: " + what);
    }

    Kind kind() const { return kind_; }
    const std::string& payload() const { return payload_; }

private:
    EmbedderError(Kind kind, std::string payload, const std::string& sentence)
        : Error(sentence), kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    std::string payload_;
};

} // namespace tarnix
