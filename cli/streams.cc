/*
 * Lets the tools take standard input, a pipe or a socket in place of a file, and tells when an
 * output name leads to standard output. LoadInput asks IsStreamInput which way to go: a file is
 * loaded by name, while a stream is drained by ReadStream and the dictionary filled from those
 * bytes. A pipe can be read only once, so the caller's copy of the bytes comes from that same
 * read; for a file it comes from a second read.
 */
#include "cli/streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "dictionary/compressed_reader.h"
#include "dictionary/dic.h"
#include "dictionary/dic_edit.h"
#include "dictionary/dic_file.h"
#include "dictionary/dic_load.h"
#include "platform/file_read.h"
#include "platform/io_error.h"
#include "platform/toolkit.h"

namespace tessellon::cli {
namespace {

// The descriptor that `name` names as an open one of this process, if it does.
std::optional<int> NamedDescriptor(std::string_view name) {
  if (name == "-" || name == "/dev/stdin") return STDIN_FILENO;
  for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!name.starts_with(folder)) continue;
    // The upper limit keeps the number within an int for the cast below. Whether the descriptor is
    // open is not tested here; IsStreamInput learns that from fstat.
    const std::optional<long long> fd = ParseNumber(name.substr(folder.size()), 0, 1 << 30);
    if (fd) return static_cast<int>(*fd);
  }
  return std::nullopt;
}

}  // namespace

std::string ReadStream(int fd, const std::string& shown) {
  std::string data;
  char chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw platform::IoError("Cannot read " + shown + ": " + std::strerror(errno));
    }
    data.append(chunk, static_cast<std::size_t>(got));
  }
  return data;
}

bool IsStreamInput(const std::string& name) {
  if (name == "-") return true;
  const std::optional<int> fd = NamedDescriptor(name);
  struct stat info;
  // "-" is a stream whatever stands behind it, but /dev/stdin redirected from a regular file fails
  // this test and is loaded by its name.
  return fd && ::fstat(*fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

bool IsStandardOutput(const std::string& name) {
  if (name == "-") return true;
  struct stat out;
  struct stat named;
  // The same device and inode mean the same file, whatever the name. A name that does not exist
  // yet fails stat and so counts as an ordinary output file.
  return ::fstat(STDOUT_FILENO, &out) == 0 && ::stat(name.c_str(), &named) == 0 &&
         out.st_dev == named.st_dev && out.st_ino == named.st_ino;
}

std::string ShownInputName(const std::string& name) {
  return name == "-" ? "standard input" : name;
}

std::string ShownOutputName(const std::string& name) {
  return name == "-" ? "standard output" : name;
}

bool LoadInput(dictionary::TDic& dic, const std::string& name, std::string* bytes) {
  if (!IsStreamInput(name)) {
    dic.LoadDicFile(name);
    if (dic.Loaded && bytes != nullptr) *bytes = platform::ReadWholeFile(name);
    return dic.Loaded;
  }
  const std::string shown = ShownInputName(name);
  std::string data = ReadStream(*NamedDescriptor(name), shown);
  if (bytes != nullptr) *bytes = data;
  // This and the size are taken now because the bytes are moved away in the next call.
  const bool zero_bytes = dictionary::IsAllZeroBytes(data);
  const std::size_t size = data.size();
  const dictionary::CompressedReadReport report =
      dictionary::FillFromFileBytes(dic, std::move(data), shown);
  dic.Loaded = true;
  dic.Modified = false;
  dic.DicFileName = name;
  // The messages a file's load gives.
  if (report.Damaged()) {
    // At most one message is shown, damage before zero bytes, and neither makes the load return
    // false.
    platform::CurrentToolkit().ShowMessage(dictionary::DamageMessage(shown, report));
  } else if (zero_bytes) {
    platform::CurrentToolkit().ShowMessage(dictionary::ZeroBytesMessage(shown, size));
  }
  return true;
}

}  // namespace tessellon::cli
