// SPDX-License-Identifier: MIT
#include "dictionary.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <new>

#include "seg_section.h"

namespace halvok5 {
namespace {

// No call copies a file larger than this.
constexpr uint64_t kWholeFileLimit = uint64_t{1} << 30;
// Sets the largest file ShouldReadWhole accepts for a text: 1,000 bytes of text admit a file of up
// to 64,000 bytes.
constexpr uint64_t kBytesPerTextByte = 64;

// The few file calls the reader makes, for POSIX systems and for Windows.
#ifdef _WIN32
int OpenForReading(const char* path) { return ::_open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT); }

// Windows' fstat gives no inode and no sub-second times: no stamp.
bool RegularFileFacts(int fd, uint64_t* size, FileStamp*, bool* stamped) {
  struct _stati64 st;
  if (::_fstati64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return false;
  *size = static_cast<uint64_t>(st.st_size);
  *stamped = false;
  return true;
}

// The stream belongs to one call and one thread, so seeking then reading is safe.
long long ReadAt(int fd, uint8_t* out, uint64_t n, uint64_t pos) {
  if (::_lseeki64(fd, static_cast<long long>(pos), SEEK_SET) < 0) return -1;
  // _read takes a 32-bit count and returns an int, so one call asks for at most 1 GiB; the loops
  // in LoadHead and Read fetch the rest.
  unsigned int chunk = n < (1u << 30) ? static_cast<unsigned int>(n) : (1u << 30);
  return ::_read(fd, out, chunk);
}

void CloseFile(int fd) { ::_close(fd); }

// Same field order as iovec, so that ReadPieces can write Slice{base, length} on either platform.
struct Slice {
  void* base;
  size_t len;
};
constexpr int kMaxSlices = 64;

// No vectored read here: the caller reads the pieces one by one.
long long ReadSlicesAt(int, const Slice*, int, uint64_t) {
  // ReadPieces retries for as long as errno is EINTR, so errno must be set to something else here
  // or a stale value could keep it looping.
  errno = ENOSYS;
  return -1;
}

uint64_t DataAt(int, uint64_t pos, uint64_t) { return pos; }
#else
// O_NONBLOCK keeps a FIFO from blocking the open; it is then refused as not regular.
int OpenForReading(const char* path) { return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

// Stamps taken by path and by descriptor are both filled here, which keeps them comparable field
// by field.
void StampFrom(const struct stat& st, FileStamp* out) {
  out->dev = static_cast<uint64_t>(st.st_dev);
  out->ino = static_cast<uint64_t>(st.st_ino);
  out->size = static_cast<uint64_t>(st.st_size);
#ifdef __APPLE__
  out->mtime_sec = st.st_mtimespec.tv_sec;
  out->mtime_nsec = st.st_mtimespec.tv_nsec;
  out->ctime_sec = st.st_ctimespec.tv_sec;
  out->ctime_nsec = st.st_ctimespec.tv_nsec;
#else
  out->mtime_sec = st.st_mtim.tv_sec;
  out->mtime_nsec = st.st_mtim.tv_nsec;
  out->ctime_sec = st.st_ctim.tv_sec;
  out->ctime_nsec = st.st_ctim.tv_nsec;
#endif
}

// The size and stamp of a regular file, from one fstat.
bool RegularFileFacts(int fd, uint64_t* size, FileStamp* stamp, bool* stamped) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<uint64_t>(st.st_size);
  StampFrom(st, stamp);
  *stamped = true;
  return true;
}

// pread neither uses nor moves the descriptor's offset, which DataAt's lseek changes. The result
// may be short, 0 at the end of the file, or -1 with errno set, so callers loop.
long long ReadAt(int fd, uint8_t* out, uint64_t n, uint64_t pos) {
  return ::pread(fd, out, static_cast<size_t>(n), static_cast<off_t>(pos));
}

void CloseFile(int fd) { ::close(fd); }

using Slice = struct iovec;
// Bounds the slice array that ReadPieces puts on the stack, as well as what one preadv accepts.
constexpr int kMaxSlices = IOV_MAX < 1024 ? IOV_MAX : 1024;

long long ReadSlicesAt(int fd, const Slice* slices, int n, uint64_t pos) {
  return ::preadv(fd, slices, n, static_cast<off_t>(pos));
}

// Gives the first position at or after pos where the file system reports data. ENXIO means only a
// hole is left, hence size. Where holes cannot be queried the answer is pos itself, which makes
// the caller read the bytes as usual.
uint64_t DataAt(int fd, uint64_t pos, uint64_t size) {
#ifdef SEEK_DATA
  off_t at =
      ::lseek(fd, static_cast<off_t>(pos), SEEK_DATA);  // reads use pread: the offset is free
  if (at >= 0) return static_cast<uint64_t>(at);
  if (errno == ENXIO) return size;
#else
  (void)fd;
  (void)size;
#endif
  return pos;
}
#endif

}  // namespace

#ifdef _WIN32
bool StampOf(int, FileStamp*) { return false; }
bool StampOfPath(const char*, FileStamp*) { return false; }
#else
// A negative descriptor gives false. Unlike StampOfPath, this does not ask for a regular file.
bool StampOf(int fd, FileStamp* out) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return false;
  StampFrom(st, out);
  return true;
}

