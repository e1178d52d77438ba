// A Python str read as the filter's UTF-16 input and the filtered str built
// back (str_storage.h says how each storage kind is read).
#include "str_storage.h"

#include <cstring>
#include <quintara/hangul_repeat_filter.h>
#include <string_view>

namespace quintara::python {

namespace {

constexpr char16_t PLACEHOLDER = 0xFFFF;

bool stands_as_placeholder(Py_UCS4 c)
{
    return c >= PLACEHOLDER || (c >= 0xD800 && c <= 0xDFFF);
}

} // namespace

StrView view_of(PyObject* object)
{
    return StrView{.object = object,
                   .kind = PyUnicode_KIND(object),
                   .data = PyUnicode_DATA(object),
                   .length = PyUnicode_GET_LENGTH(object)};
}

FilteredStr filter_str(const StrView& text, int min_repeats)
{
    FilteredStr filtered;
    switch (text.kind) {
    case PyUnicode_2BYTE_KIND: {
        // Py_UCS2 and char16_t are both 16-bit code units of the same text.
        const std::u16string_view units(static_cast<const char16_t*>(text.data),
                                        static_cast<std::size_t>(text.length));
        // Views of the str's own storage, copied once into the result: a
        // string of the result first would copy it twice
        // (run_python_bench shows it against the engine alone).
        collapse_korean_repeats(units, min_repeats, filtered.pieces);
        for (const std::u16string_view piece : filtered.pieces)
            filtered.length += piece.size();
        // A changed result is shorter than the text.
        filtered.changed = filtered.length < units.size();
        break;
    }
    case PyUnicode_4BYTE_KIND: {
        const auto* points = static_cast<const Py_UCS4*>(text.data);
        const auto length = static_cast<std::size_t>(text.length);
        std::u16string units(length, u'\0');
        std::u32string placeholders;
        for (std::size_t i = 0; i < length; ++i) {
            const Py_UCS4 c = points[i];
            if (stands_as_placeholder(c)) {
                units[i] = PLACEHOLDER;
                placeholders.push_back(static_cast<char32_t>(c));
            } else {
                units[i] = static_cast<char16_t>(c);
            }
        }
        filtered.changed = collapse_korean_repeats(units, min_repeats, filtered.units);
        if (filtered.changed)
            filtered.placeholders = std::move(placeholders);
        break;
    }
    default:
        // One byte per code point: nothing at or above U+0100, so no syllable.
        break;
    }
    return filtered;
}

PyObject* result_str(const StrView& text, FilteredStr&& filtered)
{
    if (!filtered.changed) {
        if (PyUnicode_CheckExact(text.object)) {
            Py_INCREF(text.object);
            return text.object;
        }
        // A str subclass gives a plain str, as str's own methods do.
        return PyUnicode_FromObject(text.object);
    }
    // A changed result holds its match's unit, syllables at U+AC00 or above,
    // and every code point above U+FFFF of the text (the filter drops only
    // syllables and whitespace), so its kind is the text's.
    if (text.kind == PyUnicode_2BYTE_KIND) {
        PyObject* result = PyUnicode_New(static_cast<Py_ssize_t>(filtered.length), 0xFFFF);
        if (result == nullptr)
            return nullptr;
        auto* out = static_cast<char16_t*>(PyUnicode_DATA(result));
        for (const std::u16string_view piece : filtered.pieces) {
            std::memcpy(out, piece.data(), piece.size() * sizeof(char16_t));
            out += piece.size();
        }
        return result;
    }
    const auto length = static_cast<Py_ssize_t>(filtered.units.size());
    PyObject* result = PyUnicode_New(length, 0x10FFFF);
    if (result == nullptr)
        return nullptr;
    auto* out = static_cast<Py_UCS4*>(PyUnicode_DATA(result));
    std::size_t next = 0;
    for (const char16_t unit : filtered.units) {
        if (unit == PLACEHOLDER) {
            if (next == filtered.placeholders.size())
                break;
            *out++ = filtered.placeholders[next++];
        } else {
            *out++ = unit;
        }
    }
    if (next != filtered.placeholders.size() ||
        out != static_cast<Py_UCS4*>(PyUnicode_DATA(result)) + length) {
        Py_DECREF(result);
        PyErr_SetString(PyExc_SystemError,
                        "quintara_text: the filter's output does not keep the text's code points "
                        "above U+FFFF");
        return nullptr;
    }
    return result;
}

} // namespace quintara::python
