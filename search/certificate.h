#ifndef TESSELLON_SEARCH_CERTIFICATE_H_
#define TESSELLON_SEARCH_CERTIFICATE_H_

// Certificates of hunts over many first words (--all), so that shards that other machines
// ran can be trusted and put together.
//
// A certificate says what was searched (the tool's version, the dictionary by the SHA-256 of
// its words, the shape and the options that change the result), which first words the run
// covered, whether it ended, and what it found: the squares, the SHA-256 of its output lines
// and the profile's totals (search_stats.h). Nothing in it depends on the machine, the thread
// count or the time, so the same work gives the same certificate byte for byte.
//
// The first words are the positions 0 .. order - 1 of the run's order (first_words.h). A run
// covers the positions p with range_begin <= p < range_end (the positions from --from to
// --to) and p = shard_index modulo shard_count; a stopped run only those before
// resume_position (its output before that position is final, the lines of that position are
// to be dropped, and a run with --from resume_word goes on).
//
// The output's digest is over the run's lines in order, each with its line feed, without the
// position column of --positions: the bytes the run writes without --positions, but that a
// stopped run's lines of its resume position are left out.
//
// The file: a JSON object, one "key": value a line in the order of CertificateText, its last
// key "checksum", the SHA-256 of every byte of the file before that line. Strings are ASCII:
// a byte that is a control character, '"', '\', or 128 and above (the words are Latin-1) is
// written \u00XX (or \" and \\).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sha256.h"
#include "search/bulk_search.h"
#include "search/report.h"

namespace tessellon::search {

struct Certificate {
  std::string version;  // "tessellon-search VERSION"
  std::string dictionary_sha256;
  std::uint64_t dictionary_words = 0;
  std::string search;  // the shape and the options that change the result, as options
  int levels = 0;      // the profile's levels
  std::uint64_t order = 0;
  std::string from;  // the range as given (capitals), empty: no bound
  std::string to;
  std::uint64_t range_begin = 0;
  std::uint64_t range_end = 0;
  std::uint64_t shard_index = 0;
  std::uint64_t shard_count = 1;
  bool ended = true;
  std::string resume_word;  // when stopped
  std::uint64_t resume_position = 0;
  std::uint64_t first_words = 0;  // the first words searched to their end
  std::uint64_t squares = 0;
  std::uint64_t output_lines = 0;
  std::string output_sha256;
  std::uint64_t nodes = 0;
  std::uint64_t tried = 0;
  std::uint64_t cut = 0;

  // The end of the positions covered.
  std::uint64_t CoveredEnd() const { return ended ? range_end : resume_position; }
  bool Covers(std::uint64_t position) const {
    return position >= range_begin && position < CoveredEnd() &&
           position % shard_count == shard_index;
  }
};

// The file's text, its checksum last.
std::string CertificateText(const Certificate& certificate);

// A certificate read back: empty `problem` when it is one and its checksum holds.
struct ReadResult {
  Certificate certificate;
  std::string problem;
};
ReadResult ReadCertificate(std::string_view text);

// The digest of output lines as a certificate has it, and the squares in them: a line of the
// squares form is a square; a line of the count form (WORD<TAB>N) holds N.
class OutputDigest {
 public:
  explicit OutputDigest(OutputFormat format) : format_(format) {}
  // One line with its line feed, the position column dropped.
  void Line(std::string_view line);
  // Whole lines at once: `count` of them, holding `squares`.
  void Lines(std::string_view lines, std::uint64_t count, std::uint64_t squares);
  // The squares that one line holds.
  std::uint64_t SquaresOf(std::string_view line) const;
  std::string Hex() const { return sha_.HexDigest(); }
  std::uint64_t lines() const { return lines_; }
  std::uint64_t squares() const { return squares_; }

 private:
  OutputFormat format_;
  platform::Sha256 sha_;
  std::uint64_t lines_ = 0;
  std::uint64_t squares_ = 0;
};

// The position at the start of a line of --positions and the rest of the line, or nothing
// when the line has no position column.
std::optional<std::uint64_t> SplitPosition(std::string_view line, std::string_view& rest);

// A sink between a run with --positions and the real output: it digests every line, keeps a
// copy of the digest at the start of each first word's lines (so that a stopped run's digest
// can leave out its resume position's), and passes the lines on with or without their
// position column.
class CertifyingSink final : public BulkSink {
 public:
  CertifyingSink(BulkSink& out, OutputFormat format, bool keep_positions)
      : out_(out), digest_(format), before_word_(format), keep_positions_(keep_positions) {}

  void SetPlain(bool plain) override { out_.SetPlain(plain); }
  void Write(std::string_view text) override;
  void Progress(std::uint64_t done, std::uint64_t total, std::uint64_t squares) override {
    out_.Progress(done, total, squares);
  }
  // The digest of the lines of the positions before `end` (REQUIRES: no line of a later
  // position was written; nothing for no bound).
  const OutputDigest& DigestBefore(std::optional<std::uint64_t> end) const;

 private:
  // Digests the lines of plain_ from `from` on.
  void Digest(std::size_t from, std::uint64_t lines, std::uint64_t squares);

  BulkSink& out_;
  OutputDigest digest_;
  OutputDigest before_word_;  // the digest before the lines of `position_`
  std::optional<std::uint64_t> position_;
  std::string tag_;  // the position column of position_'s lines
  bool keep_positions_;
  std::string pending_;  // a line not yet whole
  std::string plain_;    // the lines of a write without their position column
};

// The check of a set of certificates and, optionally, of the merged output of their runs:
// the lines of every run with their position column, in order of position (the merge of
// docs/hunting.md before its `cut`, or one process's --positions output).
class CertificateCheck {
 public:
  // Each file by its name and text, in the order given.
  void Add(std::string name, std::string_view text);
  // Finds the errors of the set; call once, after the last Add.
  void Check();
  // Then the merged output, line by line (with its line feed), and at its end FinishOutput.
  void OutputLine(std::string_view line);
  void FinishOutput();

  // One line each, naming the file where one is at fault.
  const std::vector<std::string>& errors() const { return errors_; }
  // KEY<TAB>VALUE lines: the shards (certificates), first words, squares, output lines,
  // nodes, tried, cut.
  std::string Totals() const;

 private:
  struct Entry {
    std::string name;
    Certificate certificate;
    bool usable = false;
  };
  std::vector<Entry> entries_;
  std::vector<std::string> errors_;
  std::vector<std::uint32_t> owner_;  // by position: the entry that covers it, + 1
  std::vector<OutputDigest> digests_;
  std::uint64_t output_line_ = 0;
  std::uint64_t last_position_ = 0;
  bool output_failed_ = false;
  OutputFormat format_ = OutputFormat::kSquares;
};

// The output form that a certificate's search names ("--format count" or squares).
OutputFormat CertifiedFormat(std::string_view search);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_CERTIFICATE_H_
