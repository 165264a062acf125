#pragma once

// SQL texts of the agency checked while compiling: AGENCY_SQL("SELECT Cassa FROM %1") is
// QStringLiteral("SELECT Cassa FROM %1") once every table and field it names is one of
// Fields.h; a misspelt name stops the build at that line. A whole statement stays one
// readable literal this way instead of a chain of constants.

#include "store/agency/Fields.h"

#include <string_view>

namespace store::agency {

namespace sqlcheck {

constexpr bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

constexpr bool sameWord(std::string_view a, std::string_view b) // any case
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

constexpr bool isKeyword(std::string_view word)
{
    // What the suite's SQL uses, on SQLite and PostgreSQL alike.
    constexpr std::string_view keywords[] = {
        "select", "from",   "where",  "and",   "or",     "not",   "null",    "is",       "in",    "exists",
        "order",  "by",     "group",  "having", "as",    "on",    "join",    "left",     "inner", "outer",
        "cross",  "with",   "distinct", "union", "all",  "insert", "into",   "values",   "update", "set",
        "delete", "case",   "when",   "then",  "else",   "end",   "between", "like",     "asc",   "desc",
        "limit",  "offset", "count",  "sum",   "max",    "min",   "avg",     "coalesce", "abs",   "round",
        "cast",   "substr", "lower",  "upper", "trim",   "length", "integer", "text",    "real",  "true",
        "false"};
    for (std::string_view k : keywords)
        if (sameWord(word, k))
            return true;
    return false;
}

constexpr bool spells(Name n, std::string_view word)
{
    const std::u16string_view t = n.text();
    if (t.size() != word.size())
        return false;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] != char16_t(word[i]))
            return false;
    return true;
}

constexpr bool isTableName(std::string_view word)
{
    for (Name n : kTableNames)
        if (spells(n, word))
            return true;
    return false;
}

constexpr bool isSchemaName(std::string_view word)
{
    if (isTableName(word))
        return true;
    for (Name n : kFieldNames)
        if (spells(n, word))
            return true;
    return false;
}

// Walks the words of an SQL text: the callback gets each word with the token before it
// ('.', ':', '%', ')', 'w' for a word, or ' ' for anything else) and the word before it.
template <typename F>
constexpr void forEachWord(std::string_view sql, F &&f)
{
    char before = ' ';
    std::string_view previous;
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'') { // a string of SQL: no names in it
            for (++i; i < sql.size() && sql[i] != '\''; ++i) {
            }
            ++i;
            before = ' ';
        } else if (isLetter(c)) {
            std::size_t end = i;
            while (end < sql.size() && (isLetter(sql[end]) || isDigit(sql[end])))
                ++end;
            const std::string_view word = sql.substr(i, end - i);
            f(word, before, previous);
            previous = word;
            before = 'w';
            i = end;
        } else if (c == '%' || isDigit(c)) { // %1 and numbers
            const bool placeholder = c == '%';
            for (++i; i < sql.size() && isDigit(sql[i]); ++i) {
            }
            before = placeholder ? '%' : ' ';
        } else {
            if (c != ' ' && c != '\n')
                before = c == '.' || c == ':' || c == ')' ? c : ' ';
            ++i;
        }
    }
}

// The first word of `sql` that names neither a table nor a field of the schema, nor an SQL
// keyword or a name the text gives itself; empty when there is none. Lower-case words are
// the texts' own aliases (r, o, bad) and keywords: the schema's names all start upper-case.
// A name follows AS, a closing parenthesis or a table (a placeholder or a schema table).
constexpr std::string_view unknownSqlName(std::string_view sql)
{
    const auto declares = [](std::string_view word, char before, std::string_view previous) {
        return !isKeyword(word)
            && ((before == 'w' && (sameWord(previous, "as") || isTableName(previous))) || before == ')'
                || before == '%');
    };
    std::string_view unknown;
    forEachWord(sql, [&](std::string_view word, char before, std::string_view previous) {
        if (!unknown.empty() || before == ':' || !(word[0] >= 'A' && word[0] <= 'Z') || isKeyword(word)
            || isSchemaName(word) || declares(word, before, previous))
            return;
        bool declared = false; // somewhere else in the text, as with "c.E ... AS E"
        forEachWord(sql, [&](std::string_view w, char b, std::string_view p) {
            declared = declared || (w == word && declares(w, b, p));
        });
        if (!declared)
            unknown = word;
    });
    return unknown;
}

// Stops a constant evaluation on an unknown name: the compiler shows the SQL text's line.
consteval void check(std::string_view sql)
{
    if (!unknownSqlName(sql).empty())
        throw "the SQL text names a table or field the agency's schema does not have";
}

} // namespace sqlcheck

} // namespace store::agency

#define AGENCY_SQL(text) (::store::agency::sqlcheck::check(text), QStringLiteral(text))
