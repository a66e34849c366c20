/*
 * Turns a run's certificate into checksummed text and back, hashes search output as it streams by,
 * and checks a set of certificates against each other and against a merged output. Writing and
 * reading walk the same field table, so names and order agree. CertifyingSink takes the position
 * column off before OutputDigest sees a line, and CertificateCheck does the same with merged
 * lines, so the two hashes can be compared. In CertificateCheck, Add comes first for each
 * certificate, then Check, then OutputLine for each line and last FinishOutput, because Check
 * builds the owner table and the digests that the later calls use.
 */
#include "search/certificate.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

namespace tessellon::search {

namespace {

constexpr std::string_view kFormatName = "tessellon-search certificate 1";
constexpr std::string_view kChecksumKey = "  \"checksum\": \"";

void AppendQuoted(std::string& out, std::string_view text) {
  constexpr char kDigits[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte < 0x20 || byte >= 0x7F) {
      out.append("\\u00");
      out.push_back(kDigits[byte >> 4]);
      out.push_back(kDigits[byte & 15]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

// The fields in the file's order: name, and where the value lives.
struct Field {
  std::string_view key;
  enum class Kind { kString, kNumber, kBool } kind;
  // The pointer that matches the kind is set and the others stay null. A kNumber field with a null
  // number pointer stands for levels, and both the writer and the reader test for that.
  std::string Certificate::*text = nullptr;
  std::uint64_t Certificate::*number = nullptr;
  bool Certificate::*flag = nullptr;
};

// The order here is the order of the lines in the text. ReadCertificate expects exactly these
// lines in turn, so adding, renaming or moving an entry makes it refuse text written with the
// previous table.
const std::vector<Field>& Fields() {
  using K = Field::Kind;
  using C = Certificate;
  static const std::vector<Field> fields = {
      {"version", K::kString, &C::version},
      {"dictionary_sha256", K::kString, &C::dictionary_sha256},
      {"dictionary_words", K::kNumber, nullptr, &C::dictionary_words},
      {"search", K::kString, &C::search},
      {"levels", K::kNumber},  // an int: handled apart
      {"first_word_order", K::kNumber, nullptr, &C::order},
      {"from", K::kString, &C::from},
      {"to", K::kString, &C::to},
      {"range_begin", K::kNumber, nullptr, &C::range_begin},
      {"range_end", K::kNumber, nullptr, &C::range_end},
      {"shard_index", K::kNumber, nullptr, &C::shard_index},
      {"shard_count", K::kNumber, nullptr, &C::shard_count},
      {"ended", K::kBool, nullptr, nullptr, &C::ended},
      {"resume_word", K::kString, &C::resume_word},
      {"resume_position", K::kNumber, nullptr, &C::resume_position},
      {"first_words", K::kNumber, nullptr, &C::first_words},
      {"squares", K::kNumber, nullptr, &C::squares},
      {"output_lines", K::kNumber, nullptr, &C::output_lines},
      {"output_sha256", K::kString, &C::output_sha256},
      {"nodes", K::kNumber, nullptr, &C::nodes},
      {"tried", K::kNumber, nullptr, &C::tried},
      {"cut", K::kNumber, nullptr, &C::cut},
  };
  return fields;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted string as AppendQuoted writes it (and the usual escapes of one byte).
std::optional<std::string> Unquote(std::string_view value) {
  // The size test is needed because a single quote character would pass as both the opening and
  // the closing one.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  value = value.substr(1, value.size() - 2);
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      text.push_back(c);
      continue;
    }
    // A backslash at the very end has nothing to escape: the value was closed by an escaped quote,
    // so it is refused.
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case '"':
      case '\\':
      case '/':
        text.push_back(value[i]);
        break;
      case 'u': {
        if (value.size() - i < 5 || value.substr(i + 1, 2) != "00") return std::nullopt;
        const int high = HexValue(value[i + 3]);
        const int low = HexValue(value[i + 4]);
        if (high < 0 || low < 0) return std::nullopt;
        text.push_back(static_cast<char>(high * 16 + low));
        i += 4;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return text;
}

// Accepts decimal digits alone. A sign, a space or an empty value fails in from_chars, "12x" fails
// because parsing ends before the value does, and a number above 64 bits gives a range error
// instead of wrapping.
std::optional<std::uint64_t> Number(std::string_view value) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || value.empty()) {
    return std::nullopt;
  }
  return number;
}

}  // namespace

std::string CertificateText(const Certificate& certificate) {
  std::string text = "{\n  \"certificate\": ";
  AppendQuoted(text, kFormatName);
  text.append(",\n");
  for (const Field& field : Fields()) {
    text.append("  \"").append(field.key).append("\": ");
    switch (field.kind) {
      case Field::Kind::kString:
        AppendQuoted(text, certificate.*field.text);
        break;
      case Field::Kind::kNumber:
        if (field.number == nullptr) {
          text.append(std::to_string(certificate.levels));
        } else {
          AppendDecimal(text, certificate.*field.number);
        }
        break;
      case Field::Kind::kBool:
        text.append(certificate.*field.flag ? "true" : "false");
        break;
    }
    text.append(",\n");
  }
  // The checksum covers all the text so far, including the comma and newline of the last field, so
  // it has to be taken before its own line is appended. ReadCertificate hashes the same stretch.
  const std::string checksum = platform::Sha256Hex(text);
  text.append(kChecksumKey).append(checksum).append("\"\n}\n");
  return text;
}

// An empty problem in the result means that the certificate may be used. After a failure the
// fields read up to that point stay filled in, so callers must look at problem first.
ReadResult ReadCertificate(std::string_view text) {
  ReadResult result;
  // The last match is the real checksum line. A quoted value cannot imitate it, because
  // AppendQuoted puts a backslash before each quote.
  const std::size_t checksum_at = text.rfind(kChecksumKey);
  const std::string head = "{\n  \"certificate\": \"" + std::string(kFormatName) + "\",\n";
  if (text.substr(0, head.size()) != head || checksum_at == std::string_view::npos ||
      (checksum_at > 0 && text[checksum_at - 1] != '\n')) {
    result.problem = "not a certificate of tessellon-search";
    return result;
  }
  const std::string_view tail = text.substr(checksum_at + kChecksumKey.size());
  // The tail is 64 hex digits and the four characters quote, newline, brace, newline. The exact
  // size also refuses anything that follows the closing brace.
  if (tail.size() != 64 + 4 || tail.substr(64) != "\"\n}\n") {
    result.problem = "not a certificate of tessellon-search (its end)";
    return result;
  }
  if (platform::Sha256Hex(text.substr(0, checksum_at)) != tail.substr(0, 64)) {
    result.problem = "its checksum does not match: the certificate was changed";
    return result;
  }
  // The subtraction cannot wrap: the checksum key cannot begin inside head, whose only pair of
  // spaces leads to "certificate", so checksum_at is at least head.size().
  std::string_view body = text.substr(head.size(), checksum_at - head.size());
  Certificate& certificate = result.certificate;
  for (const Field& field : Fields()) {
    const std::size_t end = body.find('\n');
    const std::string_view line = body.substr(0, end);
    const std::string prefix = "  \"" + std::string(field.key) + "\": ";
    // The prefix test comes before line.back(), so an empty line is refused without reading its
    // last character. As the prefix ends in a space, a line that passes both tests is longer than
    // the prefix, and the length of value below cannot wrap.
    if (end == std::string_view::npos || line.substr(0, prefix.size()) != prefix ||
        line.back() != ',') {
      result.problem = "the certificate has no " + std::string(field.key);
      return result;
    }
    const std::string_view value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    bool ok = true;
    switch (field.kind) {
      case Field::Kind::kString: {
        // No control characters: the words are letters, and the check's messages show them.
        const std::optional<std::string> unquoted = Unquote(value);
        ok = unquoted.has_value() && std::none_of(unquoted->begin(), unquoted->end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x20;
             });
        if (ok) certificate.*field.text = *unquoted;
        break;
      }
      case Field::Kind::kNumber: {
        const std::optional<std::uint64_t> number = Number(value);
        // The value of levels goes into an int, so it must be below 1048576 for the cast to keep
        // it; the 64-bit fields take the full range.
        ok = number.has_value() && (field.number != nullptr || *number < 1u << 20);
        if (!ok) break;
        if (field.number == nullptr) {
          certificate.levels = static_cast<int>(*number);
        } else {
          certificate.*field.number = *number;
        }
        break;
      }
      case Field::Kind::kBool:
        ok = value == "true" || value == "false";
        certificate.*field.flag = value == "true";
        break;
    }
    if (!ok) {
      result.problem = "the certificate's " + std::string(field.key) + " is no value";
      return result;
    }
    body.remove_prefix(end + 1);
  }
  if (!body.empty()) result.problem = "the certificate has lines it should not have";
  const Certificate& c = certificate;
  // Check relies on these limits. It divides by shard_count, so zero is refused, and it indexes
  // tables of `order` entries with positions below range_end, so the range must lie within the
  // order. A stopped run may resume at range_end itself, which leaves nothing over.
  if (result.problem.empty() &&
      (c.shard_count == 0 || c.shard_index >= c.shard_count || c.range_begin > c.range_end ||
       c.range_end > c.order ||
       (!c.ended && (c.resume_position < c.range_begin || c.resume_position > c.range_end)))) {
    result.problem = "the certificate's first words are no range of its order";
  }
  return result;
}

void OutputDigest::Line(std::string_view line) { Lines(line, 1, SquaresOf(line)); }

void OutputDigest::Lines(std::string_view lines, std::uint64_t count, std::uint64_t squares) {
  sha_.Update(lines);
  lines_ += count;
  squares_ += squares;
}

// In the count format the number after the last tab is taken: "HEART\t12\n" gives 12. Without a
// tab, npos + 1 wraps to 0 and the whole line is tried. What is not a number counts as 0. In the
// other formats a line is one square.
std::uint64_t OutputDigest::SquaresOf(std::string_view line) const {
  if (format_ != OutputFormat::kCount) return 1;
  std::string_view count = line.substr(0, line.size() - (line.ends_with('\n') ? 1 : 0));
  count = count.substr(count.rfind('\t') + 1);
  return Number(count).value_or(0);
}

// Cuts "17\tHEART\n" into 17 and "HEART\n", newline kept. `rest` is changed only on success, so a
// line whose first column is not a number leaves it as it was.
std::optional<std::uint64_t> SplitPosition(std::string_view line, std::string_view& rest) {
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> position = Number(line.substr(0, tab));
  if (position) rest = line.substr(tab + 1);
  return position;
}

void CertifyingSink::Digest(std::size_t from, std::uint64_t lines, std::uint64_t squares) {
  if (lines > 0) digest_.Lines(std::string_view(plain_).substr(from), lines, squares);
}

void CertifyingSink::Write(std::string_view text) {
  // The lines of one first word are hashed together; a new position column first hashes
  // those before it and keeps the digest reached.
  plain_.clear();
  std::size_t from = 0;
  std::uint64_t lines = 0;
  std::uint64_t squares = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      pending_.append(text.substr(at));
      break;
    }
    std::string_view line = text.substr(at, end + 1 - at);
    at = end + 1;
    // A line cut in two by the caller's pieces is joined here. From now on `line` views pending_,
    // which may therefore be cleared only after the rest has been copied into plain_.
    if (!pending_.empty()) {
      pending_.append(line);
      line = pending_;
    }
    const std::size_t tab = line.find('\t');
    const std::string_view tag = line.substr(0, tab == std::string_view::npos ? 0 : tab + 1);
    // Comparing the column as text saves parsing a number for each further line of the same first
    // word. For 4, 4, 5, the third line hashes the two before it, and before_word_ then holds the
    // state after position 4. The copy must follow the Digest call or those lines would be missing
    // from it. Lines without a position come through here one by one.
    if (tag != tag_ || !position_) {
      Digest(from, lines, squares);
      from = plain_.size();
      lines = squares = 0;
      before_word_ = digest_;
      std::string_view rest;
      position_ = SplitPosition(line, rest);
      tag_ = position_ ? tag : std::string_view();
    }
    const std::string_view rest = line.substr(tag_.size());
    plain_.append(rest);
    ++lines;
    squares += digest_.SquaresOf(rest);
    pending_.clear();
  }
  Digest(from, lines, squares);
  // With positions kept, the text goes on exactly as it came, unfinished last line included.
  // Otherwise such a line is held in pending_ until its newline arrives.
  out_.Write(keep_positions_ ? text : std::string_view(plain_));
}

