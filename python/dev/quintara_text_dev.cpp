// quintara_text_dev, a module for the Python module's tests and benchmarks,
// built beside it and never installed: the reference scan of the filter and
// the randomized table it is checked on (both shared with the C++ tests),
// and the engine timed alone on lines, without any Python object work.
#include "randomized_table.h"
#include "reference_scan.h"

#include <chrono>
#include <limits>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <quintara/hangul_repeat_filter.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace py = pybind11;

namespace {

// UTF-16 code units of a str, a surrogate code point as one unit.
std::u16string units_of(const py::str& text)
{
    const py::bytes bytes = py::reinterpret_steal<py::bytes>(
        PyUnicode_AsEncodedString(text.ptr(), "utf-16-le", "surrogatepass"));
    if (!bytes)
        throw py::error_already_set();
    const std::string raw = bytes;
    std::u16string units(raw.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                         static_cast<unsigned char>(raw[2 * i + 1]) << 8);
    return units;
}

py::str str_of(const std::u16string& units)
{
    int byte_order = -1;
    PyObject* text = PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(units.data()),
                                           static_cast<Py_ssize_t>(units.size() * 2),
                                           "surrogatepass", &byte_order);
    if (text == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

// The reference scan's result, on a text of code points U+0000 to U+FFFF
// outside the surrogates (one code unit each).
py::str reference_filter(const py::str& text, int min_repeats)
{
    const std::u16string units = units_of(text);
    if (static_cast<Py_ssize_t>(units.size()) != PyUnicode_GET_LENGTH(text.ptr()))
        throw std::invalid_argument("reference_filter takes code points up to U+FFFF only");
    for (const char16_t c : units)
        if (c >= 0xD800 && c <= 0xDFFF)
            throw std::invalid_argument("reference_filter takes no surrogate code points");
    return str_of(reference::filter(units, min_repeats));
}

// Every row of the randomized table as (row name, [(text, min_repeats)]).
py::list table()
{
    py::list rows;
    for (const randomized_table::Row& row : randomized_table::ROWS) {
        randomized_table::CaseMaker make(row.seed);
        py::list cases;
        for (int i = 0; i < row.cases; ++i) {
            const randomized_table::Case c = randomized_table::next_case(row, make);
            cases.append(py::make_tuple(str_of(c.text), c.min_repeats));
        }
        rows.append(py::make_tuple(row.name, cases));
    }
    return rows;
}

// The fastest of `rounds` runs of the engine alone over every line (in
// UTF-16, made beforehand), in seconds, and the number of lines it changed.
std::tuple<double, std::size_t> engine_seconds(const py::list& lines, int min_repeats, int rounds)
{
    std::vector<std::u16string> texts;
    texts.reserve(lines.size());
    for (const py::handle line : lines)
        texts.push_back(units_of(py::reinterpret_borrow<py::str>(line)));
    const py::gil_scoped_release unlocked;
    double best = std::numeric_limits<double>::infinity();
    std::size_t changed = 0;
    // The form the module calls on a 2-byte str: the result as views of the
    // text, which the module then copies into the new str.
    std::vector<std::u16string_view> pieces;
    for (int r = 0; r < rounds; ++r) {
        changed = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const std::u16string& text : texts) {
            pieces.clear();
            quintara::collapse_korean_repeats(text, min_repeats, pieces);
            std::size_t length = 0;
            for (const std::u16string_view piece : pieces)
                length += piece.size();
            changed += length < text.size() ? 1 : 0;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return {best, changed};
}

} // namespace

PYBIND11_MODULE(quintara_text_dev, m)
{
    m.doc() = "Test and benchmark helpers of quintara_text: the reference scan, the randomized "
              "table, the engine timed alone.";
    m.def("reference_filter", &reference_filter, py::arg("text"), py::arg("min_repeats"));
    m.def("randomized_table", &table);
    m.def("engine_seconds", &engine_seconds, py::arg("lines"), py::arg("min_repeats"),
          py::arg("rounds"));
}
