#include "search/size_rows.h"

#include <cstdint>
#include <string>

#include "platform/ascii.h"
#include "platform/thread_pool.h"

namespace tessellon::search {

namespace {

// The list FillCandidateList makes for `letter`, from a walk that leaves the dictionary's
// cursor alone (so that lists may be made on several threads at once); `used` gets every
// byte of the list's words.
void FillFromWalk(const dictionary::TDic& dic, char letter, std::uint8_t size, CandidateList& list,
                  std::array<bool, 256>& used) {
  list.Reserve(dic.CountRange(letter, size));
  std::string upper;
  dic.VisitRange(letter, size, [&](std::string_view word, bool mark_a, bool mark_b, bool) {
    if (mark_a || mark_b) return;
    upper.assign(word);
    for (char& c : upper) {
      c = platform::UpperAscii(c);
      used[static_cast<unsigned char>(c)] = true;
    }
    list.Add(upper);
  });
}

}  // namespace

SizeRows::SizeRows(const dictionary::TDic& dic, int size, std::string_view letters, int threads,
                   bool whole_tree) {
  slot_.fill(-1);
  std::vector<char> list_letters;
  for (const char letter : letters) {
    const auto byte = static_cast<unsigned char>(letter);
    if (slot_[byte] >= 0) continue;  // a repeated letter shares the list
    slot_[byte] = static_cast<int>(lists_.size());
    lists_.emplace_back();
    list_letters.push_back(letter);
  }
  // The entries of a letter, a measure of its walk.
  std::vector<std::size_t> weight(lists_.size(), 0);
  for (std::size_t i = 0; i < lists_.size(); ++i) weight[i] = dic.LetterEntries(list_letters[i]);
  std::vector<std::array<bool, 256>> used(lists_.size());
  platform::RunLargestFirst(
      weight,
      [&](std::size_t i) {
        // Made apart and moved in: neighbouring lists share cache lines.
        CandidateList list;
        std::array<bool, 256> list_used{};
        FillFromWalk(dic, list_letters[i], static_cast<std::uint8_t>(size), list, list_used);
        lists_[i] = std::move(list);
        used[i] = list_used;
      },
      threads);
  // The alphabet takes every byte that a list uses.
  std::string bytes;
  for (unsigned b = 0; b < 256; ++b) {
    for (const auto& list_used : used) {
      if (list_used[b]) {
        bytes.push_back(static_cast<char>(b));
        break;
      }
    }
  }
  alphabet_.AddWords({bytes});
  ok_ = alphabet_.Finish();
  if (!ok_) return;
  if (whole_tree) {
    // The lists of A to Z one after the other are all the words, in order.
    std::vector<const std::vector<std::string>*> words;
    whole_count_ = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      words.push_back(&List(letter).Words());
      whole_count_ += words.back()->size();
    }
    ok_ = whole_.BuildFromLists(words, size, alphabet_);
    return;
  }
  tries_.resize(lists_.size());
  for (std::size_t i = 0; i < lists_.size(); ++i) weight[i] = lists_[i].Count();
  std::vector<char> built(lists_.size(), 0);
  platform::RunLargestFirst(
      weight,
      [&](std::size_t i) {
        built[i] = tries_[i].Build(lists_[i].Words(), size, alphabet_) ? 1 : 0;
      },
      threads);
  for (const char b : built) ok_ = ok_ && b != 0;
}

std::vector<std::string> SizeRows::WholeWords() const {
  std::vector<std::string> words;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::vector<std::string>& list = List(letter).Words();
    words.insert(words.end(), list.begin(), list.end());
  }
  return words;
}

void SizeRows::RowTries(std::string_view first_word, std::vector<const RowTrie*>& tries) const {
  tries.clear();
  for (std::size_t k = 1; k < first_word.size(); ++k) tries.push_back(Trie(first_word[k]));
}

}  // namespace tessellon::search
