// The PCRE2 peer on UTF-8: the same two patterns compiled for 8-bit code
// units in UTF mode, with the JIT and a 64 MiB JIT stack, matching without
// PCRE2's own UTF check (the benchmark's inputs are valid).
#include "pcre2_peer.h"

// Runs the spaced and then the adjacent pattern over UTF-8 text as global PCRE2 substitutions,
// with `middle` carrying the first result to the second pass. Width 8, defined before the include,
// makes the unsuffixed PCRE2 names stand for the 8-bit library. Both passes share one match
// context and its JIT stack, so calls on one object must not overlap.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <stdexcept>

namespace {

pcre2_code* compiled_utf8(const std::string& pattern)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF, &error, &offset, nullptr);
    if (code == nullptr)
        throw std::runtime_error("PCRE2 cannot compile " + pattern);
    if (pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0)
        throw std::runtime_error("PCRE2 JIT is not available");
    return code;
}

} // namespace

struct Pcre2Utf8Filter::Impl {
    pcre2_code* spaced = nullptr;
    pcre2_code* adjacent = nullptr;
    pcre2_jit_stack* stack = nullptr;
    pcre2_match_context* context = nullptr;
    std::string middle;

    bool substitute(pcre2_code* code, std::string_view in, std::string& out, std::string& error)
    {
        // The result is never longer than the input.
        out.resize(in.size() + 1);
        // Counts the extra unit for PCRE2's terminating zero on entry; afterwards it is the
        // result's length without it.
        PCRE2_SIZE length = out.size();
        // With the check off, the input must be valid UTF-8, or PCRE2's behaviour is undefined.
        // Replacing a match by group 2 removes whole characters, so the second pass's input is
        // valid too.
        const int rc = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(in.data()), in.size(), 0,
                                        PCRE2_SUBSTITUTE_GLOBAL | PCRE2_NO_UTF_CHECK, nullptr,
                                        context, reinterpret_cast<PCRE2_SPTR>("$2"), 2,
                                        reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
        if (rc < 0) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(rc, message, 256);
            error.assign(reinterpret_cast<const char*>(message));
            return false;
        }
        out.resize(length);
        return true;
    }
};

Pcre2Utf8Filter::Pcre2Utf8Filter(int min_repeats)
    : impl_(std::make_unique<Impl>())
{
    impl_->spaced = compiled_utf8(spaced_pattern(min_repeats));
    impl_->adjacent = compiled_utf8(adjacent_pattern());
    impl_->stack = pcre2_jit_stack_create(32 * 1024, 64 * 1024 * 1024, nullptr);
    impl_->context = pcre2_match_context_create(nullptr);
    // Ties the stack to the context that substitute() passes; otherwise JIT matches would have
    // only PCRE2's small default stack.
    pcre2_jit_stack_assign(impl_->context, nullptr, impl_->stack);
}

Pcre2Utf8Filter::~Pcre2Utf8Filter()
{
    pcre2_match_context_free(impl_->context);
    pcre2_jit_stack_free(impl_->stack);
    pcre2_code_free(impl_->adjacent);
    pcre2_code_free(impl_->spaced);
}

bool Pcre2Utf8Filter::run(std::string_view text, std::string& out, std::string& error)
{
    return impl_->substitute(impl_->spaced, text, impl_->middle, error) &&
           impl_->substitute(impl_->adjacent, impl_->middle, out, error);
}