// Leaves out the last first word when it lies at or past `end`: with 5 as the last position, an
// end of 5 gives the digest before its lines and an end of 6 gives all of it. Only one word can be
// taken back, since one earlier state is kept.
const OutputDigest& CertifyingSink::DigestBefore(std::optional<std::uint64_t> end) const {
  return end && position_ && *position_ >= *end ? before_word_ : digest_;
}

OutputFormat CertifiedFormat(std::string_view search) {
  return search.find("--format count") != std::string_view::npos ? OutputFormat::kCount
                                                                 : OutputFormat::kSquares;
}

// An unreadable certificate still gets an entry, marked unusable, so its error is reported while
// the later steps pass over it.
void CertificateCheck::Add(std::string name, std::string_view text) {
  Entry entry;
  entry.name = std::move(name);
  ReadResult read = ReadCertificate(text);
  if (!read.problem.empty()) {
    errors_.push_back(entry.name + ": " + read.problem);
  } else {
    entry.certificate = std::move(read.certificate);
    entry.usable = true;
  }
  entries_.push_back(std::move(entry));
}

// Works in passes: compare each usable certificate with the first usable one, give positions to
// their owners, then look for gaps. One that does not match is marked unusable and so covers
// nothing in the later passes.
void CertificateCheck::Check() {
  const Entry* first = nullptr;
  for (Entry& entry : entries_) {
    if (!entry.usable) continue;
    if (first == nullptr) {
      first = &entry;
      continue;
    }
    const Certificate& a = first->certificate;
    const Certificate& b = entry.certificate;
    std::string problem;
    if (b.dictionary_sha256 != a.dictionary_sha256 || b.dictionary_words != a.dictionary_words) {
      problem = "of another dictionary than " + first->name;
    } else if (b.search != a.search) {
      problem = "of another search (" + b.search + ") than " + first->name + " (" + a.search + ")";
    } else if (b.levels != a.levels) {
      // The same search walked in other levels: a build whose walk of this shape differs,
      // so the two certificates' counts of the walk cannot be added up.
      problem = "of the same search walked in " + std::to_string(b.levels) + " levels, where " +
                first->name + " has " + std::to_string(a.levels) +
                " (made by another build): run it again with one build";
    } else if (b.order != a.order) {
      problem = "of another order of first words than " + first->name;
    }
    if (!problem.empty()) {
      errors_.push_back(entry.name + ": " + problem);
      entry.usable = false;
    }
  }
  if (first == nullptr) return;
  format_ = CertifiedFormat(first->certificate.search);
  const std::uint64_t order = first->certificate.order;
  // An owner is an entry's index plus one, so that 0 can mean that no certificate covers the
  // position.
  owner_.assign(order, 0);
  // emplace keeps the value already there, so two certificates that share many positions give one
  // message, with the lowest.
  std::map<std::pair<std::size_t, std::size_t>, std::uint64_t> overlaps;  // first position
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].usable) continue;
    const Certificate& c = entries_[i].certificate;
    // The first position of this shard at or after range_begin. With range_begin 10, shard_count 4
    // and shard_index 1: (1 + 4 - 2) % 4 = 3, so p starts at 13, and 13 % 4 is 1. Adding
    // shard_count first keeps the unsigned subtraction from wrapping.
    std::uint64_t p =
        c.range_begin +
        (c.shard_index + c.shard_count - c.range_begin % c.shard_count) % c.shard_count;
    for (; p < c.CoveredEnd(); p += c.shard_count) {
      // The earlier certificate keeps a shared position, so merged lines for it are hashed into
      // that one's digest alone.
      if (owner_[p] != 0) {
        overlaps.emplace(std::make_pair(owner_[p] - 1, i), p);
        continue;
      }
      owner_[p] = static_cast<std::uint32_t>(i + 1);
    }
  }
  for (const auto& [pair, position] : overlaps) {
    errors_.push_back(entries_[pair.second].name + ": overlaps " + entries_[pair.first].name +
                      ": both cover the first word at position " + std::to_string(position));
  }
  // A stopped run is at fault for the gap it leaves; any other gap is the set's. When another
  // run goes on from where it stopped (its first word of the rest is covered), the gap is
  // after that run, which is named: it may have stopped too, and then says where to go on.
  std::vector<char> blamed(order, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    const Certificate& c = entry.certificate;
    if (!entry.usable || c.ended) continue;
    std::optional<std::uint64_t> first_left;
    std::optional<std::size_t> going_on;
    for (std::uint64_t p = c.resume_position; p < c.range_end; ++p) {
      if (p % c.shard_count != c.shard_index) continue;
      if (owner_[p] != 0) {
        // Another owner counts as going on only when it is met before the first uncovered
        // position. If a run stopped at 40, a second covers 40 to 59 and nothing covers 60 on, the
        // message names the second and position 60.
        if (!first_left && !going_on && owner_[p] != i + 1) going_on = owner_[p] - 1;
        continue;
      }
      if (!first_left) first_left = p;
      // Marks the position as reported, so that the general gap count below does not mention it
      // again.
      blamed[p] = 1;
    }
    if (!first_left) continue;
    std::string message = entry.name + ": the run was stopped at " + c.resume_word + " (position " +
                          std::to_string(c.resume_position) + ") and ";
    if (going_on) {
      message += entries_[*going_on].name +
                 " goes on from there, but no certificate covers the rest from position " +
                 std::to_string(*first_left);
    } else {
      message += "no certificate covers the rest: go on with --from " + c.resume_word;
    }
    errors_.push_back(message);
  }
  std::uint64_t gaps = 0;
  std::uint64_t first_gap = 0;
  for (std::uint64_t p = 0; p < order; ++p) {
    if (owner_[p] != 0 || blamed[p]) continue;
    if (gaps++ == 0) first_gap = p;
  }
  if (gaps > 0) {
    errors_.push_back("gap: " + std::to_string(gaps) + " of the " + std::to_string(order) +
                      " first words are covered by no certificate, the first at position " +
                      std::to_string(first_gap));
  }
  // One digest for each entry, unusable ones too, so that an owner number less one is also the
  // index here.
  digests_.assign(entries_.size(), OutputDigest(format_));
}

