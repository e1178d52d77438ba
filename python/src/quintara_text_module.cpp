// The Python module quintara_text._core: the Hangul repeat filter on Python
// strs, one at a time or in batches on threads. Arguments are checked with
// the GIL held and give Python exceptions naming the argument; the filtering
// itself runs with the GIL released, so that other Python threads go on.
#include "batch_filter.h"
#include "str_storage.h"
#include "utf8_check.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <pybind11/pybind11.h>
#include <quintara/hangul_repeat_filter.h>
#include <string>
#include <thread>
#include <vector>

namespace py = pybind11;

namespace quintara::python {

namespace {

// Below this many code points (bytes, for UTF-8; for a batch, in all) the
// filter is quicker than handing the GIL over and back.
constexpr Py_ssize_t GIL_RELEASE_LENGTH = 2048;
// Upper bound both for the threads argument and for the processor count in usable_processors(), so
// that neither can ask filter_batch() for more.
constexpr int MAX_THREADS = 1024;

std::string type_name(PyObject* object)
{
    return Py_TYPE(object)->tp_name;
}

// `object` as a ready str, or a TypeError naming `what`.
StrView str_argument(const char* function, const std::string& what, PyObject* object)
{
    // A subclass of str passes too; result_str() later turns an unchanged one into a plain str.
    if (!PyUnicode_Check(object))
        throw py::type_error(std::string(function) + "() " + what + " must be str, not " +
                             type_name(object));
#if PY_VERSION_HEX < 0x030C0000
    // Before 3.12 a str made through the legacy API may not be ready yet.
    if (PyUnicode_READY(object) != 0)
        throw py::error_already_set();
#endif
    // The view borrows the object without taking a reference, so the caller has to hold the str
    // for as long as it uses the view.
    return view_of(object);
}

// A whole number from low to high, taken as Python takes an index (int, bool,
// and any type with __index__); a TypeError for anything else, a ValueError
// out of range.
int integer_argument(const char* function, const char* name, const py::handle& object, long low,
                     long high)
{
    const std::string where = std::string(function) + "() argument '" + name + "'";
    // Asked before the conversion so that a float or a str gets a message naming the argument.
    // PyNumber_Index may still fail inside the object's own __index__, and that exception goes to
    // the caller as it is.
    if (!PyIndex_Check(object.ptr()))
        throw py::type_error(where + " must be an int, not " + type_name(object.ptr()));
    const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(object.ptr()));
    if (!index)
        throw py::error_already_set();
    int overflow = 0;
    // An int too large for long long gives -1 with overflow set to 1 or -1 and no Python error. So
    // -1 counts as a failure only when an error is set, and overflow is tested with the range:
    // 2**70 ends in the ValueError below, not in a wrapped value.
    const long long value = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (value == -1 && PyErr_Occurred())
        throw py::error_already_set();
    if (overflow != 0 || value < low || value > high)
        throw py::value_error(where + " must be from " + std::to_string(low) + " to " +
                              std::to_string(high) + ", not " + py::str(index).cast<std::string>());
    // Loses nothing as long as callers pass bounds that fit an int; those here are 1 to INT_MAX
    // and 1 to MAX_THREADS.
    return static_cast<int>(value);
}

int min_repeats_argument(const char* function, const py::handle& object)
{
    return integer_argument(function, "min_repeats", object, 1, INT_MAX);
}

// The processors this process may run on: its CPU mask where the system has
// one, else every processor.
int usable_processors()
{
    // Calls into Python, so the GIL must be held, and a failing call throws.
    const py::module_ os = py::module_::import("os");
    long count = 0;
    if (py::hasattr(os, "process_cpu_count")) {
        const py::object n = os.attr("process_cpu_count")();
        count = n.is_none() ? 0 : n.cast<long>();
    } else if (py::hasattr(os, "sched_getaffinity")) {
        count = static_cast<long>(py::len(os.attr("sched_getaffinity")(0)));
    } else {
        const py::object n = os.attr("cpu_count")();
        count = n.is_none() ? 0 : n.cast<long>();
    }
    // An unknown count (None, taken as 0) becomes 1, and 5000 processors become 1024, so the
    // result is a valid thread count in every case.
    return static_cast<int>(std::clamp<long>(count, 1, MAX_THREADS));
}

py::object collapse_repeats(const py::object& text, const py::object& min_repeats)
{
    const char* const function = "collapse_repeats";
    const StrView view = str_argument(function, "argument 'text'", text.ptr());
    const int repeats = min_repeats_argument(function, min_repeats);
    // Declared outside the branch because it has to outlive the GIL release: filter_str() fills it
    // without the GIL, then result_str() reads it with the GIL. For 2-byte strs its pieces point
    // into the storage of `text`, which the argument keeps alive until the return.
    FilteredStr filtered;
    if (view.length >= GIL_RELEASE_LENGTH) {
        // The destructor takes the GIL back at the end of the block, also when filter_str() throws
        // std::bad_alloc, so the exception is translated with the GIL held.
        const py::gil_scoped_release unlocked;
        filtered = filter_str(view, repeats);
    } else {
        filtered = filter_str(view, repeats);
    }
    PyObject* result = result_str(view, std::move(filtered));
    if (result == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::object>(result);
}

// A bytes-like object's buffer, released when it goes.
class HeldBuffer {
public:
    HeldBuffer(const char* function, PyObject* object)
    {
        // The error PyObject_GetBuffer sets is cleared so that the TypeError naming the argument
        // takes its place. When the constructor throws, the destructor does not run, so a buffer
        // that was not obtained is not released.
        if (PyUnicode_Check(object) || PyObject_GetBuffer(object, &view_, PyBUF_SIMPLE) != 0) {
            PyErr_Clear();
            throw py::type_error(std::string(function) +
                                 "() argument 'data' must be a bytes-like object, not " +
                                 type_name(object));
        }
    }
    // A copy would release the same buffer a second time.
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;
    ~HeldBuffer() { PyBuffer_Release(&view_); }

    // Valid only while this object lives; the pieces the filter cuts from it are bound by the same
    // limit.
    std::string_view bytes() const
    {
        return {static_cast<const char*>(view_.buf), static_cast<std::size_t>(view_.len)};
    }

private:
    Py_buffer view_{};
};

py::object collapse_repeats_utf8(const py::object& data, const py::object& min_repeats)
{
    const char* const function = "collapse_repeats_utf8";
    // Declared before the pieces and outside the GIL release, so it outlives the views into it and
    // is released with the GIL held.
    const HeldBuffer buffer(function, data.ptr());
    const int repeats = min_repeats_argument(function, min_repeats);
    const std::string_view bytes = buffer.bytes();
    Utf8Fault fault{};
    bool valid = false;
    std::vector<std::string_view> pieces;
    // Touches no Python object, so it can run with or without the GIL. Invalid input leaves
    // `pieces` empty and `fault` filled for the error below.
    const auto filter = [&] {
        valid = check_utf8(bytes, fault);
        if (valid)
            collapse_korean_repeats_utf8(bytes, repeats, pieces);
    };
    // The length counts bytes here: at 3 bytes a Hangul syllable, 683 syllables (2049 bytes) are
    // enough to release the GIL.
    if (bytes.size() >= static_cast<std::size_t>(GIL_RELEASE_LENGTH)) {
        // The buffer cannot be resized or freed while it is held.
        const py::gil_scoped_release unlocked;
        filter();
    } else {
        filter();
    }
    if (!valid) {
        // The exception's range is start = offset, end = offset + length, so a 2-byte fault at
        // offset 10 is reported as 10 to 12.
        PyObject* error = PyUnicodeDecodeError_Create(
            "utf-8", bytes.data(), static_cast<Py_ssize_t>(bytes.size()),
            static_cast<Py_ssize_t>(fault.offset),
            static_cast<Py_ssize_t>(fault.offset + fault.length), fault.reason);
        // If the exception object could not be made, the error that stopped it is already set and
        // is thrown instead. PyErr_SetObject takes its own reference, hence the Py_DECREF.
        if (error != nullptr) {
            PyErr_SetObject(PyExc_UnicodeDecodeError, error);
            Py_DECREF(error);
        }
        throw py::error_already_set();
    }
    // The filter only drops text, so one piece as long as the input is the input itself. Returning
    // it is right for an exact bytes object, which is immutable; a bytearray, memoryview or bytes
    // subclass gets a new bytes object even when nothing changed.
    const bool unchanged = pieces.size() == 1 && pieces[0].size() == bytes.size();
    if (unchanged && PyBytes_CheckExact(data.ptr()))
        return data;
    // Summed first so that the result is allocated once at its exact size. "네 네 네, 정말정말" is 25
    // bytes and its result "네, 정말" 11.
    std::size_t size = 0;
    for (const std::string_view piece : pieces)
        size += piece.size();
    PyObject* result = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
    if (result == nullptr)
        throw py::error_already_set();
    char* out = PyBytes_AS_STRING(result);
    for (const std::string_view piece : pieces) {
        std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
    }
    return py::reinterpret_steal<py::object>(result);
}

py::list collapse_repeats_many(const py::object& texts, const py::object& min_repeats,
                               const py::object& threads)
{
    const char* const function = "collapse_repeats_many";
    // A str is itself an iterable of strs and would be filtered character by character without an
    // error, so it is refused before iteration.
    if (PyUnicode_Check(texts.ptr()) || PyBytes_Check(texts.ptr()))
        throw py::type_error(std::string(function) +
                             "() argument 'texts' must be an iterable of str, not a single " +
                             type_name(texts.ptr()) + " (collapse_repeats takes one text)");
    // Both numbers are checked before the iterator is touched, so a bad one does not use up a
    // generator.
    const int repeats = min_repeats_argument(function, min_repeats);
    // 0 stands for "not given"; it cannot clash with an argument, whose range starts at 1.
    int thread_count =
        threads.is_none() ? 0 : integer_argument(function, "threads", threads, 1, MAX_THREADS);

    const py::object iterator = py::reinterpret_steal<py::object>(PyObject_GetIter(texts.ptr()));
    if (!iterator) {
        // Only a TypeError is reworded; another exception raised by the object's __iter__ reaches
        // the caller unchanged.
        if (PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            throw py::type_error(std::string(function) +
                                 "() argument 'texts' must be an iterable of str, not " +
                                 type_name(texts.ptr()));
        }
        throw py::error_already_set();
    }
    // The strs are held here, so that a list changed by another thread while
    // the GIL is released cannot free them.
    std::vector<py::object> held;
    // views[i] describes the str in held[i]. It points at the str and not into `held`, so growth
    // of that vector does not disturb it.
    std::vector<StrView> views;
    Py_ssize_t total = 0;
    // PyIter_Next returns null both at the end and on an error; the PyErr_Occurred() after the
    // loop tells them apart.
    while (PyObject* item = PyIter_Next(iterator.ptr())) {
        // Ownership is taken before the type check, so an item that is refused is still released.
        // The index in the message is the number of views so far: a bad third item is texts[2].
        held.push_back(py::reinterpret_steal<py::object>(item));
        views.push_back(
            str_argument(function, "texts[" + std::to_string(views.size()) + "]", item));
        total += views.back().length;
    }
    if (PyErr_Occurred())
        throw py::error_already_set();
    if (thread_count == 0)
        thread_count = usable_processors();

    std::vector<FilteredStr> filtered;
    // The sum decides, not the single text: 200 lines of 20 code points make 4000 and go to the
    // threads. Below the limit the calling thread does it all, whatever `threads` says.
    // filter_batch() joins its threads before it returns or throws, so none still reads the views
    // once the GIL is back.
    if (total >= GIL_RELEASE_LENGTH) {
        const py::gil_scoped_release unlocked;
        filtered = filter_batch(views, repeats, thread_count);
    } else {
        filtered = filter_batch(views, repeats, 1);
    }
    // The new list's slots start out null, so PyList_SET_ITEM, which takes over the reference and
    // releases no old item, fits here. If a result fails midway, the list goes with the items set
    // so far.
    py::list results(views.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
        PyObject* result = result_str(views[i], std::move(filtered[i]));
        if (result == nullptr)
            throw py::error_already_set();
        PyList_SET_ITEM(results.ptr(), static_cast<Py_ssize_t>(i), result);
    }
    return results;
}

} // namespace

} // namespace quintara::python

