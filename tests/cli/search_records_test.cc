// What tessellon-search records of a run: the profile (--stats) and the certificate
// (--certificate) of symmetric squares, double squares and rectangles on a small list, the
// same on any thread count and adding up over shards; the check of certificates
// (--check-certificates) that passes the good set and names each fault; and the certificate
// of a stopped run, which a resumed run completes.

#include "cli/search_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "search/bulk_search.h"
#include "search/certificate.h"
#include "tests/search/search_test_util.h"
#include "tests/support/process.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_folder.h"

namespace tessellon::cli {
namespace {

using Args = std::vector<std::string>;

// Words of 3 and 4 letters over a to d: those whose polynomial hash is a multiple of 3 (110
// words, with 15921 symmetric squares of 4 letters, 186 double squares of 3, 3588 rectangles
// of 3 rows of 4).
std::vector<std::string> SmallList() {
  // Built from fixed rules without a random source, so the counts and positions the tests expect
  // are the same on each run.
  std::vector<std::string> words;
  for (const int n : {3, 4}) {
    int all = 1;
    // Counts the words of n letters over four letters: 64 for n = 3 and 256 for n = 4, of which
    // the hash test below keeps 110 together.
    for (int k = 0; k < n; ++k) all *= 4;
    for (int code = 0; code < all; ++code) {
      std::string word(static_cast<std::size_t>(n), 'a');
      // Reads `code` as a number in base 4 and fills the word from its last letter back. Code 27
      // with n = 4 has the digits 0, 1, 2, 3 and gives "abcd".
      for (int k = n - 1, rest = code; k >= 0; --k, rest /= 4) {
        word[k] = static_cast<char>('a' + rest % 4);
      }
      int hash = 0;
      // The remainder keeps the hash under 1009, so the product cannot overflow an int. "aac"
      // comes to 468, a multiple of 3, and stays; "aaa" comes to 466 and is dropped.
      for (const char c : word) hash = (hash * 31 + c) % 1009;
      if (hash % 3 == 0) words.push_back(word);
    }
  }
  // The words were made length by length; sorting mixes the two lengths into one alphabetical
  // list.
  std::sort(words.begin(), words.end());
  return words;
}

std::string Lines(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += word + "\n";
  return text;
}

// The KEY<TAB>VALUE lines of a profile (POSITION<TAB>KEY for a first word's), without the
// heading, the run time and the first words' names.
std::map<std::string, std::uint64_t> StatsCounts(const std::string& text) {
  std::map<std::string, std::uint64_t> counts;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    // The last tab parts key and value, because a first word's line has a tab inside its key:
    // POSITION<TAB>KEY<TAB>VALUE gives the key POSITION<TAB>KEY.
    const std::size_t tab = line.rfind('\t');
    const std::string key = line.substr(0, tab);
    // The run time differs from run to run, and a word is no number, so std::stoull would throw on
    // it. What is left can be compared between runs and added up over shards.
    if (key == "seconds" || key == "levels" || key.ends_with("\tword")) continue;
    counts[key] = std::stoull(line.substr(tab + 1));
  }
  return counts;
}

// The lines of several --positions outputs merged by position (sort -m -s -k1,1n).
std::string Merged(const std::vector<std::string>& outputs) {
  std::vector<std::pair<std::uint64_t, std::string>> lines;
  for (const std::string& output : outputs) {
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
      // std::getline drops the newline, so it is put back here for the merged text to match the
      // tool's output byte for byte.
      lines.emplace_back(std::stoull(line.substr(0, line.find('\t'))), line + "\n");
    }
  }
  // Positions are compared as numbers, so 9 comes before 10. The sort must be stable: a first word
  // may have many squares, all at one position, and they have to stay in the order their shard
  // wrote them.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text;
  for (const auto& [position, line] : lines) text += line;
  return text;
}

