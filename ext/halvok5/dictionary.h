// SPDX-License-Identifier: MIT
// Reading the dictionary file in place.
//
// Layout (integers unsigned, big-endian; offsets from the start of the file):
//   0   7 bytes   header, not read
//   7   4 bytes   word_total: number of first-level entries
//   11  8 * word_total  first-level table; entry k at 11 + 8k:
//         +0 lead byte, +1 addr (4, second-level table), +5 trail byte, +6 num (2)
//   second-level table: num entries of 9 bytes, entry j at addr + 9j:
//         +0 unused, +1 word-list offset (4; 1 = no list), +5 unused,
//         +6 lead byte, +7 word flag, +8 trail byte
//   word list: words each ended by '|', '?' bytes dropped, the list ends at a 0
//         byte or at a word of 40 bytes or more.
// The offsets and encodings themselves live in dict_format.h.
// Every byte at or past the end of the file reads as 0xFF. Positions are exact
// 64-bit numbers, so an offset plus a table index never wraps around.
#ifndef HALVOK5_DICTIONARY_H_
#define HALVOK5_DICTIONARY_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "budget.h"
#include "dict_format.h"
#include "halvok5_types.h"

namespace halvok5 {

// What one fstat says about a file's identity and version.
struct FileStamp {
  uint64_t dev = 0;
  uint64_t ino = 0;
  uint64_t size = 0;
  int64_t mtime_sec = 0;
  int64_t mtime_nsec = 0;
  int64_t ctime_sec = 0;
  int64_t ctime_nsec = 0;

  bool operator==(const FileStamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime_sec == o.mtime_sec &&
           mtime_nsec == o.mtime_nsec && ctime_sec == o.ctime_sec && ctime_nsec == o.ctime_nsec;
  }
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

// Fills *out from one fstat of fd. False when fd cannot be examined, or on
// hosts whose fstat gives no inode and no sub-second times (Windows): such
// files are never cached.
bool StampOf(int fd, FileStamp* out);

// Fills *out from one stat of path (symbolic links followed), opening
// nothing. False when path cannot be examined, names anything but a regular
// file, or the host gives no stamp (as StampOf).
bool StampOfPath(const char* path, FileStamp* out);

// A pread of a cached file costs, back to back, about as much as copying
// 16 KB more (about 0.55 us a call and 0.033 us a KB); in a call made between
// other work, which finds the file's pages out of the CPU caches, about as
// much as copying 7 KB more (about 1 us a call and 0.14 us a KB). The text
// scan's tables and word lists lie spread over megabytes of the file: the
// scan joins stretches less than this apart into one read.
constexpr uint64_t kScanReadGapBytes = 8u << 10;

// One dictionary file, open for the length of one call. Reads go through
// pread (or a copy of the whole file taken in one read), never through a
// mapping, so a file truncated or replaced on disk cannot fault the process:
// the call answers from the bytes it read. Not shared between threads.
class DictFile {
 public:
  DictFile() = default;
  ~DictFile();
  DictFile(const DictFile&) = delete;
  DictFile& operator=(const DictFile&) = delete;

  // Opens path without blocking, for reading only. Returns false (and holds
  // nothing) when the path cannot be opened or names anything but a regular
  // file (directory, FIFO, device, socket).
  bool Open(const char* path);

  // Serves reads from the given bytes instead of a file (tests, fuzzers).
  void OpenBytes(std::vector<uint8_t> bytes);

  // Size of the file when it was opened, at most kMaxFileBytes; reads at or
  // past it give 0xFF.
  uint64_t size() const { return size_; }

  // The stamp of the file from the fstat that Open made: false (nothing in
  // *out) where StampOf gives none, and for bytes given to OpenBytes.
  bool Stamp(FileStamp* out) const {
    if (!stamped_) return false;
    *out = stamp_;
    return true;
  }

  // No offset in a dictionary reaches 2^31 or beyond, so bytes from there on
  // read as past the end, as if the file ended there.
  static constexpr uint64_t kMaxFileBytes = uint64_t{1} << 31;

