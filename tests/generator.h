// SPDX-License-Identifier: MIT
// Seeded generators of dictionaries and texts for the differential tests:
// well-formed dictionaries over a small alphabet of GBK characters (so that
// lookups hit often), damaged ones, and texts that mix those characters with
// ASCII, odd trail bytes, lone lead bytes and embedded 0 bytes.
#ifndef HALVOK5_TESTS_GENERATOR_H_
#define HALVOK5_TESTS_GENERATOR_H_

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "dict_writer.h"

namespace halvok5 {
namespace testgen {

struct Shape {
  int alphabet = 12;    // distinct double-byte characters
  int firsts = 6;       // first-level entries
  int pairs = 6;        // second-level entries per first character, at most
  int text_chars = 60;  // characters in the text
  double damage = 0.3;  // share of dictionaries damaged after writing
  double nul = 0.005;   // chance of a 0 byte (the end of the text) at each character
};

class Generator {
 public:
  explicit Generator(uint64_t seed, Shape shape = Shape());

  // A dictionary: usually well-formed, sometimes damaged (see Shape::damage).
  std::string Dictionary();
  // A text over the same alphabet, with the words of the last dictionary's
  // lists spliced in so that list words occur.
  std::string Text();

  const DictModel& model() const { return model_; }

 private:
  uint16_t Char();
  std::string CharBytes();
  std::string Word();
  std::string List();
  void Damage(std::string* bytes);
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  std::mt19937_64 rng_;
  Shape shape_;
  std::vector<uint16_t> alphabet_;
  DictModel model_;
  std::vector<std::string> words_;
};

}  // namespace testgen
}  // namespace halvok5

#endif  // HALVOK5_TESTS_GENERATOR_H_