// Runs the tool as a child process on files in a temporary folder. Tests make certificates with
// Certified, may alter the files, and then judge them with Check. Both go through Tool, which
// overwrites out_ and err_, so a test reads these before its next call.
class RecordsToolTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The list is written anew for each test, so a test may replace small.txt without touching the
    // others.
    Put("small.txt", Lines(SmallList()));
  }
  // The tool with `args`; fills out_ and err_.
  int Tool(const Args& args) {
    Args argv = {TESSELLON_SEARCH_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    testing::ProcessOptions options;
    options.env = {"LC_ALL=C.UTF-8"};
    const testing::ProcessResult result = testing::RunProcess(argv, options);
    out_ = result.out;
    err_ = result.err;
    return result.status;
  }
  // A run of `shape` over small.txt with --positions, its profile into NAME.stats and its
  // certificate into NAME.json; returns its output.
  std::string Certified(const Args& shape, const std::string& name, const Args& more = {}) {
    Args args = {"--dic",         Path("small.txt"),   "--format",
                 "squares",       "--positions",       "--stats=" + Path(name + ".stats"),
                 "--certificate", Path(name + ".json")};
    // The shape and the extra options go after the common ones; callers pass the shard and the
    // thread count through `more`.
    args.insert(args.end(), shape.begin(), shape.end());
    args.insert(args.end(), more.begin(), more.end());
    // These checks do not end the test, as the fatal ASSERT forms cannot be used in a function
    // that returns a value. A failed run is reported and its output is still returned.
    EXPECT_EQ(Tool(args), 0) << err_;
    EXPECT_EQ(err_, "");
    return out_;
  }
  int Check(const Args& names, const std::string& merged = "") {
    // No dictionary is passed: the check works from the certificates and, if `merged` is named,
    // the output file alone. The status is returned unchecked, since callers expect 0 for a good
    // set and 1 for a fault.
    Args args = {"--check-certificates"};
    for (const std::string& name : names) args.push_back(Path(name));
    if (!merged.empty()) args.insert(args.end(), {"--output", Path(merged)});
    return Tool(args);
  }

  std::string out_;
  std::string err_;
};

const Args kShapes[] = {
    {"--all", "4"},
    {"--all", "3", "--double"},
    {"--all", "4", "--rows", "3"},
};

// For each shape the run on one thread is the reference. A run on four threads, the sum of four
// shards and their merged output must all equal it, and the shards' certificates must then pass
// the check.
TEST_F(RecordsToolTest, ShardsAddUpAndCertificatesAreTheSameOnAnyThreadCount) {
  for (const Args& shape : kShapes) {
    SCOPED_TRACE(::testing::PrintToString(shape));
    const std::string whole = Certified(shape, "whole", {"--threads", "1"});
    const std::map<std::string, std::uint64_t> counts = StatsCounts(Get("whole.stats"));
    // Without these two an empty run would pass, as all the comparisons below would hold between
    // empty results.
    ASSERT_GT(counts.at("squares"), 0u);
    ASSERT_GT(counts.at("nodes.1"), 0u);
    EXPECT_EQ(Certified(shape, "again", {"--threads", "4"}), whole);
    EXPECT_EQ(Get("again.json"), Get("whole.json"));
    EXPECT_EQ(StatsCounts(Get("again.stats")), counts);

    std::map<std::string, std::uint64_t> sum;
    std::vector<std::string> outputs;
    Args certificates;
    for (int k = 0; k < 4; ++k) {
      const std::string name = "shard" + std::to_string(k);
      // The thread counts are 1, 2, 3 and 1 for shards 0 to 3, so the sum also shows that shards
      // run on unlike thread counts fit together.
      outputs.push_back(
          Certified(shape, name,
                    {"--shard", std::to_string(k) + "/4", "--threads", std::to_string(1 + k % 3)}));
      // A key not seen before starts at zero. The maps are compared whole afterwards, so a key
      // that is missing or extra fails just as a wrong sum does.
      for (const auto& [key, value] : StatsCounts(Get(name + ".stats"))) sum[key] += value;
      certificates.push_back(name + ".json");
    }
    EXPECT_EQ(sum, counts);
    // Shard 1 on another thread count: the same certificate.
    Certified(shape, "shard1again", {"--shard", "1/4", "--threads", "3"});
    // Shard 1 ran on two threads in the loop and on three here.
    EXPECT_EQ(Get("shard1again.json"), Get("shard1.json"));

    // The shards' merged output and the one process's both check.
    Put("merged.txt", Merged(outputs));
    // Once merged by position, the shards' lines are the single run's output byte for byte.
    EXPECT_EQ(Get("merged.txt"), whole);
    Put("whole.txt", whole);
    for (const char* merged : {"merged.txt", "whole.txt"}) {
      EXPECT_EQ(Check(certificates, merged), 0) << err_;
      // In the squares format each square is one line, so output_lines is expected to equal
      // squares. The counts go to standard output and the verdict to standard error, even when the
      // check passes.
      EXPECT_EQ(out_, "shards\t4\nfirst_words\t" + std::to_string(counts.at("first_words")) +
                          "\nsquares\t" + std::to_string(counts.at("squares")) +
                          "\noutput_lines\t" + std::to_string(counts.at("squares")) + "\nnodes\t" +
                          std::to_string(counts.at("nodes")) + "\ntried\t" +
                          std::to_string(counts.at("tried")) + "\ncut\t" +
                          std::to_string(counts.at("cut")) + "\n");
      EXPECT_EQ(err_,
                "tessellon-search: the certificates hold: every first word covered once, every "
                "run ended, the output as certified\n");
    }
  }
}

