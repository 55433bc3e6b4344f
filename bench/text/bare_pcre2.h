#pragma once

// The least PCRE2 does for the matches of the result pattern: the reference of the matcher's
// benchmarks, with the engine the matcher uses (the 8-bit library in UTF mode, over UTF-8).

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "text/regex_matcher.h"

namespace varnel::test {

// The least PCRE2 does for the same matches: the result pattern with the matcher's options,
// JIT-compiled, behind a callout that notes where each attempt starts, the same step limit, and
// one search per match or given-up attempt over the page already in UTF-8. Matches are counted,
// not kept.
class BarePcre2 {
  public:
    // `markAttempts`: behind the callout that the matcher's step limit needs; without it, the
    // engine alone.
    explicit BarePcre2(const std::string& pattern, bool markAttempts = true) {
        const std::string marked = markAttempts ? "(?C)(?:" + pattern + ")" : pattern;
        pcre2_compile_context* compile = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(compile, PCRE2_NEWLINE_LF);
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(marked.data()), marked.size(),
                              PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS |
                                  PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY |
                                  PCRE2_ALT_CIRCUMFLEX | PCRE2_CASELESS | PCRE2_MULTILINE,
                              &error, &offset, compile);
        pcre2_compile_context_free(compile);
        pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
        data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
        context_ = pcre2_match_context_create(nullptr);
        stack_ = pcre2_jit_stack_create(64 * 1024, 4 * 1024 * 1024, nullptr);
        pcre2_jit_stack_assign(context_, nullptr, stack_);
        pcre2_set_match_limit(context_, RegexLimits{}.attemptSteps);
        pcre2_set_callout(context_, NoteStart, &attemptStart_);
    }
    ~BarePcre2() {
        pcre2_jit_stack_free(stack_);
        pcre2_match_context_free(context_);
        pcre2_match_data_free(data_);
        pcre2_code_free(code_);
    }
    BarePcre2(const BarePcre2&) = delete;
    BarePcre2& operator=(const BarePcre2&) = delete;

    int CountMatches(std::string_view subject) {
        return Matches(subject, [](const PCRE2_SIZE*, int) {});
    }

    // The same loop, and the text of every capture group of every match copied out of the
    // subject into a string of its own: the least work that gives the texts of a hit's groups.
    int CountMatchesCopyingGroups(std::string_view subject) {
        return Matches(subject, [subject](const PCRE2_SIZE* ovector, int pairs) {
            for (int group = 1; group < pairs; ++group) {
                const PCRE2_SIZE begin = ovector[2 * group];
                std::string text;
                if (begin != PCRE2_UNSET) {
                    text.assign(subject.substr(begin, ovector[2 * group + 1] - begin));
                }
                benchmark::DoNotOptimize(text);
            }
        });
    }

  private:
    template <typename OnMatch>
    int Matches(std::string_view subject, OnMatch onMatch) {
        int matches = 0;
        for (std::size_t start = 0; start <= subject.size();) {
            const int found =
                pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                            start, PCRE2_NO_UTF_CHECK, data_, context_);
            if (found == PCRE2_ERROR_MATCHLIMIT) {
                start = attemptStart_ + 1;
                continue;
            }
            if (found <= 0) {
                break;
            }
            ++matches;
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
            onMatch(ovector, found);
            start = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
        }
        return matches;
    }

    static int NoteStart(pcre2_callout_block* block, void* start) {
        *static_cast<std::size_t*>(start) = block->start_match;
        return 0;
    }

    pcre2_code* code_ = nullptr;
    pcre2_match_data* data_ = nullptr;
    pcre2_match_context* context_ = nullptr;
    pcre2_jit_stack* stack_ = nullptr;
    std::size_t attemptStart_ = 0;
};

}  // namespace varnel::test
