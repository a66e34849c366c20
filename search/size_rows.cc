#include "search/size_rows.h"

#include <cstdint>
#include <string>

#include "dictionary/entry_coding.h"
#include "platform/thread_pool.h"

namespace tessellon::search {

namespace {

// The entries of `letter`'s words of `size` letters, without decoding them: an entry's word
// has its shared count and its own letters. A room hint for the list (exact for the
// entries loading makes; the walk alone decides what the list holds).
std::size_t WordsOfLength(const dictionary::TDic& dic, char letter, std::size_t size) {
  const char lowered = static_cast<char>(letter | 0x20);
  if (lowered < 'a' || lowered > 'z') return 0;
  const auto begin = static_cast<std::size_t>(dic.LetterStart[lowered - 'a']);
  const auto end = static_cast<std::size_t>(dic.LetterStart[lowered - 'a' + 1]);
  std::size_t count = 0;
  for (std::size_t i = begin; i < end && i < dic.EntryList.Count(); ++i) {
    const std::string_view entry = dic.EntryList[i];
    if (entry.empty()) continue;
    const std::size_t shared = static_cast<unsigned char>(entry[0]) & dictionary::kCountMask;
    if (shared + entry.size() - 1 == size) ++count;
  }
  return count;
}

// The list FillCandidateList makes for `letter`, from a walk that leaves the dictionary's
// cursor alone (so that lists may be made on several threads at once); `used` gets every
// byte of the list's words.
void FillFromWalk(const dictionary::TDic& dic, char letter, std::uint8_t size, CandidateList& list,
                  std::array<bool, 256>& used) {
  list.Reserve(WordsOfLength(dic, letter, size));
  std::string upper;
  dic.VisitRange(letter, size, [&](std::string_view word, bool mark_a, bool mark_b, bool) {
    if (mark_a || mark_b) return;
    upper.assign(word);
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
      used[static_cast<unsigned char>(c)] = true;
    }
    list.Add(upper);
  });
}

}  // namespace

SizeRows::SizeRows(const dictionary::TDic& dic, int size, std::string_view letters, int threads) {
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
  for (std::size_t i = 0; i < lists_.size(); ++i) {
    const char lowered = static_cast<char>(list_letters[i] | 0x20);
    if (lowered >= 'a' && lowered <= 'z') {
      weight[i] = static_cast<std::size_t>(dic.LetterStart[lowered - 'a' + 1] -
                                           dic.LetterStart[lowered - 'a']);
    }
  }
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
  tries_.resize(lists_.size());
  for (std::size_t i = 0; i < lists_.size(); ++i) weight[i] = lists_[i].Count();
  std::vector<char> built(lists_.size(), 0);
  platform::RunLargestFirst(
      weight,
      [&](std::size_t i) { built[i] = tries_[i].Build(lists_[i].Words(), size, alphabet_); },
      threads);
  for (const char b : built) ok_ = ok_ && b != 0;
}

void SizeRows::RowTries(std::string_view first_word, std::vector<const RowTrie*>& tries) const {
  tries.clear();
  for (std::size_t k = 1; k < first_word.size(); ++k) tries.push_back(Trie(first_word[k]));
}

}  // namespace tessellon::search