// Makes a good set of three shards, then one altered file or set for each fault. The tool must
// refuse each with its own message and still accept the good set at the end.
TEST_F(RecordsToolTest, TheCheckNamesEachFault) {
  const Args shape = {"--all", "4"};
  std::vector<std::string> outputs;
  for (int k = 0; k < 3; ++k) {
    outputs.push_back(
        Certified(shape, "shard" + std::to_string(k), {"--shard", std::to_string(k) + "/3"}));
  }
  Put("merged.txt", Merged(outputs));
  Certified(shape, "whole");
  // Another dictionary: the list without its last word.
  std::vector<std::string> fewer = SmallList();
  fewer.pop_back();
  // This must come after the shards and the whole run, whose certificates are to name the full
  // list.
  Put("small.txt", Lines(fewer));
  // The run takes the place of shard 2, so the set has no gap or overlap by shard numbers and the
  // dictionary is what differs.
  Certified(shape, "fewer", {"--shard", "2/3"});
  std::string changed_count = Get("shard1.json");
  // 11 is the length of the searched text, with its quotes, colon and blank, so this is the index
  // of the count's first digit.
  const std::size_t squares = changed_count.find("\"squares\": ") + 11;
  // One digit is swapped for another, so the file keeps its length and form and the checksum has
  // to show the change.
  changed_count[squares] = changed_count[squares] == '9' ? '8' : '9';
  Put("changed.json", changed_count);
  std::string changed_line = Get("merged.txt");
  const std::size_t second_line = changed_line.find('\n') + 1;
  // The letter after the tab is the first one of the square. The position before it stays as it
  // was, so the line still counts for the same certificate.
  const std::size_t letter = changed_line.find('\t', second_line) + 1;
  changed_line[letter] = changed_line[letter] == 'A' ? 'B' : 'A';
  Put("changed.txt", changed_line);
  const std::string first_shard = Merged({outputs[0]});
  // Shard 0 of 3 holds the positions divisible by 3, so the error expected below names
  // shard0.json. The second line of the merged output, the changed one, has to belong to that
  // shard.
  const std::string position = first_shard.substr(0, first_shard.find('\t'));

  // Each set differs from the good one in one respect. Without shard 1 the positions 1, 4, 7 and
  // so on up to 88 are uncovered, which makes 30 of 90. With the whole run added, each position is
  // covered twice, and the first clash is at 0.
  const struct {
    const char* name;
    Args certificates;
    std::string merged;
    std::string error;  // the line on standard error
  } kFaults[] = {
      {"a gap",
       {"shard0.json", "shard2.json"},
       "",
       "gap: 30 of the 90 first words are covered by no certificate, the first at position 1"},
      {"an overlap",
       {"shard0.json", "shard1.json", "shard2.json", "whole.json"},
       "",
       Path("whole.json") + ": overlaps " + Path("shard0.json") +
           ": both cover the first word at position 0"},
      {"another dictionary",
       {"shard0.json", "shard1.json", "fewer.json"},
       "",
       Path("fewer.json") + ": of another dictionary than " + Path("shard0.json")},
      {"a changed count",
       {"shard0.json", "changed.json", "shard2.json"},
       "",
       Path("changed.json") + ": its checksum does not match: the certificate was changed"},
      {"a changed output line",
       {"shard0.json", "shard1.json", "shard2.json"},
       "changed.txt",
       Path("shard" + std::to_string(std::stoi(position) % 3) + ".json") +
           ": the merged output's lines of its first words differ"},
  };
  for (const auto& fault : kFaults) {
    SCOPED_TRACE(fault.name);
    // Status 1 means the certificates do not hold; a wrong command line gives 2, as in
    // UsageErrors.
    EXPECT_EQ(Check(fault.certificates, fault.merged), 1);
    EXPECT_NE(err_.find("tessellon-search: " + fault.error), std::string::npos) << err_;
    EXPECT_EQ(err_.find("the certificates hold"), std::string::npos) << err_;
  }
  // The unaltered set passes, so the failures above come from the alterations and not from the way
  // the set was made.
  EXPECT_EQ(Check({"shard0.json", "shard1.json", "shard2.json"}, "merged.txt"), 0) << err_;
}

