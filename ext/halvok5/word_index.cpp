// SPDX-License-Identifier: MIT
#include "word_index.h"

#include <algorithm>
#include <cstring>

#include "halvok5_types.h"
#include "prefetch.h"
#include "seeded_hash.h"

namespace halvok5 {
namespace {

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A set of the beginnings of words that may hold false positives, sized to the
// keys it holds and small enough for the cache: the first four bytes of a
// word of four bytes, the first five of a longer one, each hashed by a
// multiplication with an odd key of the process's (the high bits of the
// product: two distinct keys pick one bit with odds of about 2 in the bits).
class GramFilter {
 public:
  // The hashes of a gram, and of a gram followed by a fifth byte.
  static uint64_t Hash4(uint32_t gram, const HashKeys& keys) {
    return gram * (keys.table[5][0] | 1);
  }
  static uint64_t Hash5(uint32_t gram, uint8_t fifth, const HashKeys& keys) {
    return (uint64_t{fifth} << 32 | gram) * (keys.table[6][0] | 1);
  }

  explicit GramFilter(size_t grams) {
    while (shift_ > 44 && (uint64_t{1} << (64 - shift_)) < grams * 16) --shift_;
    bits_.assign(((uint64_t{1} << (64 - shift_)) + 63) / 64, 0);
  }
  // hash: a key's Hash4 or Hash5, whose high bits pick the bit.
  void Add(uint64_t hash) {
    uint64_t h = hash >> shift_;
    bits_[h >> 6] |= 1ULL << (h & 63);
  }
  // 1 when the key may be held, 0 when it is not.
  uint64_t Bit(uint64_t hash) const {
    uint64_t h = hash >> shift_;
    return bits_[h >> 6] >> (h & 63) & 1;
  }

 private:
  unsigned shift_ = 52;  // 2^12 bits at least, 2^20 at most
  Vec<uint64_t> bits_;
};

// A set of 4-byte grams that may hold false positives: a bit per hash of a
// gram, the hash the high bits of the low 32 of the gram times an odd key of
// the process's (two distinct grams share a bit with odds of about 2 in the
// bits), about kBitsPerGram bits a gram, so that a place of a text whose
// gram is not held passes with odds of about 2 in kBitsPerGram.
class GramBits {
 public:
  static constexpr size_t kBitsPerGram = 32;

  explicit GramBits(size_t grams) : key_(static_cast<uint32_t>(ProcessHashKeys().table[7][3]) | 1) {
    while (shift_ > 13 && (uint64_t{1} << (32 - shift_)) < grams * kBitsPerGram) --shift_;
    bits_.assign((size_t{1} << (32 - shift_)) / 32, 0);
  }
  void Add(uint32_t gram) {
    const uint32_t h = Hash(gram);
    bits_[h >> 5] |= uint32_t{1} << (h & 31);
  }
  // 1 when gram may be held, 0 when it is not.
  uint32_t Bit(uint32_t gram) const {
    const uint32_t h = Hash(gram);
    return bits_[h >> 5] >> (h & 31) & 1;
  }
  // Puts in places[0..) each i - from, ascending, for i in [from, to) whose
  // gram text[i..i+4) may be held, and returns their number, with no branch
  // on the bits, which places pass or fail at random. REQUIRES: text holds
  // to + 3 bytes; places holds to - from.
  size_t Passing(const uint8_t* text, size_t from, size_t to, uint32_t* places) const {
    size_t count = 0;
    for (size_t i = from; i < to; ++i) {
      places[count] = static_cast<uint32_t>(i - from);
      count += Bit(Load32(text + i));
    }
    return count;
  }

 private:
  uint32_t Hash(uint32_t gram) const { return (gram * key_) >> shift_; }

