// PCRE2 with the JIT on 16-bit code units, no UTF checks (the classes hold
// single code units), a 64 MiB JIT stack, and global substitution by "$2".
#include "pcre2_peer.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>
#include <stdexcept>

namespace {

const std::string WHITESPACE =
    "\\x{9}-\\x{d}\\x{1c}-\\x{20}\\x{85}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}"
    "\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}";
const std::string SYLLABLES = "\\x{ac00}-\\x{d7af}";

std::u16string widened(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

pcre2_code* compiled(const std::string& pattern)
{
    const std::u16string wide = widened(pattern);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(wide.data()), wide.size(), 0,
                                     &error, &offset, nullptr);
    if (code == nullptr)
        throw std::runtime_error("PCRE2 cannot compile " + pattern);
    if (pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0)
        throw std::runtime_error("PCRE2 JIT is not available");
    return code;
}

} // namespace

std::string spaced_pattern(int min_repeats)
{
    return "(([" + SYLLABLES + "]+)[" + WHITESPACE + "]*)\\2(?:[" + WHITESPACE + "]*\\2){" +
           std::to_string(min_repeats - 1) + ",}";
}

std::string adjacent_pattern()
{
    return "(([" + SYLLABLES + "]{2,}))\\2{1,}";
}

struct Pcre2Filter::Impl {
    pcre2_code* spaced = nullptr;
    pcre2_code* adjacent = nullptr;
    pcre2_jit_stack* stack = nullptr;
    pcre2_match_context* context = nullptr;
    std::u16string replacement = u"$2";
    std::u16string middle;

    bool substitute(pcre2_code* code, std::u16string_view in, std::u16string& out,
                    std::string& error)
    {
        // The result is never longer than the input.
        out.resize(in.size() + 1);
        PCRE2_SIZE length = out.size();
        const int rc = pcre2_substitute(
            code, reinterpret_cast<PCRE2_SPTR>(in.data()), in.size(), 0, PCRE2_SUBSTITUTE_GLOBAL,
            nullptr, context, reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
            reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
        if (rc < 0) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(rc, message, 256);
            error.assign(message, message + 255);
            error.resize(error.find('\0'));
            return false;
        }
        out.resize(length);
        return true;
    }
};

Pcre2Filter::Pcre2Filter(int min_repeats)
    : impl_(std::make_unique<Impl>())
{
    impl_->spaced = compiled(spaced_pattern(min_repeats));
    impl_->adjacent = compiled(adjacent_pattern());
    impl_->stack = pcre2_jit_stack_create(32 * 1024, 64 * 1024 * 1024, nullptr);
    impl_->context = pcre2_match_context_create(nullptr);
    pcre2_jit_stack_assign(impl_->context, nullptr, impl_->stack);
}

Pcre2Filter::~Pcre2Filter()
{
    pcre2_match_context_free(impl_->context);
    pcre2_jit_stack_free(impl_->stack);
    pcre2_code_free(impl_->adjacent);
    pcre2_code_free(impl_->spaced);
}

bool Pcre2Filter::run(std::u16string_view text, std::u16string& out, std::string& error)
{
    return impl_->substitute(impl_->spaced, text, impl_->middle, error) &&
           impl_->substitute(impl_->adjacent, impl_->middle, out, error);
}

QRegularExpressionFilter::QRegularExpressionFilter(int min_repeats)
    : spaced_(QString::fromStdString(spaced_pattern(min_repeats)))
    , adjacent_(QString::fromStdString(adjacent_pattern()))
{
}

QString QRegularExpressionFilter::run(const QString& text) const
{
    QString out = text;
    out.replace(spaced_, QStringLiteral("\\2"));
    out.replace(adjacent_, QStringLiteral("\\2"));
    return out;
}