  // What the reads cost so far: the bytes read from the file (a whole copy
  // counts the file once) and the read calls made.
  uint64_t bytes_read() const { return bytes_read_; }
  uint64_t read_calls() const { return read_calls_; }

  // True once the whole file is held in memory.
  bool whole() const { return loaded_; }

  // How many bytes from the file's start are held in memory: size() once
  // whole(), the head LoadHead copied, or 0.
  uint64_t held() const { return held_; }

  // Where the parts the text scan reads end: the start of the segmentation
  // section (seg_section.h) when the file's footer and the section's magic
  // bytes place it, else size(). Read once (two small reads), then kept.
  uint64_t ScanEnd() const;

  // The open file's descriptor, or -1 (bytes given to OpenBytes, or the file
  // closed once held whole). Owned by this object: for fstat, never to close.
  int descriptor() const { return fd_; }

  // Copies the file into memory with one read, so that later reads cost no
  // system call. The copy counts against this thread's CallBudget until the
  // file is closed; one that does not fit throws MemoryLimitExceeded. Returns
  // false when no memory is to be had for the copy (reads then stay on pread).
  bool LoadWhole();

  // As LoadWhole, for the file's first `end` bytes only: reads below held()
  // then cost no system call, reads from there on stay on pread. end at or
  // past size() copies the whole file.
  bool LoadHead(uint64_t end);

  // Gives back the memory of a head copy (not of a whole one, whose file is
  // closed): reads go back to pread, as before LoadHead.
  void DropHead();

  // Fills out[0..n) with the bytes at pos; bytes at or past the end of the
  // file (or that a shrinking file no longer holds) read as 0xFF.
  void Read(uint64_t pos, size_t n, uint8_t* out) const;

  // One stretch of the file to read, into out.
  struct Piece {
    uint64_t start, end;  // [start, end)
    uint8_t* out;
  };
  // As Read for each piece; ascending, disjoint pieces less than kSpreadGap
  // apart are read with one system call, the bytes between them going to a
  // small scratch buffer (so only the pieces' bytes land in their buffers).
  void ReadPieces(const Piece* pieces, size_t n) const;
  static constexpr uint64_t kSpreadGap = 32u << 10;

  // The first position at or after pos that may hold bytes other than 0: pos
  // itself, unless pos lies in a hole of a sparse file (which reads as 0
  // bytes); size() when only holes follow.
  uint64_t NextDataAt(uint64_t pos) const;

  // The byte at pos, 0xFF at or past the end of the file.
  uint8_t ByteAt(uint64_t pos) const;

  // Big-endian value of the length bytes at start (length 1..4; 0 or less
  // gives 0). Missing bytes read as 0xFF, so an empty file's word_total is
  // 4294967295.
  uint32_t getValue(uint64_t start, int length) const;

  // Pointer to the held bytes, followed by kPadding more bytes as the file
  // has them (0xFF past its end), so that an entry which begins below held()
  // reads in place. REQUIRES: whole() or held() > 0.
  const uint8_t* data() const { return data_; }
  static constexpr size_t kPadding = 16;

 private:
  void Close();

  int fd_ = -1;
  uint64_t size_ = 0;
  bool stamped_ = false;
  FileStamp stamp_;
  bool loaded_ = false;
  uint64_t held_ = 0;
  mutable uint64_t scan_end_ = 0;  // 0: not read yet
  std::vector<uint8_t> bytes_;     // bytes given to OpenBytes
  // Frees a copy of bytes bytes: a scratch block (budget.h) where that is
  // a scratch size, as LoadHead takes it.
  struct CopyFree {
    size_t bytes;
    void operator()(uint8_t* p) const;
  };
  // The held bytes and padding, left uninitialised until read.
  std::unique_ptr<uint8_t[], CopyFree> copy_{nullptr, CopyFree{0}};
  size_t charged_ = 0;  // bytes of copy_ counted against a budget
  mutable uint64_t bytes_read_ = 0;
  mutable uint64_t read_calls_ = 0;
  const uint8_t* data_ = nullptr;
};

// Reads a dictionary through one window of it, so that small reads which lie
// close together in the file (the tables and lists of one call) cost one
// system call between them. Reads of bytes held in memory go straight to them.
// Once a call has read twice as many bytes as the scanned parts hold, those
// are copied (and the whole file once it has read twice the file; each when
// the call's budget has room), so that reads jumping about the file never cost
// more than the file six times over.
class WindowedReader {
 public:
  explicit WindowedReader(DictFile& dict, size_t window = 64 << 10)
      : dict_(dict), window_(window), next_window_(window) {}
  ~WindowedReader() { DropWindow(); }
  WindowedReader(const WindowedReader&) = delete;
  WindowedReader& operator=(const WindowedReader&) = delete;