  uint32_t key_;         // odd
  unsigned shift_ = 20;  // 2^12 bits at least, 2^19 at most
  Vec<uint32_t> bits_;
};

// First four bytes of words -> their region of the trie, in one array of
// slots so that a lookup touches one cache line. Grams of words are never 0
// (words hold no 0 byte), so 0 marks an empty slot. An anchor whose words are
// all found is marked dead in place. Each slot also keeps which bytes the
// last walk from it read, and which fifth bytes its words have, so that most
// places where the gram occurs are passed over without leaving the slot.
class AnchorTable {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  struct Slot {
    uint32_t gram;
    uint32_t base;      // the region's root in the trie's nodes; kNone once dead
    uint32_t last_at;   // where the last walk from this anchor started
    uint16_t last_len;  // how many bytes from there it read (0: no walk yet)
    uint8_t own;        // a word of just the gram may be left to find
    uint8_t shift;      // the region's table holds 2^shift nodes after its root
    uint64_t next[2];   // bit (b & 127): some longer word goes on with byte b

    // Whether a walk from here with byte b next (kNoByte: the text ends) can
    // find a word.
    bool MayFind(uint32_t b) const {
      return own || (b != kNoByte && (next[b >> 6 & 1] >> (b & 63) & 1));
    }
  };
  static constexpr uint32_t kNoByte = 0x100;

  explicit AnchorTable(size_t expected) : key_(ProcessHashKeys().table[7][4] | 1) {
    size_t c = 16;
    while (c < expected + expected / 2) c *= 2, --shift_;
    slots_.assign(c, Slot{0, 0, 0, 0, 0, 0, {0, 0}});
  }
  // Where a lookup of gram starts: the top bits of the gram times an odd key
  // of the process's (two distinct grams start alike with odds of about 2 in
  // the slots).
  uint64_t Hash(uint32_t gram) const { return (gram * key_) >> shift_; }
  // The slot for gram (hash: its Hash), inserting an empty one if absent.
  Slot* Insert(uint32_t gram, uint64_t hash) {
    Slot& s = slots_[Probe(gram, hash)];
    if (s.gram == 0) s.gram = gram;
    return &s;
  }
  // The slot of gram (hash: its Hash), or nullptr.
  Slot* Find(uint32_t gram, uint64_t hash) {
    Slot& s = slots_[Probe(gram, hash)];
    return s.gram == 0 ? nullptr : &s;
  }
  // Starts loading the line where a lookup with this hash begins.
  void Prefetch(uint64_t hash) const { PrefetchLine(&slots_[hash & (slots_.size() - 1)]); }
  // Every slot, empty ones (gram 0) included.
  Vec<Slot>& slots() { return slots_; }

 private:
  size_t Probe(uint32_t gram, uint64_t hash) const {
    size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].gram != gram && slots_[i].gram != 0) i = (i + 1) & mask;
    return i;
  }
  uint64_t key_;         // odd
  unsigned shift_ = 60;  // 64 - log2 of the slots
  Vec<Slot> slots_;
};

// Words of four bytes or more, as a trie below their first four bytes. Each
// anchor's nodes lie together in a region of their own: its root, then an
// open-addressing table of its other nodes keyed by their parent and byte,
// sized for the most nodes its words can make and at most 3/4 full. A node
// holds its key, its word and its live count in one slot, so that a step of
// a walk touches one line, and the words of one gram, which come together,
// are inserted into lines that stay in the cache.
class AnchoredTrie {
 public:
  // A node's count of the words below it has 24 bits.
  static constexpr size_t kMostWords = size_t{1} << 24;

  // Holds the words ids (each of four bytes or more, distinct). REQUIRES:
  // their bytes past the first four, and their number, together times 3 are
  // below 2^32; fewer than kMostWords words.
  AnchoredTrie(const WordTable& words, const Vec<uint32_t>& ids)
      : AnchoredTrie(words, ids, GramsAtMost(words, ids)) {}

