#ifndef TESSELLON_CLI_EXIT_STATUS_H_
#define TESSELLON_CLI_EXIT_STATUS_H_

namespace tessellon::cli {

// The exit statuses both tools use.
inline constexpr int kExitOk = 0;
inline constexpr int kExitIoError = 1;  // an input/output error (or nothing written)
inline constexpr int kExitUsage = 2;    // bad usage, or a file that does not exist

}  // namespace tessellon::cli

#endif  // TESSELLON_CLI_EXIT_STATUS_H_
