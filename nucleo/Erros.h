#pragma once
// The core's own guards raise this general error with a message for the user.

#include <stdexcept>

namespace Balanca {

class EFilerError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

} // namespace Balanca
