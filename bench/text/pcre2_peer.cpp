// One implementation of the PCRE2 peer for both code unit widths: PCRE2's
// width-suffixed API (PCRE2_CODE_UNIT_WIDTH 0) picked by a small table.
#include "pcre2_peer.h"

// Compiles the two patterns with the JIT and runs them one after the other as global
// substitutions, the first pass writing to a buffer that the second reads. Api<Unit> maps a
// character type to PCRE2's types and functions of that width, so Impl is written once for both.
// The width must be defined before pcre2.h is included; 0 leaves just the suffixed names usable.
// One object shares its buffer and JIT stack between calls, so run() must not be entered from two
// threads at once.
#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>
#include <cstdint>
#include <stdexcept>

namespace {

// A bare list of ranges without brackets, for use inside a class. Spelling it out gives both
// widths the same set, whereas \s without PCRE2_UCP would not cover the Unicode spaces.
const std::string WHITESPACE =
    "\\x{9}-\\x{d}\\x{1c}-\\x{20}\\x{85}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}"
    "\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}";
// Reaches past the last assigned syllable, 0xD7A3, to the end of the Hangul Syllables block.
const std::string SYLLABLES = "\\x{ac00}-\\x{d7af}";

template <typename Unit> struct Api;

// The API of one code unit width W, whose names end in _W.
#define PCRE2_PEER_API(UNIT, W, OPTIONS)                                           \
    template <> struct Api<UNIT> {                                                 \
        using Code = pcre2_code_##W;                                               \
        using Stack = pcre2_jit_stack_##W;                                         \
        using Context = pcre2_match_context_##W;                                   \
        using Sptr = PCRE2_SPTR##W;                                                \
        using Uchar = PCRE2_UCHAR##W;                                              \
        static constexpr std::uint32_t compile_options = OPTIONS;                  \
        static constexpr auto compile = pcre2_compile_##W;                         \
        static constexpr auto jit_compile = pcre2_jit_compile_##W;                 \
        static constexpr auto stack_create = pcre2_jit_stack_create_##W;           \
        static constexpr auto context_create = pcre2_match_context_create_##W;     \
        static constexpr auto stack_assign = pcre2_jit_stack_assign_##W;           \
        static constexpr auto substitute = pcre2_substitute_##W;                   \
        static constexpr auto error_message = pcre2_get_error_message_##W;         \
        static constexpr auto context_free = pcre2_match_context_free_##W;         \
        static constexpr auto stack_free = pcre2_jit_stack_free_##W;               \
        static constexpr auto code_free = pcre2_code_free_##W;                     \
    };

// 16-bit code units, no UTF mode: the classes hold single code units.
PCRE2_PEER_API(char16_t, 16, 0)
// UTF-8, in UTF mode.
PCRE2_PEER_API(char, 8, PCRE2_UTF)

#undef PCRE2_PEER_API

// The patterns are ASCII; each code unit widens to one of the text's.
template <typename Unit> std::basic_string<Unit> in_units(const std::string& ascii)
{
    return std::basic_string<Unit>(ascii.begin(), ascii.end());
}

template <typename Unit> std::string error_text(int code)
{
    typename Api<Unit>::Uchar text[256] = {};
    Api<Unit>::error_message(code, text, 256);
    std::string ascii;
    for (std::size_t i = 0; i < 256 && text[i] != 0; ++i)
        ascii.push_back(static_cast<char>(text[i]));
    return ascii;
}

} // namespace

std::string spaced_pattern(int min_repeats)
{
    // Group 2 is the repeated unit. It is followed by one \2 and then at least min_repeats - 1
    // more, so min_repeats counts the copies after the first: with 2, "하 하 하" becomes "하" but "하
    // 하" stays. The longest unit is tried first, so six 하 in a row match as three times 하하 and
    // leave 하하. min_repeats must be at least 1, since {-1,} is literal text to PCRE2, and its
    // counts end at 65535.
    return "(([" + SYLLABLES + "]+)[" + WHITESPACE + "]*)\\2(?:[" + WHITESPACE + "]*\\2){" +
           std::to_string(min_repeats - 1) + ",}";
}

std::string adjacent_pattern()
{
    // The outer group is there to make the unit group 2 here as well, so that one "$2" replacement
    // serves both passes. 정말정말 becomes 정말, while 하하 stays because a unit needs two syllables.
    return "(([" + SYLLABLES + "]{2,}))\\2{1,}";
}