// Lines must come in rising order of position, and equal positions are allowed because one first
// word can have many lines. Each needs its newline, since CertifyingSink hashes newlines too.
// After the first bad line nothing more is hashed: the digests could no longer match, and one
// message is enough.
void CertificateCheck::OutputLine(std::string_view line) {
  ++output_line_;
  if (output_failed_) return;
  std::string_view rest;
  const std::optional<std::uint64_t> position = SplitPosition(line, rest);
  std::string problem;
  if (!position) {
    problem = "has no position column (the merge of --positions outputs before its cut)";
  } else if (*position >= owner_.size() || owner_[*position] == 0) {
    problem = "is of a first word (position " + std::to_string(*position) +
              ") that no certificate covers";
  } else if (*position < last_position_) {
    problem = "is out of order";
  }
  if (!problem.empty()) {
    errors_.push_back("merged output: line " + std::to_string(output_line_) + " " + problem);
    output_failed_ = true;
    return;
  }
  last_position_ = *position;
  digests_[owner_[*position] - 1].Line(rest);
}

// Comes after the last OutputLine. If a line was already refused, comparing would only blame
// certificates for lines that were never hashed. A certificate whose first words have no lines in
// the merged output is compared as well, with an empty digest.
void CertificateCheck::FinishOutput() {
  if (output_failed_) return;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (!entry.usable) continue;
    const Certificate& c = entry.certificate;
    const OutputDigest& digest = digests_[i];
    if (digest.Hex() != c.output_sha256 || digest.lines() != c.output_lines) {
      errors_.push_back(entry.name + ": the merged output's lines of its first words differ (" +
                        std::to_string(digest.lines()) + " lines, the certificate has " +
                        std::to_string(c.output_lines) + ")");
    }
  }
}

// Adds up whole certificates, so first words that two of them cover count twice; the sums describe
// one full run only when Check found no overlap or gap.
std::string CertificateCheck::Totals() const {
  Certificate sum;
  std::uint64_t certificates = 0;
  for (const Entry& entry : entries_) {
    if (!entry.usable) continue;
    ++certificates;
    const Certificate& c = entry.certificate;
    sum.first_words += c.first_words;
    sum.squares += c.squares;
    sum.output_lines += c.output_lines;
    sum.nodes += c.nodes;
    sum.tried += c.tried;
    sum.cut += c.cut;
  }
  std::string text;
  const std::pair<std::string_view, std::uint64_t> lines[] = {
      {"shards", certificates}, {"first_words", sum.first_words},
      {"squares", sum.squares}, {"output_lines", sum.output_lines},
      {"nodes", sum.nodes},     {"tried", sum.tried},
      {"cut", sum.cut}};
  for (const auto& [key, value] : lines) {
    text.append(key).push_back('\t');
    AppendDecimal(text, value);
    text.push_back('\n');
  }
  return text;
}

}  // namespace tessellon::search
