// Which UTF-8 validator forms this processor runs, asked of the processor
// once, and the fastest of them for the process.
#include "clean_utf8_forms.h"

#include <array>

namespace quintara::clean {

namespace {

// Lists the validator forms that this build has and the processor supports, and maps a form to its
// function. The list is filled once, fastest first, and kept in a static; the process's validator
// is its first entry, so the order of the appends decides the choice. The scalar form is appended
// unconditionally, so that first entry exists.
struct Available {
    std::array<Utf8Form, 4> forms{};
    std::size_t count = 0;
};

Available ask_processor()
{
    Available found;
#if defined(QUINTARA_CLEAN_UTF8_AVX2)
    // Fills the data that __builtin_cpu_supports reads, in case a static initializer gets here
    // before the runtime has.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        found.forms[found.count++] = Utf8Form::avx2;
    if (__builtin_cpu_supports("ssse3"))
        found.forms[found.count++] = Utf8Form::ssse3;
#endif
#if defined(QUINTARA_CLEAN_UTF8_NEON)
    found.forms[found.count++] = Utf8Form::neon;
#endif
    found.forms[found.count++] = Utf8Form::scalar;
    return found;
}

Utf8Validator validator_of(Utf8Form form)
{
    switch (form) {
#if defined(QUINTARA_CLEAN_UTF8_SSSE3)
    case Utf8Form::ssse3:
        return utf8_forms::ssse3_valid;
#endif
#if defined(QUINTARA_CLEAN_UTF8_AVX2)
    case Utf8Form::avx2:
        return utf8_forms::avx2_valid;
#endif
#if defined(QUINTARA_CLEAN_UTF8_NEON)
    case Utf8Form::neon:
        return utf8_forms::neon_valid;
#endif
    default:
        break;
    }
    // A form this build lacks, such as neon on x86-64, also ends here, so the result is never
    // null.
    return utf8_forms::scalar_valid;
}

} // namespace

std::span<const Utf8Form> available_utf8_forms()
{
    // Initialized once even when threads race here; the returned span points into it.
    static const Available found = ask_processor();
    return {found.forms.data(), found.count};
}

const char* utf8_form_name(Utf8Form form)
{
    switch (form) {
    case Utf8Form::scalar:
        return "scalar";
    case Utf8Form::ssse3:
        return "ssse3";
    case Utf8Form::avx2:
        return "avx2";
    case Utf8Form::neon:
        return "neon";
    }
    return "?";
}

bool is_valid_utf8_by(Utf8Form form, std::string_view bytes)
{
    return validator_of(form)(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

Utf8Validator choose_utf8_validator()
{
    return validator_of(available_utf8_forms().front());
}

} // namespace quintara::clean
