// SPDX-License-Identifier: MIT
#include "dict_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "dict_format.h"

namespace halvok5 {
namespace {

// The process's umask, read without changing it (umask() would, for a moment,
// for every thread); falls back to umask() where /proc does not tell.
mode_t CurrentUmask() {
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "Umask: %o", &mask) == 1) {
        found = true;
        break;
      }
    std::fclose(f);
    if (found) return static_cast<mode_t>(mask);
  }
  mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// What the new file takes over from the file it replaces, so that a reader
// that could read the old one (a web server's group, say) can read the new
// one: owner, group and permissions. A new file gets 0666 less the umask.
struct Target {
  mode_t mode = 0;
  bool replaces = false;  // a regular file is there: keep its owner and group
  uid_t uid = 0;
  gid_t gid = 0;
};

Target TargetOf(const std::string& path) {
  Target t;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    t.mode = st.st_mode & 0777;
    t.replaces = true;
    t.uid = st.st_uid;
    t.gid = st.st_gid;
  } else {
    t.mode = 0666 & ~CurrentUmask();
  }
  return t;
}

// Makes the rename itself durable; a failure here loses nothing already written.
void SyncDirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string EncodeWordList(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    out += w;
    out.push_back('|');
  }
  return out;
}

DictModel GroupWordsByFirstPair(const std::vector<std::string>& words) {
  auto char_at = [](const std::string& w, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(w[at]) << 8 |
                                 static_cast<uint8_t>(w[at + 1]));
  };
  // first character -> second character -> (pair is a word, longer words)
  std::map<uint16_t, std::map<uint16_t, std::pair<bool, std::vector<std::string>>>> pairs;
  for (const std::string& w : words) {
    auto& p = pairs[char_at(w, 0)][char_at(w, 2)];
    if (w.size() == 4)
      p.first = true;
    else
      p.second.push_back(w);
  }
  DictModel model;
  for (const auto& first : pairs) {
    DictFirst f;
    f.first = first.first;
    for (const auto& second : first.second) {
      DictPair p;
      p.second = second.first;
      p.flag = second.second.first ? 1 : 0;
      if (!second.second.second.empty()) {
        p.list = static_cast<int32_t>(model.lists.size());
        model.lists.push_back(EncodeWordList(second.second.second));
      }
      f.pairs.push_back(p);
    }
    model.firsts.push_back(f);
  }
  return model;
}

std::string SerializeDictionary(const DictModel& model) {
  const uint64_t first_end = kFirstTableOffset + kFirstEntrySize * model.firsts.size();
  uint64_t pos = first_end;
  std::vector<uint64_t> table_at(model.firsts.size());
  for (size_t k = 0; k < model.firsts.size(); ++k) {
    table_at[k] = pos;
    pos += kSecondEntrySize * model.firsts[k].pairs.size();
  }
  std::vector<uint64_t> list_at(model.lists.size());
  for (size_t k = 0; k < model.lists.size(); ++k) {
    list_at[k] = pos;
    pos += model.lists[k].size() + 1;
  }
  if (pos >= (1ull << 31)) return std::string();

  std::string out;
  out.reserve(pos);
  out.append(reinterpret_cast<const char*>(model.header.data()), model.header.size());
  PutBig32(&out, static_cast<uint32_t>(model.firsts.size()));
  for (size_t k = 0; k < model.firsts.size(); ++k) {
    const DictFirst& f = model.firsts[k];
    const size_t num =
        f.pairs.size() > 0xFFFF ? 0xFFFF : f.pairs.size();  // the field holds 16 bits
    FirstEntry{static_cast<uint16_t>(f.first), static_cast<uint32_t>(table_at[k]),
               static_cast<uint16_t>(num)}
        .EncodeTo(&out);
  }
  for (const DictFirst& f : model.firsts) {
    for (const DictPair& p : f.pairs) {
      uint64_t offset = 1;
      if (p.raw) {
        offset = p.raw_offset;
      } else if (p.list >= 0 && static_cast<size_t>(p.list) < model.lists.size()) {
        offset = list_at[p.list];
      } else if (p.list != kNoList) {
        return std::string();
      }
      SecondEntry{static_cast<uint16_t>(p.second), static_cast<uint32_t>(offset), p.flag}.EncodeTo(
          &out);
    }
  }
  for (const std::string& l : model.lists) {
    out += l;
    out.push_back(0);
  }
  return out;
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool AtomicFile::Open(const std::string& path, std::string* error) {
  path_ = path;
  const Target target = TargetOf(path);
  std::string tmp = path + ".tmp.XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) {
    *error = "cannot create a temporary file beside " + path + ": " + std::strerror(errno);
    return false;
  }
  temp_ = name.data();
  // Only root may give a file away; anyone may keep their own uid and pick a
  // group they belong to. Where that is refused the old file stays in place:
  // a replacement that its readers may not be allowed to open is no rebuild.
  if (target.replaces && ::fchown(fd_, target.uid, target.gid) != 0) {
    *error = "cannot give the new " + path + " the owner and group of the old one (uid " +
             std::to_string(target.uid) + ", gid " + std::to_string(target.gid) +
             "): " + std::strerror(errno) + "; run as that owner or as root; " + path +
             " is left as it was";
    return false;
  }
  if (::fchmod(fd_, target.mode) != 0) {
    *error = "cannot write " + temp_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool AtomicFile::Write(const char* data, size_t n, std::string* error) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd_, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      *error = "cannot write " + temp_ + ": " + std::strerror(errno);
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

bool AtomicFile::Commit(std::string* error) {
  const int fd = fd_;
  fd_ = -1;
  if (::fsync(fd) != 0) {
    *error = "cannot write " + temp_ + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  if (::close(fd) != 0) {
    *error = "cannot write " + temp_ + ": " + std::strerror(errno);
    return false;
  }
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    *error = "cannot rename onto " + path_ + ": " + std::strerror(errno);
    return false;
  }
  temp_.clear();
  SyncDirectoryOf(path_);
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
  AtomicFile file;
  return file.Open(path, error) && file.Write(bytes.data(), bytes.size(), error) &&
         file.Commit(error);
}

}  // namespace halvok5