  // Marks in found every word that occurs in text[0..n).
  void Scan(const uint8_t* text, size_t n, Vec<bool>* found) {
    if (n < 4) return;
    // The places whose gram passes the filter of the anchors' grams, then
    // those of them whose first five bytes pass the filter of the words'
    // beginnings, are gathered a block at a time with no branch on the
    // filters, which places pass or fail at random; only the places left
    // look at the anchors, in text order. The last place, with no fifth
    // byte, is always looked at.
    constexpr size_t kBlock = 1024;
    constexpr size_t kAhead = 8;  // anchors' lines are loaded this many places ahead
    uint32_t places[kBlock];      // from the block's start
    uint64_t hashes[kBlock];      // the anchors' Hash of the gram at each place kept
    for (size_t from = 0; from + 5 <= n; from += kBlock) {
      const size_t to = std::min(from + kBlock, n - 4);
      const size_t count = grams_.Passing(text, from, to, places);
      size_t kept = 0;
      for (size_t k = 0; k < count; ++k) {
        const uint8_t* at = text + from + places[k];
        const uint32_t gram = Load32(at);
        places[kept] = places[k];
        kept += filter_.Bit(GramFilter::Hash4(gram, keys_)) |
                filter_.Bit(GramFilter::Hash5(gram, at[4], keys_));
      }
      for (size_t k = 0; k < kept; ++k) hashes[k] = anchors_.Hash(Load32(text + from + places[k]));
      for (size_t k = 0; k < kept && k < kAhead; ++k) anchors_.Prefetch(hashes[k]);
      for (size_t k = 0; k < kept; ++k) {
        if (k + kAhead < kept) anchors_.Prefetch(hashes[k + kAhead]);
        Visit(text, n, from + places[k], hashes[k], found);
      }
    }
    Visit(text, n, n - 4, anchors_.Hash(Load32(text + n - 4)), found);
  }

 private:
  static constexpr uint32_t kNoWord = 0xFFFFFFFFu;
  static constexpr uint32_t kFree = 0xFFFFFFFFu;  // parent of an empty slot
  static constexpr uint32_t kRoot = 0xFFFFFFFEu;  // parent of a region's root
  // 12 bytes, so that more of a long text's trie stays in the cache.
  struct Node {
    Node() {}  // left uninitialised: each region is filled as its first word comes
    Node(uint32_t p, uint8_t b) : parent(p), word(kNoWord), live_byte(b) {}
    // Words at or below it not found yet (fewer than kMostWords).
    uint32_t live() const { return live_byte >> 8; }
    // The byte from the parent.
    uint8_t byte() const { return static_cast<uint8_t>(live_byte); }
    void AddLive() { live_byte += 1u << 8; }
    void DropLive() { live_byte -= 1u << 8; }

    uint32_t parent;     // kFree: an empty slot; kRoot: a region's root
    uint32_t word;       // the word ending here, or kNoWord
    uint32_t live_byte;  // live() << 8 | byte()
  };

  // Where the probe for the child of parent by byte b starts among the
  // slots of anchor's region after its root: the top bits of the pair
  // times an odd key of the process's (two distinct pairs start alike with
  // odds of about 2 in the region's slots).
  size_t FirstSlot(const AnchorTable::Slot& anchor, uint32_t parent, uint8_t b) const {
    return static_cast<size_t>(((uint64_t{parent} << 8 | b) * child_key_) >> (63 - anchor.shift) >>
                               1);
  }

  // The child of parent (a node of anchor's region) by byte b: its index,
  // or kNone; with insert, a new node is made when there is none.
  template <bool insert>
  uint32_t Child(const AnchorTable::Slot& anchor, uint32_t parent, uint8_t b) {
    const size_t mask = (size_t{1} << anchor.shift) - 1;
    const size_t first = size_t{anchor.base} + 1;
    for (size_t i = FirstSlot(anchor, parent, b);; i = (i + 1) & mask) {
      Node& c = nodes_[first + i];
      if (c.parent == parent && c.byte() == b) return static_cast<uint32_t>(first + i);
      if (c.parent == kFree) {
        if (!insert) return AnchorTable::kNone;
        c = Node(parent, b);
        return static_cast<uint32_t>(first + i);
      }
    }
  }

  // grams: GramsAtMost(words, ids).
  AnchoredTrie(const WordTable& words, const Vec<uint32_t>& ids, size_t grams);
  // Adds the word p[0..n) (id) under slot, its gram's anchor, whose region
  // is laid out and whose gram is among grams_ already. path[0..shared - 4]
  // hold the nodes of its first shared bytes (path[0] the region's root),
  // shared by the word added before it; on return path[0..n - 4] hold its
  // own. REQUIRES: 4 <= shared <= n.
  void Insert(const uint8_t* p, size_t n, size_t shared, uint32_t id, AnchorTable::Slot* slot,
              uint32_t* path);

