#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "domain/base/id.h"
#include "domain/search/completion.h"
#include "domain/search/filter_predicate.h"
#include "domain/search/parsed_query.h"
#include "domain/search/result_order.h"

namespace tarnix {

// What one token of a query line means.
struct TokenRole {
    // A free word or quoted phrase.
    struct Text {
        bool operator==(const Text&) const = default;
    };
    // A word results must not match, lower case, without its "-".
    struct Negative {
        std::string word;
        bool operator==(const Negative&) const = default;
    };
    // "like:" a shot.
    struct Like {
        ShotID shot;
        bool operator==(const Like&) const = default;
    };
    // "takes:" a shot.
    struct Takes {
        ShotID shot;
        bool operator==(const Takes&) const = default;
    };

    std::variant<Text, Negative, FilterPredicate, Like, Takes, ResultOrder> value;

    bool operator==(const TokenRole&) const = default;
};

// One token of a query line with its place, in UTF-16 code units so that the
// query field can use it as a text range directly.
struct QueryToken {
    std::string text; // as typed, without the quotes that grouped it
    std::int64_t start = 0; // at the opening quote when it has one
    std::int64_t end = 0; // just past it; a closing quote lies inside
    TokenRole role;

    bool operator==(const QueryToken&) const = default;
};

// The query language: one line of words, filter tokens, negations, shot
// references and a sort word. Every function is total and pure.
struct QueryParser {
    QueryParser() = delete;

    // Shorter or friendlier keys for attribute words ("cam" for "camera").
    static const Completions::Aliases& aliases();

    static std::vector<QueryToken> tokenize(std::string_view query);
    // The role of one token's text, its quotes already removed.
    static TokenRole classify(std::string_view token);
    static ParsedQuery parse(std::string_view query);
    // The query of tokens already cut from it.
    static ParsedQuery parse(const std::vector<QueryToken>& tokens);
    // The filter token that parses back to the predicate.
    static std::string predicateText(const FilterPredicate& predicate);
};

} // namespace tarnix

template <>
struct std::hash<tarnix::TokenRole> {
    std::size_t operator()(const tarnix::TokenRole& role) const noexcept;
};

template <>
struct std::hash<tarnix::QueryToken> {
    std::size_t operator()(const tarnix::QueryToken& token) const noexcept;
};
