// The failure of a platform operation: a directory that cannot be made, a
// path that cannot be worked out. The message names the path and the cause.
#pragma once

#include <stdexcept>

namespace quintara {

class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace quintara
