#ifndef TESSELLON_TESTS_SUPPORT_SEEDED_RANDOM_H_
#define TESSELLON_TESTS_SUPPORT_SEEDED_RANDOM_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <source_location>
#include <string>

namespace tessellon::testing {

// A generator seeded afresh for each test: the seed is printed and named in every failure the
// test reports while the generator lives, so a failing run can be repeated with that seed.
class SeededRandom : public std::mt19937 {
 public:
  explicit SeededRandom(std::source_location where = std::source_location::current())
      : SeededRandom(std::random_device{}(), where) {}

 private:
  SeededRandom(unsigned seed, std::source_location where)
      : std::mt19937(seed),
        trace_(where.file_name(), static_cast<int>(where.line()), "seed " + std::to_string(seed)) {
    std::printf("seed %u\n", seed);
  }

  ::testing::ScopedTrace trace_;
};

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_SEEDED_RANDOM_H_