bool StampOfPath(const char* path, FileStamp* out) {
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  StampFrom(st, out);
  return true;
}
#endif

// LoadHead picks the allocator by the same IsScratchSize test, so bytes must be exactly the size
// allocated there, padding included, or the block would go back to the wrong allocator.
void DictFile::CopyFree::operator()(uint8_t* p) const {
  if (IsScratchSize(bytes))
    ScratchFree(p, bytes, true);
  else
    delete[] p;
}

DictFile::~DictFile() {
  Close();
  CallBudget::Release(charged_);
}

// Gives up only the descriptor and the validity of the stamp. Bytes in memory and size_ stay, so a
// wholly loaded dictionary can still be read afterwards.
void DictFile::Close() {
  if (fd_ >= 0) {
    CloseFile(fd_);
    fd_ = -1;
  }
  stamped_ = false;
}

// All state of an earlier file is dropped before the new one is opened, so after a failure size_
// is 0 and each read gives kPastEnd.
bool DictFile::Open(const char* path) {
  Close();
  loaded_ = false;
  held_ = 0;
  scan_end_ = 0;
  bytes_.clear();
  copy_.reset();
  CallBudget::Release(charged_);
  charged_ = 0;
  data_ = nullptr;
  size_ = 0;
  int fd = OpenForReading(path);
  if (fd < 0) return false;
  uint64_t size = 0;
  if (!RegularFileFacts(fd, &size, &stamp_, &stamped_)) {
    CloseFile(fd);
    return false;
  }
  fd_ = fd;
  size_ = size < kMaxFileBytes ? size : kMaxFileBytes;
  return true;
}

void DictFile::OpenBytes(std::vector<uint8_t> bytes) {
  Close();
  bytes_ = std::move(bytes);
  // The size is taken before the padding is appended, and data_ only after the resize, which may
  // move the bytes.
  size_ = bytes_.size();
  bytes_.resize(size_ + kPadding, kPastEnd);
  copy_.reset();
  CallBudget::Release(charged_);
  charged_ = 0;
  data_ = bytes_.data();
  loaded_ = true;
  held_ = size_;
  scan_end_ = 0;
}

bool DictFile::LoadWhole() { return LoadHead(size_); }

