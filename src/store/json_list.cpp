#include "store/json_list.h"

#include <nlohmann/json.hpp>

#include "domain/base/json.h"

namespace tarnix {

Value jsonList(const std::vector<std::int64_t>& values) { return Value(writeJson(nlohmann::json(values))); }

Value jsonList(const std::vector<std::string>& values) { return Value(writeJson(nlohmann::json(values))); }

} // namespace tarnix