PYBIND11_MODULE(_core, m)
{
    namespace qp = quintara::python;
    // The options hold while this object lives, so it comes before the definitions and stays to
    // the end of the module's setup. The docstrings carry their own signature lines.
    py::options options;
    options.disable_function_signatures();

    m.doc() = "The Hangul repeat filter on Python strs (the compiled part of quintara_text).";
    // The functions take plain objects, so pybind11 converts nothing and the checks above decide
    // which exception a wrong argument gives.
    m.def("collapse_repeats", &qp::collapse_repeats, py::arg("text"), py::arg("min_repeats") = 2,
          R"(collapse_repeats(text: str, min_repeats: int = 2) -> str

Collapse Hangul words repeated several times in a row into one occurrence.

Two passes: first, min_repeats + 1 or more occurrences of a word of one or
more Hangul syllables (U+AC00 to U+D7AF), back to back or separated by
whitespace, become one; then, on that result, two or more back-to-back
occurrences of a word of two or more syllables become one. At each position
the longest word that reaches the count wins. Everything else, lone
surrogates included, is passed through unchanged; a text that nothing
matches is returned as it is.

    >>> collapse_repeats("안녕 안녕 안녕 하세요. 정말정말 좋아요")
    '안녕 하세요. 정말 좋아요'

min_repeats is an int from 1 to 2147483647. Raises TypeError for a text that
is not a str or a min_repeats that is not an int, ValueError for a
min_repeats out of range. The GIL is released while a long text is filtered.)");
    m.def(
        "collapse_repeats_utf8", &qp::collapse_repeats_utf8, py::arg("data"),
        py::arg("min_repeats") = 2,
        R"(collapse_repeats_utf8(data: bytes | bytearray | memoryview, min_repeats: int = 2) -> bytes

collapse_repeats on UTF-8, without decoding it to a str: the UTF-8 of the
filtered text, the same as collapse_repeats(data.decode()).encode().

    >>> collapse_repeats_utf8("네 네 네, 정말정말".encode()).decode()
    '네, 정말'

For files: data is checked as bytes.decode("utf-8") checks it, and invalid
UTF-8 raises the UnicodeDecodeError that decode raises, whose start is the
byte offset of the first invalid sequence. A bytes object that nothing
matches is returned as it is. Raises TypeError for data that is not
bytes-like (a str included) and for a min_repeats that is not an int,
ValueError for one out of range. The GIL is released while it checks and
filters.)");
    m.def(
        "collapse_repeats_many", &qp::collapse_repeats_many, py::arg("texts"),
        py::arg("min_repeats") = 2, py::arg("threads") = py::none(),
        R"(collapse_repeats_many(texts: Iterable[str], min_repeats: int = 2, threads: int | None = None) -> list[str]

collapse_repeats on every str of texts, in order, as a list.

The texts are filtered on threads, with the GIL released: threads=None uses
as many as the processors this process may run on (its CPU mask, where the
system has one), 1 only the calling thread; at most 1024.

    >>> collapse_repeats_many(["네 네 네", "정말정말 좋아"], threads=1)
    ['네', '정말 좋아']

Raises TypeError naming the index of an item that is not a str (and for a
single str or bytes passed as texts), TypeError or ValueError for a
min_repeats or threads that is not an int or is out of range.)");
}