template <typename Text> struct Pcre2TwoPasses<Text>::Impl {
    using Unit = typename Text::value_type;
    using P = Api<Unit>;

    typename P::Code* spaced = nullptr;
    typename P::Code* adjacent = nullptr;
    typename P::Stack* stack = nullptr;
    typename P::Context* context = nullptr;
    std::uint32_t first_pass_options = 0;
    Text replacement = in_units<Unit>("$2");
    // The first pass's output, kept between calls so that its storage is reused.
    Text middle;

    static typename P::Code* compiled(const std::string& pattern)
    {
        const std::basic_string<Unit> units = in_units<Unit>(pattern);
        int error = 0;
        PCRE2_SIZE offset = 0;
        typename P::Code* code =
            P::compile(reinterpret_cast<typename P::Sptr>(units.data()), units.size(),
                       P::compile_options, &error, &offset, nullptr);
        if (code == nullptr)
            throw std::runtime_error("PCRE2 cannot compile " + pattern + ": " +
                                     error_text<Unit>(error));
        // Without JIT code PCRE2 would match with its interpreter and the benchmark would time a
        // different engine, so this is an error.
        if (P::jit_compile(code, PCRE2_JIT_COMPLETE) != 0)
            throw std::runtime_error("PCRE2 JIT is not available");
        return code;
    }

    bool substitute(typename P::Code* code, std::basic_string_view<Unit> in, Text& out,
                    std::uint32_t options, std::string& error)
    {
        // The result is never longer than the input.
        out.resize(in.size() + 1);
        // On entry the room in `out`, including the terminating zero that PCRE2 writes, hence the
        // extra unit above; on success the result's length without that zero.
        PCRE2_SIZE length = out.size();
        const int rc = P::substitute(
            code, reinterpret_cast<typename P::Sptr>(in.data()), in.size(), 0,
            PCRE2_SUBSTITUTE_GLOBAL | options, nullptr, context,
            reinterpret_cast<typename P::Sptr>(replacement.data()), replacement.size(),
            reinterpret_cast<typename P::Uchar*>(out.data()), &length);
        // Zero or more is the number of replacements, and with zero `out` is a plain copy of the
        // input. On an error `out` keeps its enlarged size and its contents mean nothing.
        if (rc < 0) {
            error = error_text<Unit>(rc);
            return false;
        }
        out.resize(length);
        return true;
    }
};

template <typename Text>
Pcre2TwoPasses<Text>::Pcre2TwoPasses(int min_repeats, bool check_utf)
    : impl_(std::make_unique<Impl>())
{
    using P = typename Impl::P;
    impl_->spaced = Impl::compiled(spaced_pattern(min_repeats));
    impl_->adjacent = Impl::compiled(adjacent_pattern());
    impl_->stack = P::stack_create(32 * 1024, 64 * 1024 * 1024, nullptr);
    impl_->context = P::context_create(nullptr);
    // With no callback, the last argument is itself the stack for every match under this context,
    // so it must outlive those matches.
    P::stack_assign(impl_->context, nullptr, impl_->stack);
    if ((P::compile_options & PCRE2_UTF) != 0 && !check_utf)
        impl_->first_pass_options = PCRE2_NO_UTF_CHECK;
}

template <typename Text> Pcre2TwoPasses<Text>::~Pcre2TwoPasses()
{
    using P = typename Impl::P;
    P::context_free(impl_->context);
    P::stack_free(impl_->stack);
    P::code_free(impl_->adjacent);
    P::code_free(impl_->spaced);
}

template <typename Text>
bool Pcre2TwoPasses<Text>::run(std::basic_string_view<typename Text::value_type> text, Text& out,
                               std::string& error)
{
    // The first pass's result is valid when its input was.
    const std::uint32_t second_pass_options =
        (Impl::P::compile_options & PCRE2_UTF) != 0 ? PCRE2_NO_UTF_CHECK : 0;
    return impl_->substitute(impl_->spaced, text, impl_->middle, impl_->first_pass_options,
                             error) &&
           impl_->substitute(impl_->adjacent, impl_->middle, out, second_pass_options, error);
}

template class Pcre2TwoPasses<std::u16string>;
template class Pcre2TwoPasses<std::string>;
