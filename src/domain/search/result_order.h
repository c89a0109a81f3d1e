#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tarnix {

// How results are ordered, chosen by a "sort:" token.
enum class ResultOrder { best, oldest, newest, longest, shortest, name, imported };

inline constexpr std::array<ResultOrder, 7> allResultOrders{
    ResultOrder::best,     ResultOrder::oldest, ResultOrder::newest,  ResultOrder::longest,
    ResultOrder::shortest, ResultOrder::name,   ResultOrder::imported};

// The prefix of an order token in query text.
inline constexpr std::string_view resultOrderKey = "sort";

std::string_view toText(ResultOrder order);
std::optional<ResultOrder> resultOrderFromText(std::string_view text);
std::string_view title(ResultOrder order);
// "sort:" and the text form, as typed in a query.
std::string token(ResultOrder order);

} // namespace tarnix