bool DictFile::LoadHead(uint64_t end) {
  if (loaded_) return true;
  if (fd_ < 0) return false;
  if (end > size_) end = size_;
  // The second test lets an empty file through: there end, held_ and size_ are all 0, and the code
  // below must still run to set loaded_.
  if (end <= held_ && end < size_) return true;
  const uint64_t want = end + kPadding;
  // Charged before allocating and on top of any head already held, since both copies exist while
  // the new one is filled.
  CallBudget::Charge(want);
  std::unique_ptr<uint8_t[], CopyFree> buf(nullptr, CopyFree{static_cast<size_t>(want)});
  try {
    // One allocator reports failure by throwing, the other by returning null; either way buf ends
    // up null.
    buf.reset(IsScratchSize(want) ? static_cast<uint8_t*>(ScratchAllocate(want, true))
                                  : new (std::nothrow) uint8_t[want]);
  } catch (const std::bad_alloc&) {
  }
  if (!buf) {  // no room for a copy: reads stay on pread
    CallBudget::Release(want);
    return false;
  }
  const uint64_t avail = size_ < want ? size_ : want;  // the file's bytes among them
  uint64_t got = 0;
  while (got < avail) {
    long long r = ReadAt(fd_, buf.get() + got, avail - got, got);
    ++read_calls_;
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;  // the file shrank: the rest reads as past the end
    got += static_cast<uint64_t>(r);
  }
  // Bytes a shrinking file no longer holds read as past the end.
  std::memset(buf.get() + got, kPastEnd, want - got);
  bytes_read_ += got;
  CallBudget::Release(charged_);
  charged_ = want;
  copy_ = std::move(buf);
  data_ = copy_.get();
  held_ = end;
  // With every byte in memory the descriptor has no further use. Close also clears stamped_, so a
  // caller that needs the stamp must take it before this point.
  if (end == size_) {
    loaded_ = true;
    Close();
  }
  return true;
}

// A whole copy is kept, because its descriptor is closed and the bytes could not be read again.
void DictFile::DropHead() {
  if (loaded_ || held_ == 0) return;
  copy_.reset();
  CallBudget::Release(charged_);
  charged_ = 0;
  held_ = 0;
  data_ = nullptr;
}

// Finds where a trailing segmentation section begins, or size_ if there is none. The footer gives
// the section's length: with 500, the section starts 500 bytes before the footer. The result is
// remembered, 0 standing for not yet known.
uint64_t DictFile::ScanEnd() const {
  if (scan_end_ != 0) return scan_end_;
  uint64_t end = size_;
  // Without this test the subtractions below would wrap around on a short file.
  if (size_ >= kFirstTableOffset + kSegFooterSize) {
    uint8_t footer[kSegFooterSize];
    Read(size_ - kSegFooterSize, sizeof footer, footer);
    const uint64_t section = GetBig(footer + 8, 4);
    if (std::memcmp(footer, kSegFooterMagic, sizeof kSegFooterMagic) == 0 &&
        section >= kSegHeaderSize && section <= size_ - kSegFooterSize - kFirstTableOffset) {
      const uint64_t start = size_ - kSegFooterSize - section;
      uint8_t magic[sizeof kSegMagic];
      Read(start, sizeof magic, magic);
      // The footer alone is not enough: the section's own magic must stand at the computed start
      // too.
      if (std::memcmp(magic, kSegMagic, sizeof magic) == 0) end = start;
    }
  }
  scan_end_ = end;
  return end;
}

// Fills all n bytes, whatever happens: first from the held head, then by pread, then with
// kPastEnd. In a 1,000-byte file with 600 held, reading 420 bytes at 590 copies 10, reads 400 and
// pads 10.
void DictFile::Read(uint64_t pos, size_t n, uint8_t* out) const {
  size_t inside = 0;
  if (pos < size_) {
    uint64_t avail = size_ - pos;
    inside = n < avail ? n : static_cast<size_t>(avail);
  }
  if (loaded_) {
    if (inside) std::memcpy(out, data_ + pos, inside);
  } else if (inside) {
    size_t got = 0;
    if (pos < held_) {
      got = inside < held_ - pos ? inside : static_cast<size_t>(held_ - pos);
      std::memcpy(out, data_ + pos, got);
    }
    while (got < inside && fd_ >= 0) {
      long long r = ReadAt(fd_, out + got, inside - got, pos + got);
      ++read_calls_;
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<size_t>(r);
      bytes_read_ += static_cast<uint64_t>(r);
    }
    inside = got;
  }
  if (n > inside) std::memset(out + inside, kPastEnd, n - inside);
}

