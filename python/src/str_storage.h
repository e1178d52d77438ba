// A Python str read as the filter's UTF-16 input, and the filtered str built
// back from the filter's output. A str is stored in one of three kinds:
//   1 byte per code point (U+0000 to U+00FF): no Hangul syllable, so the
//     filter can change nothing and the str is its own result;
//   2 bytes (up to U+FFFF): read in place as UTF-16, the result taken as
//     views of it and copied once into the new str; code points D800..DFFF
//     stand for themselves, and since no surrogate belongs to either of the
//     filter's classes and the filter only drops syllables and whitespace, a
//     high and a low one side by side come back as the same two code points;
//   4 bytes (some code point above U+FFFF): converted to one UTF-16 unit per
//     code point, each code point outside the BMP (and every surrogate and
//     U+FFFF) standing as the placeholder U+FFFF, which belongs to neither
//     class; the filter keeps every such code point, in order, so the
//     placeholders of its output are put back from that order.
// Reading and filtering need no GIL; building the result does.
#pragma once

#include <Python.h>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quintara::python {

// A str's storage; the str must be kept alive (and so unchanged) while the
// view is used.
struct StrView {
    PyObject* object;
    int kind;
    const void* data;
    Py_ssize_t length;
};

// The filter's result for one str: `changed` false when the str is its own
// result; otherwise the result as views of the str's own storage (kind 2),
// or as one unit per code point with `placeholders` holding the code points
// of its U+FFFF units (kind 4).
struct FilteredStr {
    bool changed = false;
    std::vector<std::u16string_view> pieces;
    std::size_t length = 0; // of the result, in code points
    std::u16string units;
    std::u32string placeholders;
};

// The view of `object`, which must be a ready str (PyUnicode_READY).
StrView view_of(PyObject* object);

// The filter's two passes on the str. Needs no GIL; throws std::bad_alloc.
FilteredStr filter_str(const StrView& text, int min_repeats);

// The result as a new reference: the str itself (an exact str) or a new str;
// nullptr with a Python error set on failure. Needs the GIL.
PyObject* result_str(const StrView& text, FilteredStr&& filtered);

} // namespace quintara::python