  // How many distinct first four bytes the words ids have at most: one for
  // each word whose gram differs from the word's before it.
  static size_t GramsAtMost(const WordTable& words, const Vec<uint32_t>& ids) {
    size_t grams = 0;
    for (size_t k = 0; k < ids.size(); ++k)
      grams += k == 0 || std::memcmp(words.bytes(ids[k]), words.bytes(ids[k - 1]), 4) != 0;
    return grams;
  }

  // Walks the trie from text[i] if its anchor may find a word there (hash:
  // the anchors' Hash of the gram at i).
  void Visit(const uint8_t* text, size_t n, size_t i, uint64_t hash, Vec<bool>* found) {
    uint32_t path[kMaxWordBytes];
    const bool remember = n < (uint64_t{1} << 32);  // positions are kept in 32 bits
    AnchorTable::Slot* anchor = anchors_.Find(Load32(text + i), hash);
    if (!anchor || anchor->base == AnchorTable::kNone) return;
    if (!anchor->MayFind(i + 4 < n ? text[i + 4] : AnchorTable::kNoByte)) return;
    // A walk over the same bytes as the last walk from this anchor follows
    // the same edges, and the words it could find were marked then (live
    // counts only fall): it finds nothing new. This keeps a text that
    // repeats itself from costing a deep walk at every position.
    if (anchor->last_len && remember && i + anchor->last_len <= n &&
        std::memcmp(text + i, text + anchor->last_at, anchor->last_len) == 0)
      return;
    const uint32_t root = anchor->base;
    uint32_t node = root;
    size_t depth = 0;
    path[depth++] = node;
    size_t j = i + 4;
    for (;; ++j) {
      uint32_t id = nodes_[node].word;
      if (id != kNoWord && !(*found)[id]) {
        (*found)[id] = true;
        for (size_t k = 0; k < depth; ++k) nodes_[path[k]].DropLive();
        if (nodes_[root].live() == 0) {
          anchor->base = AnchorTable::kNone;
          break;
        }
      }
      if (j >= n) break;
      uint32_t child = Child<false>(*anchor, node, text[j]);
      if (child == AnchorTable::kNone || nodes_[child].live() == 0) break;
      node = child;
      path[depth++] = node;
    }
    // The walk read text[i..j] (j == n: up to the end, which no later walk
    // can match), and found the gram's own word if it had one.
    anchor->last_at = static_cast<uint32_t>(i);
    anchor->last_len = static_cast<uint16_t>(j + 1 - i);
    anchor->own = 0;
  }

  const HashKeys& keys_ = ProcessHashKeys();
  const uint64_t child_key_ = keys_.table[4][0] | 1;
  // The anchors' grams: most places of a text are passed over at one test.
  GramBits grams_;
  GramFilter filter_;
  AnchorTable anchors_;
  FilledVec<Node> nodes_;  // the anchors' regions, one after another
};

