// The forms of quintara-clean's UTF-8 validator and the one place that picks
// one: the scalar rule, which every build has, and the lookup-table method
// in vector lanes (clean_utf8_lookup.h) compiled for SSSE3 and AVX2 on
// x86-64, chosen by what the processor runs, and for NEON on ARM64. Each form
// gives the same verdict on every input; the tests hold each to the scalar
// rule.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// The instruction sets this build has a vector form for. Only the file of a
// set includes its intrinsics.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUINTARA_CLEAN_UTF8_SSSE3 1
#define QUINTARA_CLEAN_UTF8_AVX2 1
#elif defined(__aarch64__) && defined(__ARM_NEON) && (defined(__GNUC__) || defined(__clang__))
#define QUINTARA_CLEAN_UTF8_NEON 1
#endif

namespace quintara::clean {

enum class Utf8Form { scalar, ssse3, avx2, neon };

// The forms this build has and this processor runs, the fastest first; the
// scalar form is always there, last.
std::span<const Utf8Form> available_utf8_forms();
// "scalar", "ssse3", "avx2" or "neon".
const char* utf8_form_name(Utf8Form form);
// Whether `bytes` is well-formed UTF-8, by `form`, one of
// available_utf8_forms().
bool is_valid_utf8_by(Utf8Form form, std::string_view bytes);

// The fastest of available_utf8_forms(): chosen on first use, then the same
// for the rest of the process.
using Utf8Validator = bool (*)(const unsigned char* s, std::size_t n);
Utf8Validator choose_utf8_validator();

namespace utf8_forms {
// Each form's validator, in its own file.
bool scalar_valid(const unsigned char* s, std::size_t n);
bool ssse3_valid(const unsigned char* s, std::size_t n);
bool avx2_valid(const unsigned char* s, std::size_t n);
bool neon_valid(const unsigned char* s, std::size_t n);
} // namespace utf8_forms

} // namespace quintara::clean