  // The next read of a window away from the one held takes at least bytes
  // (capped at the window's size), so that a call which knows how far its
  // next reads reach copies no more than that; a window read where the one
  // before ends takes twice the one before, up to the window's size, so a
  // stretch read on past a short window costs few reads.
  void ReadAhead(size_t bytes) { next_window_ = bytes < window_ ? (bytes ? bytes : 1) : window_; }

  // As DictFile::Read.
  void Read(uint64_t pos, size_t n, uint8_t* out);

  // The bytes [pos, pos + n) as DictFile::Read gives them, in place in the
  // window or the bytes held, valid until the next call; nullptr when they
  // cannot be (n larger than the window, or reaching past the padding).
  const uint8_t* Span(uint64_t pos, size_t n);

  // The bytes from pos on that are in memory already (held, or in the
  // window), as DictFile::Read gives them, without reading anything: a
  // pointer to them with their count in *avail, or nullptr when there are none.
  const uint8_t* Peek(uint64_t pos, size_t* avail) const;

  // As DictFile::ByteAt.
  uint8_t ByteAt(uint64_t pos) {
    if (pos - start_ < filled_ && pos >= start_) return buffer_[pos - start_];
    if (!InMemory(pos)) Fill(pos, 1);
    if (InMemory(pos)) return pos < dict_.size() ? dict_.data()[pos] : kPastEnd;
    return buffer_[0];
  }

 private:
  bool InMemory(uint64_t pos) const { return dict_.whole() || pos < dict_.held(); }
  // Reads the window at pos, unless pos[0..n) is held in memory by then.
  void Fill(uint64_t pos, size_t n);
  // Copies the parts the scan reads (DictFile::ScanEnd) once the reads so far
  // add up to twice their size, and the whole file once they add up to twice
  // the file.
  void MaybeLoadWhole();
  void DropWindow() {
    if (buffer_) BudgetAllocator<uint8_t>().deallocate(buffer_, window_);
    buffer_ = nullptr;
    filled_ = 0;
  }

  DictFile& dict_;
  size_t window_;
  size_t next_window_;  // what a window read away from the one held takes
  uint64_t start_ = 0;
  // window_ bytes, counted against the call's budget, left uninitialised:
  // the first filled_ hold the file's bytes from start_ (0xFF past its end).
  uint8_t* buffer_ = nullptr;
  size_t filled_ = 0;
};

// Whether a call on a text of text_size bytes should copy file_size bytes of
// a file (its ScanEnd) whole: one read of the whole file costs about as much as a few hundred
// reads of single tables, but holds a copy of the file besides the call's
// indexes, so it is taken only when the text's own allowance (64 bytes per
// text byte) covers it; a short text never copies a large dictionary.
bool ShouldReadWhole(uint64_t file_size, size_t text_size);

// Number of entries of a table of `count` entries of `entry_size` bytes at
// `start` that begin inside a file of `file_size` bytes. Entries that begin at
// or past the end would read as 0xFF only and can never yield a result.
uint64_t EntriesInFile(uint64_t start, uint64_t count, uint64_t entry_size, uint64_t file_size);

}  // namespace halvok5

#endif  // HALVOK5_DICTIONARY_H_
