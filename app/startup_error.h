// The failure that ends start-up with a message naming what failed and why.
#pragma once

#include <stdexcept>

namespace quintara {

class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace quintara
