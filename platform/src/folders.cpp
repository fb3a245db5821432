/*
 * Finds the program and documents folders and does the file work: stamps, whole reads, and saves
 * that swap the new file in by rename. In the folder lookups an environment variable wins over
 * what is found on disk, and an empty one counts as unset. WriteFileAtomic calls
 * RemoveSaveLeftovers before making its temporary file, and the two share a name pattern (a dot,
 * the file name, a dot, six characters) and a flock that marks a save in progress, so a change to
 * one must be matched in the other.
 */
#include "platform/folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/strings.h"

namespace fs = std::filesystem;

std::string GetProgramDir() {
  if (const char* env = std::getenv("TAVRIX_PROGRAM_DIR"); env && *env) return env;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path().string();
}

static std::string documentsFolder() {
  const char* home = std::getenv("HOME");
  std::string base = home && *home ? home : "/tmp";
  // The XDG documents folder when the user has one, else ~/Documents.
  if (const char* xdg = std::getenv("XDG_DOCUMENTS_DIR"); xdg && *xdg) return xdg;
  std::string cfg = base + "/.config/user-dirs.dirs";
  std::ifstream in(cfg);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("XDG_DOCUMENTS_DIR=", 0) != 0) continue;
    // The key and its equals sign take 18 characters. With base "/home/u", a value of "$HOME/Docs"
    // in quotes loses the quotes and becomes /home/u/Docs; an empty value lets the search go on.
    std::string v = line.substr(18);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0) v = base + v.substr(5);
    if (!v.empty()) return v;
  }
  return base + "/Documents";
}

// Creates the folder as a side effect. The result has no trailing slash unless it is "/" itself.
std::string GetDocumentsDir() {
  std::string dir;
  if (const char* env = std::getenv("TAVRIX_DATA_DIR"); env && *env) {
    dir = env;
  } else {
    std::string product = pf::LoadStr(236);
    if (product.empty()) product = "\\Tavrix比赛编排";
    if (!product.empty() && (product[0] == '\\' || product[0] == '/')) product.erase(0, 1);
    dir = documentsFolder() + "/" + product;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  pf::MakeDirs(dir);
  return dir;
}

// Empty pieces are dropped: "a,,b" split at ',' gives "a" and "b", and empty text gives an empty
// list. The text must not be an element of out, which is cleared first.
void SplitString(std::vector<std::string>& out, const std::string& text, char sep) {
  out.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t p = text.find(sep, start);
    if (p == std::string::npos) p = text.size();
    if (p > start) out.emplace_back(text, start, p - start);
    start = p + 1;
  }
}

namespace pf {

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool MakeDirs(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Ask the disk rather than use the result above, which is false when the folder was already
  // there.
  return fs::is_directory(dir, ec);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

FileStamp StampOfFile(const std::string& path) {
  FileStamp s;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
  s.exists = true;
  s.size = static_cast<long long>(st.st_size);
  s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  // Tells a file replaced by rename from its predecessor even when size and time are equal.
  s.inode = static_cast<long long>(st.st_ino);
  return s;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  // An empty file sets the fail bit on ss, not on in, so it still counts as read.
  return !in.bad();
}

void RemoveSaveLeftovers(const std::string& path) {
  const fs::path p(path);
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  const std::string prefix = "." + p.filename().string() + ".";
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  const auto now = std::chrono::system_clock::now();
  for (const fs::directory_entry& e : it) {
    const std::string name = e.path().filename().string();
    // mkstemp's six letters and digits after the prefix.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    bool generated = true;
    for (size_t i = prefix.size(); i < name.size(); ++i)
      generated = generated && std::isalnum(static_cast<unsigned char>(name[i]));
    if (!generated) continue;
    const int fd = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    // A save writing its file holds a lock on it, which goes with the
    // process that held it; a file just made, before its lock is taken, is
    // younger than any left behind.
    struct stat st{};
    const bool old = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                     now - std::chrono::system_clock::from_time_t(st.st_mtime) > std::chrono::seconds(2);
    // LOCK_NB makes this give up at once while a running save holds the lock, instead of waiting
    // for it.
    if (old && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(e.path().c_str());
    ::close(fd);
  }
}

// The new content goes to a temporary file in the same folder, because rename cannot cross file
// systems. A failure returns false and leaves the old file as it was; err may be null.
bool WriteFileAtomic(const std::string& path, const std::string& data, std::string* err) {
  auto fail = [&](const std::string& what) {
    // Reads errno when called, so the failure paths below save it before their cleanup calls can
    // overwrite it.
    if (err) *err = what + ": " + std::strerror(errno);
    return false;
  };
  RemoveSaveLeftovers(path);
  fs::path p(path);
  std::string tmpl = (p.has_parent_path() ? p.parent_path().string() + "/" : std::string()) + "." +
                     p.filename().string() + ".XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  // mkstemp writes the chosen name over the six X's, hence the writable, terminated buffer.
  int fd = mkstemp(buf.data());
  if (fd < 0) return fail(path);
  // Held until the file is renamed or removed: a save killed part way lets
  // it go, which tells the next save its file is a leftover.
  ::flock(fd, LOCK_EX | LOCK_NB);
  std::string tmp(buf.data());
  const char* q = data.data();
  size_t left = data.size();
  // write may take less than it was given, so go on from where it stopped. Empty data skips the
  // loop and saves an empty file.
  while (left > 0) {
    ssize_t n = ::write(fd, q, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      errno = e;
      return fail(path);
    }
    q += n;
    left -= static_cast<size_t>(n);
  }
  // Keep the permissions of the file being replaced.
  struct stat st;
  // mkstemp creates the file readable by its owner alone, so a new file needs its mode set too.
  if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  else ::fchmod(fd, 0644);
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    errno = e;
    return fail(path);
  }
  // Comes after the flush, so the name does not move to content that is still on its way to disk.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    errno = e;
    return fail(path);
  }
  return true;
}

}  // namespace pf
