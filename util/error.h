// The program's own error type: its text is shown to the user as it stands.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

namespace hb {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An error that carries no text of its own.
inline constexpr const char* kUnknownErrorText = "An unexpected error stopped this action.";

// What an error that escaped an action says to the user: in words, never a bare
// exception name.
inline std::string errorText(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "Not enough memory to finish this action.";
    return e.what();
}

}  // namespace hb
