// The primitive root from the longest border: a word of length n whose
// longest proper border has length b is a power exactly when n - b divides n.
#include "primitive_root.h"

namespace quintara::hangul {

std::size_t primitive_root_length(std::u16string_view word, std::vector<std::size_t>& scratch)
{
    const std::size_t n = word.size();
    if (n < 2)
        return n;
    if (scratch.size() < n)
        scratch.resize(n);
    std::size_t* border = scratch.data();
    border[0] = 0;
    for (std::size_t i = 1; i < n; ++i) {
        std::size_t b = border[i - 1];
        while (b > 0 && word[i] != word[b])
            b = border[b - 1];
        if (word[i] == word[b])
            ++b;
        border[i] = b;
    }
    const std::size_t period = n - border[n - 1];
    return n % period == 0 ? period : n;
}

} // namespace quintara::hangul
