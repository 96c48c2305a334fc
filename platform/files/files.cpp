/*
 * Resolves the program's folders and reads, replaces and deletes whole files on top of POSIX
 * calls. Folder lookups share one mutex-guarded override and fall back to environment variables
 * when it is empty. Both write methods go through AtomicWrite, which checks the target, makes the
 * folder, fills a temporary file and renames it. Both read methods go through ReadWhole, which
 * accepts regular files only. Failed system calls come back as results with the system's reason.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace lumo {
namespace {

namespace fs = std::filesystem;

struct FolderState {
  std::mutex mutex;
  fs::path data_dir;  // empty: defaults from the environment
};

FolderState& Folders() {
  // Created on first use, so it is ready even when another static initializer asks for a folder.
  static FolderState state;
  return state;
}

fs::path EnvPath(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset.
  return value && *value ? fs::path(value) : fs::path();
}

fs::path Home() {
  fs::path home = EnvPath("HOME");
  return home.empty() ? fs::temp_directory_path() : home;
}

// XDG says a relative value must be ignored.
fs::path XdgFolder(const char* variable, const char* fallback) {
  fs::path base = EnvPath(variable);
  // The fallback is joined to the home folder: with HOME=/home/u and no XDG_CACHE_HOME, caches go
  // to /home/u/.cache/lumo.
  if (base.empty() || base.is_relative()) base = Home() / fallback;
  return base / "lumo";
}

std::string Reason(const char* what, const fs::path& path, int err) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

// write() may take only part of the data, so the loop moves on by what was accepted. A call
// interrupted by a signal is repeated.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

FileResult AtomicWrite(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  if (FileResult target = Files::CheckWriteTarget(path); !target) return target;
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  if (FileResult made = Files::CreateFolder(folder); !made) return made;

  static std::atomic<unsigned> counter{0};
  fs::path temp = path;
  // The process id keeps programs apart and the counter keeps calls within this one apart, so two
  // threads writing the same target do not share a temporary file.
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);

  // O_EXCL makes the open fail if the name exists, so a leftover file is not written into.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(Reason("cannot create", temp, errno));
  if (!WriteAll(fd, data, size) || ::fsync(fd) != 0) {
    // Saved at once, because close and unlink may overwrite errno.
    int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return Fail(Reason("cannot write", temp, err));
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return Fail(Reason("cannot close", temp, err));
  }
  // Looked at again right before the rename: it replaces whatever is there by then.
  if (FileResult target = Files::CheckWriteTarget(path); !target) {
    ::unlink(temp.c_str());
    return target;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return Fail(Reason("cannot replace", path, err));
  }
  // The rename is only durable once the folder entry is on disk too.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new contents are already in place by now, so a folder that cannot be opened or synced does
  // not turn the write into a failure.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

template <typename Container>
Result<Container> ReadWhole(const fs::path& path, int* error_number = nullptr) {
  if (error_number) *error_number = 0;
  // Not blocking: a pipe in the file's place must not hang the reader (a regular file never blocks).
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (error_number) *error_number = errno;
    return Fail(Reason("cannot open", path, errno));
  }
  struct stat info {};
  // Asks the open descriptor, not the path, so the file checked is the very file read below.
  if (::fstat(fd, &info) != 0) {
    int err = errno;
    ::close(fd);
    if (error_number) *error_number = err;
    return Fail(Reason("cannot read", path, err));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    if (error_number) *error_number = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return Fail("cannot read " + path.string() + ": " + KindOf(info.st_mode) + " is there, not a file");
  }
  Container out;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      if (error_number) *error_number = err;
      ::close(fd);
      return Fail(Reason("cannot read", path, err));
    }
    // Reads until the end is reported instead of relying on the size from fstat, so a file that
    // grows meanwhile is handled too.
    if (n == 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  ::close(fd);
  return out;
}

}  // namespace

fs::path Files::DataPath() {
  auto& s = Folders();
  std::lock_guard lock(s.mutex);
  return s.data_dir.empty() ? XdgFolder("XDG_DATA_HOME", ".local/share") : s.data_dir;
}

fs::path Files::CachePath() {
  auto& s = Folders();
  std::lock_guard lock(s.mutex);
  return s.data_dir.empty() ? XdgFolder("XDG_CACHE_HOME", ".cache") : s.data_dir / "cache";
}

fs::path Files::StreamingAssetsPath() {
  fs::path assets = EnvPath("LUMO_ASSETS");
  if (assets.empty()) assets = LUMO_ASSETS_DIR;
  return assets / "StreamingAssets";
}

void Files::SetDataDir(const fs::path& dir) {
  auto& s = Folders();
  std::lock_guard lock(s.mutex);
  // Made absolute now, so a later change of the working directory does not move the data. Empty
  // stays empty, which is the sign for the defaults.
  s.data_dir = dir.empty() ? fs::path() : fs::absolute(dir);
}

void Files::Reset() { SetDataDir({}); }

bool Files::Exists(const fs::path& path) {
  // The overload with an error code does not throw on a failed lookup; such a path reads as not
  // existing.
  std::error_code ec;
  return fs::exists(path, ec);
}

FileResult Files::CheckWriteTarget(const fs::path& path) {
  struct stat info {};
  // Nothing there, or nothing to be learnt: the write itself answers with its own reason.
  if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
  return Fail("cannot write " + path.string() + ": " + KindOf(info.st_mode) + " is there, not a file");
}

FileResult Files::CreateFolder(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return {};
  fs::create_directories(path, ec);
  if (ec) return Fail("cannot create folder " + path.string() + ": " + ec.message());
  // Confirms the outcome itself: ok is returned only if a folder is really at the path.
  if (!fs::is_directory(path, ec)) return Fail("cannot create folder " + path.string() + ": not a folder");
  return {};
}

Result<std::string> Files::ReadText(const fs::path& path, int* error_number) {
  return ReadWhole<std::string>(path, error_number);
}

Result<std::vector<std::uint8_t>> Files::ReadBytes(const fs::path& path) {
  return ReadWhole<std::vector<std::uint8_t>>(path);
}

FileResult Files::WriteText(const fs::path& path, std::string_view text) {
  return AtomicWrite(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

FileResult Files::WriteBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
  return AtomicWrite(path, bytes.data(), bytes.size());
}

FileResult Files::Delete(const fs::path& path) {
  // ENOENT means the file is already gone, which is the wanted state.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Fail(Reason("cannot delete", path, errno));
  return {};
}

}  // namespace lumo