AnchoredTrie::AnchoredTrie(const WordTable& words, const Vec<uint32_t>& ids, size_t grams)
    : grams_(grams), filter_(ids.size()), anchors_(grams) {
  // A word makes no node for the bytes it shares with the word before it
  // when both have its gram (that word's path is in the trie then), and one
  // for each byte after: the most nodes each region's table can be asked
  // for, counted in its base until the regions are laid out. The regions
  // follow in the order their grams first come, as the words are inserted.
  Vec<uint32_t> order;  // slots of the anchors, in that order
  order.reserve(anchors_.slots().size());
  AnchorTable::Slot* anchor = nullptr;  // the anchor of the word before's gram
  for (size_t k = 0; k < ids.size(); ++k) {
    const uint8_t* w = reinterpret_cast<const uint8_t*>(words.bytes(ids[k]));
    const size_t len = words.length(ids[k]);
    size_t shared = 4;
    if (k > 0 && std::memcmp(w, words.bytes(ids[k - 1]), 4) == 0) {
      const uint8_t* before = reinterpret_cast<const uint8_t*>(words.bytes(ids[k - 1]));
      const size_t most = std::min(len, words.length(ids[k - 1]));
      while (shared < most && w[shared] == before[shared]) ++shared;
    } else {
      const uint32_t gram = Load32(w);
      anchor = anchors_.Insert(gram, anchors_.Hash(gram));
    }
    if (anchor->shift == 0) {
      anchor->shift = 1;
      order.push_back(static_cast<uint32_t>(anchor - anchors_.slots().data()));
    }
    anchor->base += static_cast<uint32_t>(len - shared);
  }
  size_t total = 0;
  for (uint32_t slot : order) {
    AnchorTable::Slot& s = anchors_.slots()[slot];
    unsigned shift = 0;
    while ((size_t{1} << shift) <= s.base || (size_t{3} << shift) < size_t{4} * s.base) ++shift;
    s.shift = static_cast<uint8_t>(shift);
    s.base = static_cast<uint32_t>(total);
    total += 1 + (size_t{1} << shift);
  }
  nodes_.resize(total);
  // The nodes of the word before's bytes past its gram, from the root: a
  // word walks from there over the bytes it shares with that word.
  uint32_t path[kMaxWordBytes - 3];
  const uint8_t* before = nullptr;
  size_t before_len = 0;
  // A region is filled when the first word of its gram comes, in the order
  // the regions were laid out in, so that its lines are in the cache for the
  // words of the gram that follow it.
  size_t next = 0;    // of order: the next region to fill
  uint32_t gram = 0;  // the word before's (no word's is 0)
  for (uint32_t id : ids) {
    const uint8_t* w = reinterpret_cast<const uint8_t*>(words.bytes(id));
    const size_t len = words.length(id);
    size_t shared = 4;
    if (Load32(w) != gram) {
      gram = Load32(w);
      grams_.Add(gram);
      anchor = anchors_.Find(gram, anchors_.Hash(gram));
      if (next < order.size() && anchors_.slots()[order[next]].gram == gram) {
        const AnchorTable::Slot& s = anchors_.slots()[order[next++]];
        std::fill_n(nodes_.begin() + s.base + 1, size_t{1} << s.shift, Node(kFree, 0));
        nodes_[s.base] = Node(kRoot, 0);
      }
      path[0] = anchor->base;
    } else {
      const size_t most = std::min(len, before_len);
      while (shared < most && w[shared] == before[shared]) ++shared;
    }
    Insert(w, len, shared, id, anchor, path);
    before = w;
    before_len = len;
  }
}

void AnchoredTrie::Insert(const uint8_t* p, size_t n, size_t shared, uint32_t id,
                          AnchorTable::Slot* slot, uint32_t* path) {
  const uint32_t gram = Load32(p);
  filter_.Add(n == 4 ? GramFilter::Hash4(gram, keys_) : GramFilter::Hash5(gram, p[4], keys_));
  AnchorTable::Slot& anchor = *slot;
  if (n == 4)
    anchor.own = 1;
  else
    anchor.next[p[4] >> 6 & 1] |= uint64_t{1} << (p[4] & 63);
  for (size_t d = 0; d + 4 <= shared; ++d) nodes_[path[d]].AddLive();
  uint32_t node = path[shared - 4];
  for (size_t k = shared; k < n; ++k) {
    node = Child<true>(anchor, node, p[k]);
    nodes_[node].AddLive();
    path[k - 3] = node;
  }
  nodes_[node].word = id;
}

}  // namespace

// In a short text, a word is settled at once by the few places where its
// first four bytes occur; only words whose first four bytes occur more often
// than kFewPlaces go to the trie.
constexpr size_t kShortText = 8u << 10;
constexpr uint32_t kFewPlaces = 8;

