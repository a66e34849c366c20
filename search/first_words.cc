/*
 * Picks words out of several lists by counting them in one running order and testing each against
 * a case-insensitive range. ChooseFirstWords also applies the shard and returns the words, while
 * RangeOfFirstWords ignores the shard and returns only the order's size and the range's span.
 */
#include "search/first_words.h"

#include "search/candidate_list.h"

namespace tessellon::search {

std::vector<FirstWord> ChooseFirstWords(const std::vector<const std::vector<std::string>*>& lists,
                                        const FirstWordChoice& choice) {
  std::vector<FirstWord> chosen;
  std::uint64_t position = 0;
  for (const std::vector<std::string>* list : lists) {
    for (const std::string& word : *list) {
      if (position % choice.shard_count == choice.shard_index &&
          (choice.from.empty() || CompareCaseInsensitive(word, choice.from) >= 0) &&
          (choice.to.empty() || CompareCaseInsensitive(word, choice.to) <= 0)) {
        chosen.push_back({position, &word});
      }
      ++position;
    }
  }
  return chosen;
}

FirstWordOrder RangeOfFirstWords(const std::vector<const std::vector<std::string>*>& lists,
                                 const FirstWordChoice& choice) {
  FirstWordOrder order;
  bool begun = false;
  for (const std::vector<std::string>* list : lists) {
    for (const std::string& word : *list) {
      const bool in = (choice.from.empty() || CompareCaseInsensitive(word, choice.from) >= 0) &&
                      (choice.to.empty() || CompareCaseInsensitive(word, choice.to) <= 0);
      if (in && !begun) {
        begun = true;
        order.begin = order.size;
      }
      // Every match moves end along, so matches at positions 1 and 3 of five words give [1, 4).
      if (in) order.end = order.size + 1;
      ++order.size;
    }
  }
  // Without a match the range is empty and sits at the end of the order.
  if (!begun) order.begin = order.end = order.size;
  return order;
}

}  // namespace tessellon::search
