#ifndef TESSELLON_PLATFORM_IO_ERROR_H_
#define TESSELLON_PLATFORM_IO_ERROR_H_

#include <stdexcept>
#include <string>

namespace tessellon::platform {

// The one error type for input and output failures. Its message is the text the user sees:
// the window shows it in the default error box, the tools print it and exit with status 1.
class IoError : public std::runtime_error {
 public:
  explicit IoError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_IO_ERROR_H_
