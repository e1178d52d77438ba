// The failure of a settings or window-position operation.
#pragma once

#include <stdexcept>

namespace quintara {

// Thrown for a file that cannot be read, parsed or written, and for a value of
// the wrong shape. The message names the file or the entry and the cause.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace quintara
