// Where UTF-8 stops being valid, by the rules of Python's strict "utf-8"
// codec: no overlong forms, no surrogates (U+D800 to U+DFFF), nothing above
// U+10FFFF, no sequence cut short.
#pragma once

#include <cstddef>
#include <string_view>

namespace quintara::python {

struct Utf8Fault {
    // The offset of the first byte of the first invalid sequence, and the
    // length of its invalid part, as Python's codec gives them as the
    // UnicodeDecodeError's start and end - start.
    std::size_t offset;
    std::size_t length;
    const char* reason;
};

// True when `bytes` is valid UTF-8; otherwise false with `fault` set.
bool check_utf8(std::string_view bytes, Utf8Fault& fault);

} // namespace quintara::python