// Joins nearby pieces into one vectored read, sending the gaps to scratch. Whatever cannot be
// joined goes through Read, so the output is the same either way.
void DictFile::ReadPieces(const Piece* pieces, size_t n) const {
  // Bytes between pieces: written, never read.
  static thread_local uint8_t scratch[kSpreadGap];
  for (size_t i = 0; i < n;) {
    // One batch: pieces from i on, each less than kSpreadGap past the one
    // before, wholly inside the file and not held in memory.
    Slice slices[kMaxSlices];
    int used = 0;
    size_t j = i;
    uint64_t total = 0;
    while (j < n && !loaded_ && fd_ >= 0 && pieces[j].start >= held_ && pieces[j].end <= size_) {
      if (j > i) {
        // Pieces that overlap or go backwards end the batch; the unsigned gap below would wrap
        // around.
        if (pieces[j].start < pieces[j - 1].end) break;
        uint64_t gap = pieces[j].start - pieces[j - 1].end;
        // Two slices may be needed, one for the gap and one for the piece.
        if (gap >= kSpreadGap || used + 2 > kMaxSlices) break;
        // Pieces [100, 110) and [130, 140) become slices of 10, 20 and 10 bytes, total 40, if
        // kSpreadGap is above 20.
        if (gap) slices[used++] = Slice{scratch, static_cast<size_t>(gap)};
        total += gap;
      } else if (used + 1 > kMaxSlices) {
        break;
      }
      slices[used++] = Slice{pieces[j].out, static_cast<size_t>(pieces[j].end - pieces[j].start)};
      total += pieces[j].end - pieces[j].start;
      ++j;
    }
    if (j - i >= 2) {
      long long r;
      do {
        r = ReadSlicesAt(fd_, slices, used, pieces[i].start);
      } while (r < 0 && errno == EINTR);
      if (r >= 0) {
        ++read_calls_;
        bytes_read_ += static_cast<uint64_t>(r);
      }
      // Only a complete read counts, since a shorter one may leave later pieces unfilled.
      if (r >= 0 && static_cast<uint64_t>(r) == total) {
        i = j;
        continue;
      }
      // A short read (the file shrank) or none: the batch's pieces one by one.
    } else {
      // When the first piece did not qualify, j still equals i; this step makes the loop advance.
      j = i + 1;
    }
    for (; i < j; ++i)
      Read(pieces[i].start, static_cast<size_t>(pieces[i].end - pieces[i].start), pieces[i].out);
  }
}

uint64_t DictFile::NextDataAt(uint64_t pos) const {
  if (loaded_ || fd_ < 0 || pos >= size_ || pos < held_) return pos;
  return DataAt(fd_, pos, size_);
}

uint8_t DictFile::ByteAt(uint64_t pos) const {
  uint8_t b;
  Read(pos, 1, &b);
  return b;
}

// Reads a big-endian number of at most 4 bytes: 01 02 gives 258. Bytes past the end count as
// kPastEnd.
uint32_t DictFile::getValue(uint64_t start, int length) const {
  if (length <= 0) return 0;
  if (length > 4) length = 4;
  uint8_t buf[4];
  Read(start, static_cast<size_t>(length), buf);
  uint32_t value = 0;
  for (int k = 0; k < length; ++k) value = value * 256u + buf[k];
  return value;
}

// Moves to a memory copy once the bytes read reach twice the copy's size: a 1 MB file is loaded
// after 2 MB of reads, so loading adds at most half of what was already read. Short of that, the
// part before the section is tried by the same rule.
void WindowedReader::MaybeLoadWhole() {
  if (dict_.whole()) return;
  const uint64_t half = dict_.bytes_read() / 2;
  const uint64_t size = dict_.size();
  if (half >= size && size <= kWholeFileLimit && CallBudget::Fits(size + DictFile::kPadding)) {
    if (dict_.LoadWhole()) DropWindow();
    return;
  }
  const uint64_t end = dict_.ScanEnd();
  if (dict_.held() >= end || half < end || end > kWholeFileLimit ||
      !CallBudget::Fits(end + DictFile::kPadding))
    return;
  if (dict_.LoadHead(end)) DropWindow();
}

