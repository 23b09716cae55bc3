// SPDX-License-Identifier: MIT
// Turns fuzz bytes into a case whose dictionary is well formed before it is
// damaged: the bytes choose first characters, pairs, flags, word lists and a
// text from a small alphabet of GBK characters, so lookups hit often, then a
// few kinds of damage. The dictionary is written by tools/dict_writer.h.
//
// Every choice reads the next input byte (0 once the input is used up), so a
// short input gives a small, valid case and a mutation changes one choice.
#ifndef HALVOK5_STRUCTURED_CASE_H_
#define HALVOK5_STRUCTURED_CASE_H_

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"

namespace halvok5 {
namespace fuzzcheck {

// Capped like the raw input (see kMaxRawInput); the cases it builds reach
// dictionaries of about 50 KiB and texts of about 12 KiB, enough for result
// lists far longer than 10000 bytes.
constexpr size_t kMaxStructuredInput = 4096;

// The case the bytes describe; false when the input is longer than the cap.
bool BuildStructuredCase(const uint8_t* data, size_t size, FuzzCase* out);

}  // namespace fuzzcheck
}  // namespace halvok5

#endif  // HALVOK5_STRUCTURED_CASE_H_
