// Certificates: the file's text read back, a changed byte caught by the checksum, and the
// check of a set: one dictionary and search, every first word once (shards, ranges and a
// mix), stopped runs, and the merged output against the digests.

#include "search/certificate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sha256.h"

namespace tessellon::search {
namespace {

// A certificate of shard `index`/`count` of positions [begin, end) of a 12-word order.
Certificate Part(std::uint64_t index, std::uint64_t count, std::uint64_t begin = 0,
                 std::uint64_t end = 12) {
  Certificate c;
  c.version = "tessellon-search 1.0";
  c.dictionary_sha256 = platform::Sha256Hex("ABC\nABD\n");
  c.dictionary_words = 2;
  c.search = "--all 3 --format squares";
  c.levels = 3;
  c.order = 12;
  c.range_begin = begin;
  c.range_end = end;
  c.shard_index = index;
  c.shard_count = count;
  c.first_words = 0;
  // Counts the positions of the range that belong to the shard: Part(1, 3, 2, 11) holds 4, 7 and
  // 10, so 3. An index not below the count would give none.
  for (std::uint64_t p = begin; p < end; ++p) c.first_words += p % count == index ? 1 : 0;
  c.output_sha256 = platform::Sha256Hex("");
  return c;
}

TEST(CertificateTest, ReadsBackWhatItWrites) {
  Certificate c = Part(1, 3, 2, 11);
  c.from = "CAT\xE9";  // Latin-1, and the characters that JSON escapes
  c.to = "A\"B\\C";
  c.ended = false;
  c.resume_word = "DOG";
  c.resume_position = 7;
  c.squares = 123456789012345;
  // The largest unsigned 64-bit value, which comes back changed if the reader goes through a
  // signed integer or a double.
  c.nodes = 18446744073709551615u;
  c.tried = 5;
  c.cut = 6;
  const std::string text = CertificateText(c);
  EXPECT_NE(text.find("  \"from\": \"CAT\\u00e9\",\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  \"to\": \"A\\\"B\\\\C\",\n"), std::string::npos) << text;
  const ReadResult read = ReadCertificate(text);
  // Stops the test here on a problem, since the certificate compared next would then mean nothing.
  ASSERT_EQ(read.problem, "");
  // Writing the certificate again and comparing texts covers the written fields at once, with no
  // comparison of each.
  EXPECT_EQ(CertificateText(read.certificate), text);
  // The checksum is the digest of everything before its line.
  const std::size_t at = text.find("  \"checksum\"");
  EXPECT_NE(text.find(platform::Sha256Hex(text.substr(0, at))), std::string::npos);
}

TEST(CertificateTest, AnyChangedByteIsCaught) {
  const std::string text = CertificateText(Part(0, 1));
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string changed = text;
    // Puts in '1', or '2' where the byte is '1' already, so that every round really changes the
    // text. Quotes, digits and line ends are all hit in turn, the checksum's own line among them.
    changed[at] = changed[at] == '1' ? '2' : '1';
    EXPECT_NE(ReadCertificate(changed).problem, "") << "byte " << at << ": " << changed;
  }
  // A text one byte short has a message of its own, apart from that of a changed number below.
  EXPECT_EQ(ReadCertificate(text.substr(0, text.size() - 1)).problem,
            "not a certificate of tessellon-search (its end)");
  EXPECT_EQ(ReadCertificate("{}\n").problem, "not a certificate of tessellon-search");
  std::string numbers = text;
  // The new text is as long as the old (12 characters) and still a well-formed number, so only the
  // checksum can tell. It needs the count of squares that Part leaves at 0; without a match,
  // replace would throw.
  numbers.replace(numbers.find("\"squares\": 0"), 12, "\"squares\": 9");
  EXPECT_EQ(ReadCertificate(numbers).problem,
            "its checksum does not match: the certificate was changed");
}

// One row of the table below. The certificates get the names c0, c1, .. in the order listed, and
// the errors must match in number, order and wording, so moving a certificate within a row changes
// the lines expected.
struct SetCase {
  const char* name;
  std::vector<Certificate> certificates;
  std::vector<std::string> errors;  // the check's lines; none: the set holds
};

// `at` is the first position not done, where a resumed run begins. The range and first_words stay
// those of the whole run: Part(1, 2) stopped at 7 has done 1, 3 and 5 and leaves 7, 9 and 11 to
// another certificate.
Certificate Stopped(Certificate c, std::uint64_t at, const char* word) {
  c.ended = false;
  c.resume_position = at;
  c.resume_word = word;
  return c;
}

// Changes the digest alone; the number of words stays 2, so a check that compared only the counts
// would miss it.
Certificate OtherDictionary(Certificate c) {
  c.dictionary_sha256 = platform::Sha256Hex("ABC\n");
  return c;
}

Certificate OtherSearch(Certificate c) {
  c.search = "--all 3 --double --format squares";
  return c;
}
// Leaves the search text as it is and makes the 3 levels 5, so the check has to compare levels on
// their own and give another message than for a different search.
Certificate OtherLevels(Certificate c) {
  c.levels += 2;
  return c;
}

// A certificate that does not match c0 covers nothing: beside Part(0, 2) the odd positions are
// then missing, 6 of 12 from position 1. The rest of a stopped run is reported with that run and
// not again as a gap, so in the case with both, position 10 goes to the stopped run and only 11,
// outside its range, is a gap.
TEST(CertificateTest, TheCheckOfASet) {
  // Shard 2 of 4 would hold positions 2, 6 and 10, hence the gap of 3 from position 2. The
  // overlapping range holds 3 and 4: 4 is also in c0 and 3 in c1. Part(1, 2, 7, 10) resumes with 7
  // and 9, which leaves 11. Where a resumption was itself stopped, the chain is followed to its
  // end, so c0, stopped at 2, is reported as uncovered from 8.
  const SetCase kCases[] = {
      {"one run", {Part(0, 1)}, {}},
      {"four shards", {Part(2, 4), Part(0, 4), Part(1, 4), Part(3, 4)}, {}},
      {"ranges that tile", {Part(0, 1, 0, 5), Part(0, 1, 5, 9), Part(0, 1, 9, 12)}, {}},
      {"a range and shards of the rest",
       {Part(0, 1, 0, 5), Part(0, 2, 5, 12), Part(1, 2, 5, 12)},
       {}},
      {"a stopped shard and its resumed rest",
       {Part(0, 2), Stopped(Part(1, 2), 7, "DOG"), Part(1, 2, 7, 12)},
       {}},
      {"a gap",
       {Part(0, 4), Part(1, 4), Part(3, 4)},
       {"gap: 3 of the 12 first words are covered by no certificate, the first at position 2"}},
      {"a gap between ranges",
       {Part(0, 1, 0, 5), Part(0, 1, 6, 12)},
       {"gap: 1 of the 12 first words are covered by no certificate, the first at position 5"}},
      {"an overlap",
       {Part(0, 2), Part(1, 2), Part(0, 1, 3, 5)},
       {"c2: overlaps c0: both cover the first word at position 4",
        "c2: overlaps c1: both cover the first word at position 3"}},
      {"a stopped run",
       {Part(0, 2), Stopped(Part(1, 2), 7, "DOG")},
       {"c1: the run was stopped at DOG (position 7) and no certificate covers the rest: go on "
        "with --from DOG"}},
      {"a stopped run whose resumption was stopped too",
       {Part(0, 2), Stopped(Part(1, 2), 7, "DOG"), Stopped(Part(1, 2, 7, 12), 9, "EMU")},
       {"c1: the run was stopped at DOG (position 7) and c2 goes on from there, but no "
        "certificate covers the rest from position 9",
        "c2: the run was stopped at EMU (position 9) and no certificate covers the rest: go on "
        "with --from EMU"}},
      {"a stopped run resumed and stopped twice",
       {Stopped(Part(0, 1), 2, "BEE"), Stopped(Part(0, 1, 2, 12), 5, "COD"),
        Stopped(Part(0, 1, 5, 12), 8, "DOG")},
       {"c0: the run was stopped at BEE (position 2) and c1 goes on from there, but no "
        "certificate covers the rest from position 8",
        "c1: the run was stopped at COD (position 5) and c2 goes on from there, but no "
        "certificate covers the rest from position 8",
        "c2: the run was stopped at DOG (position 8) and no certificate covers the rest: go on "
        "with --from DOG"}},
      {"a stopped run resumed up to a word before its end",
       {Part(0, 2), Stopped(Part(1, 2), 7, "DOG"), Part(1, 2, 7, 10)},
       {"c1: the run was stopped at DOG (position 7) and c2 goes on from there, but no "
        "certificate covers the rest from position 11"}},
      {"a stopped run and a gap after its rest",
       {Part(0, 1, 0, 9), Stopped(Part(0, 1, 9, 11), 10, "EMU")},
       {"c1: the run was stopped at EMU (position 10) and no certificate covers the rest: go on "
        "with --from EMU",
        "gap: 1 of the 12 first words are covered by no certificate, the first at position 11"}},
      {"another dictionary",
       {Part(0, 2), OtherDictionary(Part(1, 2))},
       {"c1: of another dictionary than c0",
        "gap: 6 of the 12 first words are covered by no certificate, the first at position 1"}},
      {"another search",
       {Part(0, 2), OtherSearch(Part(1, 2))},
       {"c1: of another search (--all 3 --double --format squares) than c0 (--all 3 --format "
        "squares)",
        "gap: 6 of the 12 first words are covered by no certificate, the first at position 1"}},
      {"the same search walked in other levels",
       {Part(0, 2), OtherLevels(Part(1, 2))},
       {"c1: of the same search walked in 5 levels, where c0 has 3 (made by another "
        "build): run it again with one build",
        "gap: 6 of the 12 first words are covered by no certificate, the first at position 1"}},
  };
  for (const SetCase& set : kCases) {
    SCOPED_TRACE(set.name);
    // A new check for each set, so that no certificate or error carries over from the row before.
    CertificateCheck check;
    for (std::size_t i = 0; i < set.certificates.size(); ++i) {
      // Hands over the written text, not the struct, so each certificate passes through the file
      // format. The name given here is what the error lines begin with.
      check.Add(std::string(1, 'c').append(std::to_string(i)),
                CertificateText(set.certificates[i]));
    }
    // Called once after the last Add, because gaps and overlaps show only in the set as a whole.
    check.Check();
    EXPECT_EQ(check.errors(), set.errors);
  }
}

TEST(CertificateTest, TotalsOfTheSet) {
  Certificate a = Part(0, 2);
  Certificate b = Part(1, 2);
  a.squares = 3;
  b.squares = 4;
  a.nodes = 10;
  b.nodes = 20;
  a.output_lines = 3;
  b.output_lines = 4;
  CertificateCheck check;
  check.Add("a", CertificateText(a));
  check.Add("b", CertificateText(b));
  check.Check();
  EXPECT_EQ(check.errors(), std::vector<std::string>{});
  EXPECT_EQ(check.Totals(),
            "shards\t2\nfirst_words\t12\nsquares\t7\noutput_lines\t7\nnodes\t30\ntried\t0\n"
            "cut\t0\n");
}

// Two shards of a 12-word order whose first words 1, 2 and 4 have squares; the merged
// output's lines with their positions, and the certificates of the lines.
struct Merge {
  Merge() {
    // Keep each position to one digit: the shard is chosen by the parity of the line's first
    // character, which is that of the digit because '0' is 48. The even shard gets three lines and
    // the odd one gets one.
    const std::vector<std::string> lines = {"1\tBAD ADO DOE\n", "2\tBEE EEL ELL\n",
                                            "2\tBEE EGG EGG\n", "4\tCAT ARE TEE\n"};
    OutputDigest even(OutputFormat::kSquares);
    OutputDigest odd(OutputFormat::kSquares);
    for (const std::string& line : lines) {
      merged.push_back(line);
      // The digest is of the line without its position column, as the shard's plain output has it;
      // the merged line keeps the column so that the check can find its certificate.
      const std::string rest = line.substr(line.find('\t') + 1);
      (line[0] % 2 == 0 ? even : odd).Line(rest);
    }
    // The even shard goes first, since Check names texts[0] "even" and texts[1] "odd".
    for (OutputDigest* digest : {&even, &odd}) {
      Certificate c = Part(digest == &odd ? 1 : 0, 2);
      c.output_sha256 = digest->Hex();
      c.output_lines = digest->lines();
      c.squares = digest->squares();
      texts.push_back(CertificateText(c));
    }
  }
  // Runs the whole sequence: add both certificates, check the set, pass the output line by line,
  // then finish. The set itself holds, so any error returned comes from the output.
  std::vector<std::string> Check(const std::vector<std::string>& output) const {
    CertificateCheck check;
    check.Add("even", texts[0]);
    check.Add("odd", texts[1]);
    check.Check();
    for (const std::string& line : output) check.OutputLine(line);
    // A line missing from the output shows only once no more can come, so the end has to be
    // announced before the errors are read.
    check.FinishOutput();
    return check.errors();
  }
  std::vector<std::string> merged;
  std::vector<std::string> texts;
};

TEST(CertificateTest, TheMergedOutputAgainstTheDigests) {
  const Merge merge;
  EXPECT_EQ(merge.Check(merge.merged), std::vector<std::string>{});
  std::vector<std::string> changed = merge.merged;
  // Same position and same number of lines, so the counts agree at 3 and only the digest differs.
  changed[2] = "2\tBEE EGG EGO\n";
  EXPECT_EQ(merge.Check(changed),
            std::vector<std::string>{"even: the merged output's lines of its first words differ "
                                     "(3 lines, the certificate has 3)"});
  std::vector<std::string> dropped = merge.merged;
  // Removes the odd shard's only line; the even shard's lines are untouched and must raise no
  // error.
  dropped.erase(dropped.begin());
  EXPECT_EQ(merge.Check(dropped),
            std::vector<std::string>{"odd: the merged output's lines of its first words differ "
                                     "(0 lines, the certificate has 1)"});
  std::vector<std::string> swapped = merge.merged;
  std::swap(swapped[0], swapped[3]);
  EXPECT_EQ(merge.Check(swapped),
            std::vector<std::string>{"merged output: line 2 is out of order"});
  std::vector<std::string> plain = merge.merged;
  plain[1] = "BEE EEL ELL\n";
  EXPECT_EQ(merge.Check(plain),
            std::vector<std::string>{"merged output: line 2 has no position column (the merge of "
                                     "--positions outputs before its cut)"});
  std::vector<std::string> beyond = merge.merged;
  // Position 12 is one past the end: an order of 12 words has positions 0 to 11.
  beyond.push_back("12\tZAP ZAP ZAP\n");
  EXPECT_EQ(merge.Check(beyond),
            std::vector<std::string>{"merged output: line 5 is of a first word (position 12) "
                                     "that no certificate covers"});
}

// In this form a line holds a word and its number of squares, so squares are the sum 3 + 0 + 12 =
// 15 and not the 3 lines. The word with 0 still counts as a line, and 12 checks that more than one
// digit is read.
TEST(CertificateTest, TheSquaresOfTheCountForm) {
  OutputDigest digest(OutputFormat::kCount);
  digest.Line("ABC\t3\n");
  digest.Line("ABD\t0\n");
  digest.Line("ABE\t12\n");
  EXPECT_EQ(digest.squares(), 15u);
  EXPECT_EQ(digest.lines(), 3u);
  // Lines passed one at a time must give the digest of the joined text, tabs and line ends
  // included.
  EXPECT_EQ(digest.Hex(), platform::Sha256Hex("ABC\t3\nABD\t0\nABE\t12\n"));
}

}  // namespace
}  // namespace tessellon::search
