/*
 * Reports a failed check and aborts, renders bytes printable, and keeps one scratch folder per
 * process. The folder's path sits in one function-local string, filled by the first request and
 * read again by the exit handler. File and folder errors end in the same abort, so callers have no
 * error to handle.
 */
#include "fuzz/fuzz_check.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace tessellon::fuzz {

void Fail(const char* file, int line, const char* what, const std::string& detail) {
  std::fprintf(stderr, "FUZZ CHECK FAILED at %s:%d: %s\n", file, line, what);
  if (!detail.empty()) {
    std::fprintf(stderr, "  %s\n", detail.c_str());
  }
  std::fflush(stderr);
  // abort skips atexit handlers, so a scratch folder already made stays on disk.
  std::abort();
}

std::string Quoted(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    // Where char is signed, 0x80 would otherwise widen to a negative int and print more than two
    // hex digits.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= ' ' && byte <= '~') {
      out += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    }
  }
  return out + "\"";
}

void WriteFile(const std::string& name, std::string_view data) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  // Closing flushes the buffer, so a late write error still shows in good().
  out.close();
  if (!out.good()) {
    Fail(__FILE__, __LINE__, "WriteFile", name);
  }
}

namespace {

std::string& Folder() {
  static std::string folder;
  return folder;
}

void RemoveScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(Folder(), ignored);
}

}  // namespace

const std::string& ScratchFolder() {
  std::string& folder = Folder();
  if (folder.empty()) {
    // TMPDIR when set; else memory-backed when possible (saving flushes every file it
    // writes), else /tmp.
    const char* tmp = std::getenv("TMPDIR");
    std::vector<std::string> bases;
    if (tmp != nullptr && *tmp != '\0') {
      bases.push_back(tmp);
    } else {
      bases = {"/dev/shm", "/tmp"};
    }
    for (const std::string& base : bases) {
      std::string pattern = base + "/tessellon-fuzz-XXXXXX";
      // mkdtemp replaces the X's in place, leaving the real name in pattern.
      if (::mkdtemp(pattern.data()) != nullptr) {
        folder = pattern + "/";
        break;
      }
    }
    if (folder.empty()) {
      Fail(__FILE__, __LINE__, "mkdtemp", "no scratch folder in " + bases.front());
    }
    // Registered after Folder() built its static string, so the handler runs before that string is
    // destroyed.
    std::atexit(RemoveScratchFolder);
  }
  return folder;
}

}  // namespace tessellon::fuzz