// The places of every 4-byte gram of a text, in buckets by the gram's keyed
// hash (about two places to a bucket), each bucket's places ascending. Built
// with two passes over the text and a count per bucket; a gram's places are
// told apart from the others of its bucket as they are looked up, so that a
// lookup costs the places of other grams in its bucket (about two expected,
// whatever the text, the hash being keyed) and at most max + 1 of its own.
// A gram's bucket is the top bits of the gram times an odd key of the
// process's (two distinct grams share one with odds of at most 2 in the
// buckets): one multiplication a place.
class GramPlaces {
 public:
  // REQUIRES: n >= 4.
  GramPlaces(const uint8_t* text, size_t n) : text_(text), key_(ProcessHashKeys().table[7][1] | 1) {
    size_t buckets = 16;
    for (; buckets * 2 < n; buckets *= 2) --shift_;
    // Counts, then the ends of the buckets' places, then (filled from the
    // back) their starts; start_[buckets] is the end of the last.
    start_.assign(buckets + 1, 0);
    for (size_t i = 0; i + 4 <= n; ++i) ++start_[Bucket(Load32(text + i))];
    for (size_t b = 1; b < buckets; ++b) start_[b] += start_[b - 1];
    start_[buckets] = start_[buckets - 1];
    places_.resize(start_[buckets]);  // every place is written below
    for (size_t i = n - 3; i-- > 0;)
      places_[--start_[Bucket(Load32(text + i))]] = static_cast<uint32_t>(i);
  }

  // Puts the places of gram, ascending, in out[0..) up to max of them, and
  // returns their number, or max + 1 when there are more than max.
  // REQUIRES: out holds max places.
  size_t Find(uint32_t gram, uint32_t* out, size_t max) const {
    const size_t b = Bucket(gram);
    size_t count = 0;
    for (uint32_t k = start_[b], end = start_[b + 1]; k < end; ++k) {
      const uint32_t at = places_[k];
      if (Load32(text_ + at) != gram) continue;
      if (count == max) return max + 1;
      out[count++] = at;
    }
    return count;
  }

 private:
  size_t Bucket(uint32_t gram) const { return static_cast<size_t>((gram * key_) >> shift_); }

  const uint8_t* text_;
  uint64_t key_;         // odd
  unsigned shift_ = 60;  // 64 - log2 of the buckets
  // Bucket -> the start of its places in places_ (each ends where the next
  // starts), and one more: the end of the last.
  Vec<uint32_t> start_;
  Vec<uint32_t> places_;
};

TextMatcher::TextMatcher(const uint8_t* text, size_t n) : text_(text), n_(n), grams3_(16) {}

TextMatcher::~TextMatcher() = default;

TextMatcher::Verdict TextMatcher::Settle(const uint8_t* w, size_t len) {
  if (len < 4) return SettleShort(w, len);
  if (len > n_) return kAbsent;
  // The words of a list mostly begin alike: the gram looked up last is kept.
  const uint32_t gram = Load32(w);
  if (gram != last_gram_) LookUp(gram);
  if (last_count_ > kSettlePlaces) return kUndecided;
  if (len == 4) return last_count_ > 0 ? kPresent : kAbsent;
  // The gram matched; most other words part from the text at their fifth
  // byte, which the set of the gram's fifth bytes tells. Where more than
  // kFewPlaces places go on alike, the rest of the word is compared at none
  // of them: the word is left undecided, so that a word costs a byte at each
  // place and a few comparisons of its length.
  if (!(last_fifths_[w[4] >> 6] >> (w[4] & 63) & 1)) return kAbsent;
  uint32_t alike = 0;
  for (uint32_t k = 0; k < last_count_; ++k) {
    if (last_fifth_[k] != w[4]) continue;
    const uint32_t at = last_places_[k];
    if (at + len > n_) continue;
    if (++alike > kFewPlaces) return kUndecided;
    if (std::memcmp(text_ + at + 5, w + 5, len - 5) == 0) return kPresent;
  }
  return kAbsent;
}

HALVOK5_NOINLINE TextMatcher::Verdict TextMatcher::SettleShort(const uint8_t* w, size_t len) {
  if (len == 1) {
    if (bytes1_.empty()) {
      bytes1_.assign(4, 0);
      for (size_t i = 0; i < n_; ++i) bytes1_[text_[i] >> 6] |= uint64_t{1} << (text_[i] & 63);
    }
    return bytes1_[w[0] >> 6] >> (w[0] & 63) & 1 ? kPresent : kAbsent;
  }
  if (len == 2) {
    if (grams2_.empty()) {
      grams2_.assign(65536 / 64, 0);
      for (size_t i = 0; i + 2 <= n_; ++i) {
        uint32_t g = static_cast<uint32_t>(text_[i]) << 8 | text_[i + 1];
        grams2_[g >> 6] |= uint64_t{1} << (g & 63);
      }
    }
    uint32_t g = static_cast<uint32_t>(w[0]) << 8 | w[1];
    return grams2_[g >> 6] >> (g & 63) & 1 ? kPresent : kAbsent;
  }
  if (!grams3_built_) {
    grams3_built_ = true;
    grams3_.Reserve(n_);
    for (size_t i = 0; i + 3 <= n_; ++i)
      grams3_.Insert((static_cast<uint32_t>(text_[i]) << 16 | text_[i + 1] << 8 | text_[i + 2]) + 1,
                     1);
  }
  uint32_t key = (static_cast<uint32_t>(w[0]) << 16 | w[1] << 8 | w[2]) + 1;
  return grams3_.Find(key) != FlatMap::kAbsent ? kPresent : kAbsent;
}

