// A program outside the build that uses the installed filter library. The
// package tests build it once through find_package(QuintaraText), with Qt
// Core, and once from the command line that pkg-config gives, as C++17, and
// run it: it checks worked results of the UTF-8 and UTF-16 forms and exits
// with status 1, naming each result that differs.
#include <cstddef>
#include <cstdio>
#include <quintara/hangul_repeat_filter.h>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The engine's private headers are not on a user's include path.
#if __has_include("hangul_repeat_scan.h") || __has_include(<hangul_repeat_scan.h>)
#error "a private header of the filter engine is on the include path"
#endif

#if defined(QT_CORE_LIB)
#include <QString>

// A Qt program that links the Qt-free package is not offered the QString
// form, which lives in a library it does not link.
template <typename T, typename = void> struct offers_form_for : std::false_type {
};
template <typename T>
struct offers_form_for<
    T, std::void_t<decltype(quintara::remove_strong_korean_repeats(std::declval<const T&>()))>>
    : std::true_type {
};
static_assert(offers_form_for<std::u16string>::value, "the check sees a form that is declared");
static_assert(!offers_form_for<QString>::value,
              "the Qt-free package declares the QString form, which it does not define");
#endif

namespace {

int failures = 0;

void expect_utf8(std::string_view input, int min_repeats, std::string_view expected)
{
    const std::string result = quintara::remove_strong_korean_repeats_utf8(input, min_repeats);
    if (result != expected) {
        std::fprintf(stderr, "UTF-8 \"%s\" with min_repeats %d gave \"%s\", expected \"%s\"\n",
                     std::string(input).c_str(), min_repeats, result.c_str(),
                     std::string(expected).c_str());
        ++failures;
    }
}

// The pieces of the result are views of the input itself.
void expect_utf8_pieces(std::string_view input, std::string_view expected)
{
    std::vector<std::string_view> pieces;
    quintara::collapse_korean_repeats_utf8(input, 2, pieces);
    std::string joined;
    for (const std::string_view piece : pieces) {
        if (piece.data() < input.data() ||
            piece.data() + piece.size() > input.data() + input.size()) {
            std::fprintf(stderr, "a piece of \"%s\" lies outside the input\n",
                         std::string(input).c_str());
            ++failures;
        }
        joined += piece;
    }
    if (joined != expected) {
        std::fprintf(stderr, "the pieces of \"%s\" make \"%s\", expected \"%s\"\n",
                     std::string(input).c_str(), joined.c_str(), std::string(expected).c_str());
        ++failures;
    }
}

void expect_utf16(std::u16string_view input, int min_repeats, std::u16string_view expected)
{
    if (quintara::remove_strong_korean_repeats(input, min_repeats) != expected) {
        std::fprintf(stderr, "UTF-16 text of %zu code units with min_repeats %d: wrong result\n",
                     input.size(), min_repeats);
        ++failures;
    }
    std::u16string out = u"untouched";
    const bool changed = quintara::collapse_korean_repeats(input, min_repeats, out);
    if (changed != (input != expected) || out != (changed ? expected : u"untouched")) {
        std::fprintf(stderr,
                     "UTF-16 text of %zu code units with min_repeats %d: collapse_korean_repeats "
                     "reported the change wrongly\n",
                     input.size(), min_repeats);
        ++failures;
    }
}

} // namespace

int main()
{
    // Three spaced occurrences, then a different word; the default count.
    expect_utf8("안녕 안녕 안녕 하세요", 2, "안녕 하세요");
    // With 3, four occurrences are needed.
    expect_utf8("안녕 안녕 안녕", 3, "안녕 안녕 안녕");
    // The second pass reduces the unit of the first.
    expect_utf8("대박대박 대박대박 대박대박", 2, "대박");
    expect_utf8_pieces("OK 좋아 좋아 좋아 OK", "OK 좋아 OK");
    expect_utf8_pieces("hello hello hello", "hello hello hello");
    // Seven syllables: the unit 하하 covers six, the seventh stays.
    expect_utf16(u"하하하하하하하", 2, u"하하하");
    expect_utf16(u"안녕 안녕", 2, u"안녕 안녕");
#if defined(QT_CORE_LIB)
    // A Qt program hands the engine a QString's UTF-16 as it is.
    const QString text = QString::fromUtf8("안녕 안녕 안녕 하세요");
    expect_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                     static_cast<std::size_t>(text.size())),
                 2, u"안녕 하세요");
#endif
    if (failures != 0)
        return 1;
    std::puts("the installed filter gave every expected result");
    return 0;
}
