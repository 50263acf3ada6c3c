// The program's own error type: its text is shown to the user as it stands.
#pragma once

#include <stdexcept>

namespace hb {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace hb
