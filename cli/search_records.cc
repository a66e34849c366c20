/*
 * Turns a run's options and result into a certificate, writes out profile text, and checks
 * certificates given as files. MakeCertificate is for a run that has ended: it joins the text of
 * CertifiedSearch, the run's place in the order of first words and the digest from the sink that
 * its output went through. CheckCertificates gathers the files in one CertificateCheck, checks
 * them together, then passes a merged output through the same object line by line. Trouble opening
 * or reading that output throws IoError, while faults the check collects are printed and set the
 * exit status.
 */
#include "cli/search_records.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "cli/exit_status.h"
#include "cli/tool_main.h"
#include "dictionary/dic.h"
#include "dictionary/dic_digest.h"
#include "platform/fd_closer.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "platform/io_error.h"
#include "platform/shown_text.h"
#include "platform/version.h"

namespace tessellon::cli {

namespace {

constexpr char kProgram[] = "tessellon-search";

}  // namespace

// The text describes the search and need not be a command line that the tool takes. A grid is
// described from its request, where PlanShapes sets distinct on a rectangle unless --repeats is
// given: --all 6 --rows 4 --include cat, writing squares, becomes "--all 6 --rows 4 --distinct
// --include CAT --format squares", although --distinct with --rows is refused as input.
std::string CertifiedSearch(const SearchOptions& options, const ShapePlan& plan) {
  std::string search = "--all " + std::to_string(options.all_size);
  if (plan.grid) {
    const search::ShapeRequest& request = plan.request;
    if (request.kind == search::ShapeRequest::Kind::kCube) search += " --cube";
    if (request.kind == search::ShapeRequest::Kind::kRectangle) {
      search += " --rows " + std::to_string(request.rows);
    }
    if (request.distinct) search += " --distinct";
    if (!request.include.empty()) search += " --include " + request.include;
    if (options.bulk.repeats) search += " --repeats";
  } else if (options.bulk.double_squares) {
    search += options.bulk.repeats ? " --double --repeats" : " --double";
  }
  if (options.max_level >= 0) search += " --max-level " + std::to_string(options.max_level);
  search +=
      options.bulk.format == search::OutputFormat::kCount ? " --format count" : " --format squares";
  return search;
}

std::string LevelsText(const SearchOptions& options, const ShapePlan& plan, int n) {
  if (plan.grid) {
    // Several first words: the first one's length.
    search::ShapeRequest request = plan.request;
    // A pattern, a first word or --all already gives the request its length; n fills in only when
    // all three are missing. The change is made to a copy, so the plan keeps its own request.
    if (request.pattern.empty() && request.first_word.empty() && request.all_size == 0) {
      request.all_size = n;
    }
    return search::ShapeLevelsText(request);
  }
  return search::SquareLevelsText(options.bulk.double_squares, n);
}

search::Certificate MakeCertificate(const SearchOptions& options, const ShapePlan& plan,
                                    const dictionary::TDic& dic, const search::BulkResult& result,
                                    const search::CertifyingSink& certifying) {
  search::Certificate certificate;
  certificate.version = std::string(kProgram) + " " + platform::kVersion;
  // The words the search takes name the dictionary.
  dictionary::WordsDigest words = DigestOfWords(dic, dictionary::DigestedWords::kSearched);
  certificate.dictionary_sha256 = std::move(words.sha256);
  certificate.dictionary_words = words.words;
  certificate.search = CertifiedSearch(options, plan);
  certificate.levels = result.profile.levels;
  certificate.order = result.order.size;
  certificate.from = options.bulk.from;
  certificate.to = options.bulk.to;
  certificate.range_begin = result.order.begin;
  certificate.range_end = result.order.end;
  certificate.shard_index = options.bulk.shard_index;
  certificate.shard_count = options.bulk.shard_count;
  certificate.ended = result.complete;
  if (!result.complete) {
    certificate.resume_word = result.resume_word;
    // With no word to resume at, the resume position is the start of the range. It has to be set
    // before the digest is asked for below, which is cut at this position.
    certificate.resume_position =
        result.resume_word.empty() ? result.order.begin : result.resume_position;
  }
  certificate.first_words = result.profile.first_words;
  // A complete run sets no limit on the digest; a stopped one asks for the output before its
  // resume position, so that the certificate's counts and hash end where a later run takes over.
  const search::OutputDigest& digest = certifying.DigestBefore(
      result.complete ? std::nullopt : std::optional<std::uint64_t>(certificate.resume_position));
  certificate.squares = digest.squares();
  certificate.output_lines = digest.lines();
  certificate.output_sha256 = digest.Hex();
  const search::LevelCounts totals = result.profile.all.Totals();
  certificate.nodes = totals.nodes;
  certificate.tried = totals.tried;
  certificate.cut = totals.cut;
  return certificate;
}

void WriteStats(const std::string& file, const std::string& text) {
  if (file.empty()) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    return;
  }
  platform::WriteFileReplacing(file, text);
}

int CheckCertificates(const SearchOptions& options) {
  search::CertificateCheck check;
  for (const std::string& name : options.words) {
    check.Add(platform::ShownText(name), platform::ReadWholeFile(name));  // names shown escaped
  }
  check.Check();
  if (!options.merged_output.empty()) {
    const std::string& name = options.merged_output;
    const int fd = name == "-" ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      throw platform::IoError("Cannot open file " + platform::ShownText(name) + ": " +
                              std::strerror(errno));
    }
    platform::FdCloser closer(fd == STDIN_FILENO ? -1 : fd);
    // Carries an unfinished line from one read to the next: the chunks "AB\nCD" and "E\n" give the
    // lines "AB" and "CDE", each passed on with its newline.
    std::string line;
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        throw platform::IoError("Cannot read file " + platform::ShownText(name) + ": " +
                                std::strerror(errno));
      }
      if (got == 0) break;
      std::string_view piece(buffer, static_cast<std::size_t>(got));
      while (!piece.empty()) {
        const std::size_t end = piece.find('\n');
        if (end == std::string_view::npos) {
          line.append(piece);
          break;
        }
        line.append(piece.substr(0, end + 1));
        check.OutputLine(line);
        line.clear();
        piece.remove_prefix(end + 1);
      }
    }
    // A last line without a newline is still part of the output, and is passed on without one.
    if (!line.empty()) check.OutputLine(line);
    check.FinishOutput();
  }
  // The totals are written even when there are faults, and flushed so that they come out before
  // the messages.
  std::fputs(check.Totals().c_str(), stdout);
  std::fflush(stdout);
  for (const std::string& error : check.errors()) Say(kProgram, error);
  if (!check.errors().empty()) return kExitIoError;
  Say(kProgram, "the certificates hold: every first word covered once, every run ended" +
                    std::string(options.merged_output.empty() ? "" : ", the output as certified"));
  return 0;
}

}  // namespace tessellon::cli
