#pragma once

namespace tarnix {

// One visitor of a variant made of a lambda for each of its cases.
template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
// Spelled out for compilers without deduction for aggregates.
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

} // namespace tarnix
