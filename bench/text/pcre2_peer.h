// The benchmarks' PCRE2 peer: the filter's two passes as global PCRE2
// substitutions by "$2" with the JIT and a 64 MiB JIT stack, on 16-bit code
// units (no UTF mode: the classes hold single code units) or on UTF-8 (UTF
// mode). Qt-free, so that the whole-process peer links it too; only the
// benchmarks link PCRE2.
#pragma once

#include <memory>
#include <string>
#include <string_view>

// The pattern texts, with the whitespace class written out.
std::string spaced_pattern(int min_repeats);
std::string adjacent_pattern();

// `Text` is std::u16string or std::string.
template <typename Text> class Pcre2TwoPasses {
public:
    // `check_utf`: PCRE2 checks that UTF-8 input is valid in the first pass
    // (a failed check is a run() error); else it takes it as valid.
    explicit Pcre2TwoPasses(int min_repeats, bool check_utf = false);
    ~Pcre2TwoPasses();
    Pcre2TwoPasses(const Pcre2TwoPasses&) = delete;
    Pcre2TwoPasses& operator=(const Pcre2TwoPasses&) = delete;

    // Both passes; false with `error` set when PCRE2 reports one (for
    // example a JIT stack limit).
    bool run(std::basic_string_view<typename Text::value_type> text, Text& out,
             std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

using Pcre2Filter = Pcre2TwoPasses<std::u16string>;
using Pcre2Utf8Filter = Pcre2TwoPasses<std::string>;
