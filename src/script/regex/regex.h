#pragma once
// A backtracking regular-expression engine for the ECMAScript 3 pattern syntax, shared by
// JScript's RegExp and VBScript's RegExp host object.
//
// Matching runs on an explicit backtrack stack (no native recursion per character, so long
// inputs cannot overflow the thread's stack) and counts its steps: a pattern that backtracks
// catastrophically stops with Status::StepLimit instead of hanging the script.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace orval::script::regex {

struct Flags {
    bool global = false;
    bool ignoreCase = false;
    bool multiline = false;
};

// A compile failure: the JScript error number and its text ("Syntax error in regular
// expression", "Expected ')' in regular expression", ...).
struct CompileError {
    int number = 0;
    QString message;
};

// Capture i spans [start(i), end(i)); an unmatched group has start -1. Group 0 is the whole match.
struct Match {
    std::vector<int> spans; // 2 per group
    int start(int group) const { return spans[size_t(2 * group)]; }
    int end(int group) const { return spans[size_t(2 * group + 1)]; }
    bool matched(int group) const { return start(group) >= 0; }
    QString text(const QString& input, int group) const
    {
        return matched(group) ? input.mid(start(group), end(group) - start(group)) : QString();
    }
    int groupCount() const { return int(spans.size() / 2); }
};

enum class Status { NoMatch, Matched, StepLimit };

class Program;

class Regex {
public:
    // Steps allowed for one search (each instruction executed counts one).
    static constexpr int64_t DefaultStepBudget = 20'000'000;

    // Null with `error` filled when the pattern is invalid.
    static std::shared_ptr<Regex> compile(const QString& pattern, Flags flags, CompileError* error);
    // Parses a flag string ("gim"); false for an unknown or repeated flag.
    static bool parseFlags(const QString& text, Flags& flags);

    const QString& source() const noexcept { return source_; }
    Flags flags() const noexcept { return flags_; }
    // Number of capturing groups, not counting the whole match.
    int captureCount() const noexcept;

    // Searches from `from` onward (the first position where the pattern matches).
    Status search(const QString& input, int from, Match& match, int64_t stepBudget = DefaultStepBudget) const;
    // Tries only at `at` (no scanning forward).
    Status matchAt(const QString& input, int at, Match& match, int64_t stepBudget = DefaultStepBudget) const;

    ~Regex();

private:
    Regex() = default;
    QString source_;
    Flags flags_;
    std::unique_ptr<Program> program_;
};

} // namespace orval::script::regex