HALVOK5_NOINLINE void TextMatcher::LookUp(uint32_t gram) {
  if (!grams4_) grams4_.reset(new GramPlaces(text_, n_));
  last_gram_ = gram;
  last_count_ = static_cast<uint32_t>(grams4_->Find(gram, last_places_, kSettlePlaces));
  std::fill_n(last_fifths_, 4, 0);
  // No word holds a 0 byte: a place at the text's end has none to match.
  for (uint32_t k = 0; k < last_count_ && k < kSettlePlaces; ++k) {
    const uint8_t fifth = last_places_[k] + 4 < n_ ? text_[last_places_[k] + 4] : 0;
    last_fifth_[k] = fifth;
    last_fifths_[fifth >> 6] |= uint64_t{1} << (fifth & 63);
  }
}

namespace {

// A trie node past a word's first four bytes costs up to about this much (a
// 12-byte slot in a region at least 3/8 full), a word up to about
// kBytesPerTrieWord more (its anchor's slot and region root, where it is the
// only word of its gram); the text's windows about kBytesPerWindow each while
// one length is hashed. The trie is taken while it fits the text's own
// allowance.
constexpr size_t kBytesPerTrieNode = 48;
constexpr size_t kBytesPerTrieWord = 128;
constexpr size_t kBytesPerWindow = 48;
constexpr size_t kTrieAllowance = 1u << 20;

// Marks in found the words ids (all of four bytes or more) that occur in the
// text, by hashing the text's windows of each length the words have.
void WordsByWindows(const WordTable& words, const Vec<uint32_t>& ids, const uint8_t* text, size_t n,
                    Vec<bool>* found) {
  Vec<uint32_t> by_length(ids);
  std::sort(by_length.begin(), by_length.end(),
            [&](uint32_t a, uint32_t b) { return words.length(a) < words.length(b); });
  const HashKeys& keys = ProcessHashKeys();
  for (size_t i = 0; i < by_length.size();) {
    size_t len = words.length(by_length[i]);
    size_t j = i;
    while (j < by_length.size() && words.length(by_length[j]) == len) ++j;
    if (len <= n) {
      BasicFlatMap<uint64_t> windows(n - len + 1);  // window hash + 1 -> its first position
      uint64_t h = HashBytes(text, len, keys);
      const uint64_t top = keys.power[len - 1];
      for (size_t at = 0;; ++at) {
        windows.Insert(h + 1, static_cast<uint32_t>(at));
        if (at + len >= n) break;
        // Drop text[at] from the front, take text[at + len] at the back.
        uint64_t rest = h + kHashPrime - MulModPrime(text[at] + 1u, top);
        h = AddModPrime(MulModPrime(rest >= kHashPrime ? rest - kHashPrime : rest, keys.power[1]),
                        text[at + len] + 1u);
      }
      for (size_t k = i; k < j; ++k) {
        uint32_t id = by_length[k];
        const uint8_t* w = reinterpret_cast<const uint8_t*>(words.bytes(id));
        uint32_t at = windows.Find(HashBytes(w, len, keys) + 1);
        if (at == FlatMap::kAbsent) continue;
        if (std::memcmp(text + at, w, len) == 0) {
          (*found)[id] = true;
        } else {
          // Two windows share a hash (with odds of about 2^-55 a pair): search plainly.
          for (size_t p = 0; p + len <= n && !(*found)[id]; ++p)
            if (std::memcmp(text + p, w, len) == 0) (*found)[id] = true;
        }
      }
    }
    i = j;
  }
}

// Marks in found the words of four bytes or more that occur in the text.
void LongWordsInText(const WordTable& words, const uint8_t* text, size_t n, const GramPlaces* given,
                     Vec<bool>* found) {
  Vec<uint32_t> hard;  // words left to the trie
  std::unique_ptr<GramPlaces> own;
  if (!given && n >= 4 && n <= kShortText) own.reset(new GramPlaces(text, n));
  if (const GramPlaces* places = given ? given : own.get()) {
    const GramPlaces& grams = *places;
    for (uint32_t id = 0; id < words.size(); ++id) {
      size_t len = words.length(id);
      if (len < 4) continue;
      const uint8_t* w = reinterpret_cast<const uint8_t*>(words.bytes(id));
      uint32_t places[kFewPlaces];
      const size_t count = grams.Find(Load32(w), places, kFewPlaces);
      if (count > kFewPlaces) {
        hard.push_back(id);
        continue;
      }
      for (size_t k = 0; k < count; ++k) {
        uint32_t at = places[k];
        if (at + len <= n && std::memcmp(text + at, w, len) == 0) {
          (*found)[id] = true;
          break;
        }
      }
    }
    if (hard.empty()) return;
  } else {
    for (uint32_t id = 0; id < words.size(); ++id)
      if (words.length(id) >= 4) hard.push_back(id);
  }
  size_t edges = 0;  // at most one per byte past the first four
  for (uint32_t id : hard) edges += words.length(id) - 4;
  if (edges * kBytesPerTrieNode + hard.size() * kBytesPerTrieWord >
          n * kBytesPerWindow + kTrieAllowance ||
      (edges + hard.size()) * 3 >= AnchorTable::kNone || hard.size() >= AnchoredTrie::kMostWords) {
    WordsByWindows(words, hard, text, n, found);
    return;
  }
  AnchoredTrie trie(words, hard);
  trie.Scan(text, n, found);
}

}  // namespace