// May leave the window untouched if the bytes turn out to be in memory, so callers check that
// again. REQUIRES: n at most window_, the buffer's size.
void WindowedReader::Fill(uint64_t pos, size_t n) {
  MaybeLoadWhole();
  if (dict_.whole() || pos + n <= dict_.held()) return;
  size_t size = next_window_;
  // A read that continues or touches the current window doubles it, up to window_; a jump
  // elsewhere starts again from next_window_, so scattered reads stay small.
  if (filled_ != 0 && pos >= start_ && pos <= start_ + filled_)
    size = filled_ < window_ / 2 ? filled_ * 2 : window_;
  if (size < n) size = n;
  start_ = pos;
  if (!buffer_) buffer_ = BudgetAllocator<uint8_t>().allocate(window_);
  filled_ = size;
  dict_.Read(pos, size, buffer_);
}

void WindowedReader::Read(uint64_t pos, size_t n, uint8_t* out) {
  MaybeLoadWhole();
  if (dict_.whole() || n > window_ || pos + n <= dict_.held()) {
    dict_.Read(pos, n, out);
    return;
  }
  if (pos < start_ || pos - start_ + n > filled_) {
    Fill(pos, n);
    if (dict_.whole() || pos + n <= dict_.held()) {
      dict_.Read(pos, n, out);
      return;
    }
  }
  if (n) std::memcpy(out, buffer_ + (pos - start_), n);
}

// The pointer may go stale at the next call that refills the window or loads a copy. It is null
// when n exceeds the window, or when the range passes the padding of a copy in memory.
const uint8_t* WindowedReader::Span(uint64_t pos, size_t n) {
  MaybeLoadWhole();
  if (dict_.whole() || pos + n <= dict_.held()) {
    const uint64_t held = dict_.whole() ? dict_.size() : dict_.held();
    return pos + n <= held + DictFile::kPadding ? dict_.data() + pos : nullptr;
  }
  if (n > window_) return nullptr;
  if (pos < start_ || pos - start_ + n > filled_) {
    Fill(pos, n);
    // The nested call finds the bytes in memory and returns at once.
    if (dict_.whole() || pos + n <= dict_.held()) return Span(pos, n);
  }
  return buffer_ + (pos - start_);
}

// Never reads the file: it offers only what is in memory at pos, with *avail counting the padding
// as well, and null if there is nothing.
const uint8_t* WindowedReader::Peek(uint64_t pos, size_t* avail) const {
  if (dict_.whole() || pos < dict_.held()) {
    const uint64_t end = (dict_.whole() ? dict_.size() : dict_.held()) + DictFile::kPadding;
    if (pos >= end) return nullptr;
    *avail = static_cast<size_t>(end - pos);
    return dict_.data() + pos;
  }
  if (pos < start_ || pos - start_ >= filled_) return nullptr;
  *avail = static_cast<size_t>(filled_ - (pos - start_));
  return buffer_ + (pos - start_);
}

bool ShouldReadWhole(uint64_t file_size, size_t text_size) {
  if (file_size > kWholeFileLimit) return false;
  return file_size <= text_size * kBytesPerTextByte;
}

uint64_t EntriesInFile(uint64_t start, uint64_t count, uint64_t entry_size, uint64_t file_size) {
  if (start >= file_size) return 0;
  // Rounds up, so an entry cut off by the end of the file counts: from 80 in a 100-byte file,
  // 9-byte entries start at 80, 89 and 98, giving 3.
  uint64_t fit = (file_size - start + entry_size - 1) / entry_size;
  return count < fit ? count : fit;
}

}  // namespace halvok5