TEST_F(RecordsToolTest, UsageErrors) {
  const std::string dic = Path("small.txt");
  const struct {
    Args args;
    const char* message;
  } kCases[] = {
      {{"--dic", dic, "--certificate", Path("c.json"), "ABCD"}, "--certificate needs --all"},
      {{"--dic", dic, "--certificate", Path("c.json"), "--all", "4"},
       "--certificate needs --format squares or count (a report holds run times)"},
      {{"--dic", dic, "--stats", "--best", "3", "--levels", dic, "--all", "4"},
       "--stats and --certificate need the fast engine, without --best"},
      {{"--check-certificates"}, "--check-certificates needs certificate files"},
      {{"--check-certificates", Path("c.json"), "--all", "4"},
       "--check-certificates takes only certificates and --output"},
      {{"--dic", dic, "--output", Path("m.txt"), "--all", "4"},
       "--output needs --check-certificates"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(Tool(c.args), 2);
    EXPECT_EQ(err_,
              std::string("tessellon-search: ") + c.message + " (see tessellon-search --help)\n");
    // The options are refused before the certificate is opened for writing, so a wrong command
    // line leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(Path("c.json")));
  }
}

// Stops the run once a line of a first word at or after `position` is written.
struct StoppingSink : testing::TextSink {
  void Write(std::string_view bytes) override {
    // The bytes are stored before the stop is raised, so the line that triggers it is part of the
    // kept output.
    TextSink::Write(bytes);
    // Goes from line start to line start and reads the position before the tab. The step relies on
    // a newline at the end of each line, so a write has to consist of whole lines. With a limit of
    // 10, a line of position 9 changes nothing and one of position 10 sets the flag.
    for (std::size_t at = 0; at < bytes.size(); at = bytes.find('\n', at) + 1) {
      if (std::stoull(std::string(bytes.substr(at, bytes.find('\t', at) - at))) >= position) {
        stop->store(true);
      }
    }
  }
  // Borrowed from the test, and must be set before the first write.
  std::atomic<bool>* stop = nullptr;
  std::uint64_t position = 0;
};

TEST(RecordsTest, AStoppedRunsCertificateSaysWhereAndAResumedRunCompletesTheCover) {
  search::testing::TestDictionary dic(search::testing::Words(SmallList()));
  SearchOptions options;
  options.all_size = 4;
  options.bulk.format = search::OutputFormat::kCount;  // a line for every first word
  options.bulk.threads = 1;
  options.bulk.profile = true;
  // StoppingSink reads a position at the start of each line, so the run has to write them.
  options.bulk.positions = true;
  const ShapePlan plan;
  // Run, certify and check: stopped once a line of position 10 or later is out.
  std::atomic<bool> stop{false};
  StoppingSink stopping;
  stopping.stop = &stop;
  stopping.position = 10;
  // The sink passes the lines on with their positions, which `stopping` needs. The resumed run's
  // sink below is told to drop them.
  search::CertifyingSink first(stopping, options.bulk.format, /*keep_positions=*/true);
  const search::BulkResult stopped =
      search::BulkSearchAll({&dic.dic(), &stop}, 4, options.bulk, first);
  ASSERT_FALSE(stopped.complete);
  const search::Certificate stopped_certificate =
      MakeCertificate(options, plan, dic.dic(), stopped, first);
  EXPECT_FALSE(stopped_certificate.ended);
  EXPECT_EQ(stopped_certificate.resume_word, stopped.resume_word);
  // The line of position 10 was written before the flag was set, so the run can only resume after
  // it.
  EXPECT_GT(stopped_certificate.resume_position, 10u);
  // Positions count from 0, so resuming at position p means that p first words are done. The count
  // format writes one line for each, so the output lines come to p as well.
  EXPECT_EQ(stopped_certificate.first_words, stopped_certificate.resume_position);
  EXPECT_EQ(stopped_certificate.output_lines, stopped_certificate.resume_position);
  const std::string stopped_text = search::CertificateText(stopped_certificate);

  testing::TextSink rest_out;
  search::CertifyingSink rest(rest_out, options.bulk.format, /*keep_positions=*/false);
  // From here on the options describe the resumed run, so the stopped run's certificate has to be
  // made before this.
  options.bulk.from = stopped.resume_word;
  const search::BulkResult resumed =
      search::BulkSearchAll({&dic.dic(), nullptr}, 4, options.bulk, rest);
  ASSERT_TRUE(resumed.complete);
  const std::string rest_text =
      search::CertificateText(MakeCertificate(options, plan, dic.dic(), resumed, rest));
  // The word to go on from is itself part of the resumed run, and its line comes first, without a
  // position.
  EXPECT_EQ(rest_out.text.substr(0, stopped.resume_word.size()), stopped.resume_word);

  search::CertificateCheck alone;
  // Taken alone, the stopped certificate is well formed but leaves the rest uncovered; the one
  // error expected names the word and position to go on from.
  alone.Add("stopped", stopped_text);
  alone.Check();
  EXPECT_EQ(alone.errors(),
            std::vector<std::string>{
                "stopped: the run was stopped at " + stopped.resume_word + " (position " +
                std::to_string(stopped_certificate.resume_position) +
                ") and no certificate covers the rest: go on with --from " + stopped.resume_word});
  // With the resumed run: the cover is whole, and the stopped run's lines before its resume
  // position and all of the resumed run's give the certified output.
  search::CertificateCheck both;
  both.Add("stopped", stopped_text);
  both.Add("resumed", rest_text);
  both.Check();
  std::istringstream kept(stopping.text);
  for (std::string line; std::getline(kept, line);) {
    // Lines from the resume position on are left out, since the resumed run writes those first
    // words again and they would count twice. std::stoull stops at the tab, so it reads the
    // position alone.
    if (std::stoull(line) < stopped_certificate.resume_position) both.OutputLine(line + "\n");
  }
  std::uint64_t position = stopped_certificate.resume_position;
  std::istringstream more(rest_out.text);
  for (std::string line; std::getline(more, line);) {
    // The resumed run's lines carry no position, so it is put back by counting up from the resume
    // position. This works because the count format gives exactly one line to each first word.
    both.OutputLine(std::to_string(position++) + "\t" + line + "\n");
  }
  // The output can be judged only after its last line, so this comes before the errors are read.
  both.FinishOutput();
  EXPECT_EQ(both.errors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tessellon::cli