Vec<bool> WordsInText(const WordTable& words, const uint8_t* text, size_t n,
                      const GramPlaces* grams) {
  Vec<bool> found(words.size(), false);
  Vec<uint8_t> bytes1;  // bytes of the text, filled when needed
  Vec<uint8_t> grams2;  // 2-byte grams of the text, filled when needed
  FlatMap grams3;       // 3-byte words: (bytes + 1) -> id
  Vec<uint32_t> ids3;
  size_t long_words = 0;
  size_t words3 = 0;
  for (uint32_t id = 0; id < words.size(); ++id) words3 += words.length(id) == 3;
  grams3.Reserve(words3);
  for (uint32_t id = 0; id < words.size(); ++id) {
    const uint8_t* w = reinterpret_cast<const uint8_t*>(words.bytes(id));
    size_t len = words.length(id);
    if (len == 1) {
      if (bytes1.empty()) {
        bytes1.assign(256, 0);
        for (size_t i = 0; i < n; ++i) bytes1[text[i]] = 1;
      }
      found[id] = bytes1[w[0]];
    } else if (len == 2) {
      if (grams2.empty()) {
        grams2.assign(65536, 0);
        for (size_t i = 0; i + 2 <= n; ++i)
          grams2[static_cast<uint32_t>(text[i]) << 8 | text[i + 1]] = 1;
      }
      found[id] = grams2[static_cast<uint32_t>(w[0]) << 8 | w[1]];
    } else if (len == 3) {
      grams3.Insert((static_cast<uint32_t>(w[0]) << 16 | w[1] << 8 | w[2]) + 1, id);
      ids3.push_back(id);
    } else {
      ++long_words;
    }
  }
  if (!ids3.empty()) {
    for (size_t i = 0; i + 3 <= n; ++i) {
      uint32_t key = (static_cast<uint32_t>(text[i]) << 16 | text[i + 1] << 8 | text[i + 2]) + 1;
      uint32_t id = grams3.Find(key);
      if (id != FlatMap::kAbsent) found[id] = true;
    }
  }
  if (long_words) LongWordsInText(words, text, n, grams, &found);
  return found;
}

}  // namespace halvok5
