// A folder of the fuzz run's own, removed at exit. Its path is the same in every run (a
// path with random or per-process characters takes other branches in the code that reads
// it); a second process of the same target at once takes the next free number.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& FuzzWorkDir(const char* target) {
  // Kept to the end of the process: the exit handler below still reads it.
  static const std::string* dir = [target] {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    fs::path base = fs::path(tmp && *tmp ? tmp : "/tmp") / ("pm-fuzz-" + std::string(target) + "-");
    for (int i = 0;; ++i) {
      fs::path p = base.string() + std::to_string(i);
      std::error_code ec;
      fs::create_directory(p, ec);
      fs::permissions(p, fs::perms::owner_all, ec);
      // The lock is held until the process ends: its descriptor stays open on purpose.
      int fd = ::open((p / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) std::abort();
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        continue;
      }
      for (const auto& e : fs::directory_iterator(p))
        if (e.path().filename() != ".lock") fs::remove_all(e.path(), ec);
      return new std::string(p.string() + "/");
    }
  }();
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code e;
      std::filesystem::remove_all(*dir, e);
    });
    return true;
  }();
  (void)cleanup;
  return *dir;
}
