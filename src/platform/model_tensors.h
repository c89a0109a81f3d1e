#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tarnix {

// One named input of a prediction. Values fill the tensor from its start;
// a shorter list leaves the rest zero, a longer one is cut.
struct ModelInput {
    std::string name;
    std::vector<std::int64_t> shape;
    std::variant<std::vector<float>, std::vector<std::int32_t>> values;
};

// One named output, converted to 32-bit floats in row-major order whatever
// its stored type and layout.
struct ModelOutput {
    std::vector<std::int64_t> shape;
    std::vector<float> values;
};

using ModelOutputs = std::map<std::string, ModelOutput>;

} // namespace tarnix
