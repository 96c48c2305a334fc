// Running the real lumo program from a test: a fresh data folder, the program as a child process with its
// standard input and output on pipes and its standard error in a file, and its driver's answers parsed.
//
// Sections:
//   1. Folders and files
//   2. Waiting and reading with a deadline
//   3. A child process
//   4. Whole runs
//   5. Driver sessions
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/json.h"

extern char** environ;

namespace lumo_test {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------------------
// 1. Folders and files
// ---------------------------------------------------------------------------------------------------------

// A new, empty folder under the system's temporary folder, named "<prefix>-XXXXXX"; empty on failure.
inline fs::path MakeTempFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Removes a folder and everything in it; nothing happens for an empty path or a folder already gone.
inline void RemoveFolder(const fs::path& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// A test with a fresh folder of its own in `dir_`, removed with everything in it after the test.
class FreshFolderTest : public ::testing::Test {
 protected:
  // `prefix` names the folder, so one left behind by a crash tells which test made it.
  explicit FreshFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override {
    dir_ = MakeTempFolder(prefix_);
    ASSERT_FALSE(dir_.empty()) << "cannot make a temporary folder";
  }
  void TearDown() override { RemoveFolder(dir_); }

  fs::path dir_;  // the test's own folder

 private:
  std::string prefix_;
};

// The whole text of a file; "" when it cannot be read.
inline std::string ReadFile(const fs::path& file) {
  std::ifstream f(file);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// ---------------------------------------------------------------------------------------------------------
// 2. Waiting and reading with a deadline
// ---------------------------------------------------------------------------------------------------------

// Reads one line from `fd` within `seconds`, keeping what follows it in `buffer`; "" on timeout or end of
// input.
inline std::string ReadLine(int fd, std::string& buffer, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (auto nl = buffer.find('\n'); nl != std::string::npos) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return "";
    char chunk[4096];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

// Waits for a child for up to `seconds`; its exit code, or -1 when it did not end in time (it is then
// killed) or ended by a signal.
inline int WaitFor(pid_t pid, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---------------------------------------------------------------------------------------------------------
// 3. A child process
// ---------------------------------------------------------------------------------------------------------

// A program started with its standard input and output on pipes and its standard error in a file. Ending
// it closes its input and gives it 10 s to quit before it is killed.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() {
    CloseInput();
    if (pid_ > 0) lumo_test::WaitFor(pid_, 10);
    if (from_ >= 0) close(from_);
  }

  // Starts `program` with `args` (after the program name), standard error into `stderr_file`, with `env`
  // as its whole environment or else this process's own. False when it could not be started.
  bool Start(const std::string& program, const std::vector<std::string>& args, const fs::path& stderr_file,
             const std::optional<std::vector<std::string>>& env = std::nullopt) {
    stderr_file_ = stderr_file;
    // Both pipes close on exec: the child keeps only the ends moved onto its 0 and 1, so a second child
    // started meanwhile cannot hold this one's input open.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return false;
    }
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = env.value_or(std::vector<std::string>{});
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), env ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
      pid_ = 0;
      close(in[1]);
      close(out[0]);
      return false;
    }
    to_ = in[1];
    from_ = out[0];
    return true;
  }

  // True while the child has been started, not yet waited for, and its input is open.
  bool running() const { return pid_ > 0 && to_ >= 0; }
  // The child's process id while it has not been waited for (signals), else 0.
  pid_t pid() const { return pid_; }

  // Writes all of `text` to the child's input; false when it could not (the child closed it, or quit).
  bool Write(std::string_view text) {
    if (to_ < 0) return false;
    // A child that has gone makes the write fail with EPIPE; SIGPIPE is held back meanwhile, so it cannot
    // end the test program, and taken off again if the write raised it.
    sigset_t pipe_signal, before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    bool complete = true;
    for (std::size_t written = 0; written < text.size();) {
      ssize_t n = write(to_, text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        complete = false;
        if (n < 0 && errno == EPIPE && !sigismember(&before, SIGPIPE)) {
          timespec now{};
          sigtimedwait(&pipe_signal, nullptr, &now);
        }
        break;
      }
      written += static_cast<std::size_t>(n);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return complete;
  }

  // Closes the child's input: the end of its requests.
  void CloseInput() {
    if (to_ >= 0) close(to_);
    to_ = -1;
  }

  // Everything the child writes to its output until it closes it.
  std::string ReadAll() {
    std::string text;
    if (from_ < 0) return text;
    char buffer[4096];
    for (;;) {
      ssize_t n = read(from_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

  // The next line of the child's output, without its newline; "" when none came within `seconds`.
  std::string ReadLine(double seconds) { return from_ < 0 ? "" : lumo_test::ReadLine(from_, buffer_, seconds); }

  // Waits for the child to end however long it takes; its exit code, or -1 when a signal ended it.
  int Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Waits for the child for up to `seconds` (see WaitFor above); its exit code or -1.
  int WaitFor(double seconds) {
    if (pid_ <= 0) return -1;
    int code = lumo_test::WaitFor(pid_, seconds);
    pid_ = 0;
    return code;
  }

  // What the child wrote to its standard error so far.
  std::string Stderr() const { return ReadFile(stderr_file_); }

 private:
  pid_t pid_ = 0;
  int to_ = -1;
  int from_ = -1;
  std::string buffer_;  // output read past the last line handed out
  fs::path stderr_file_;
};

// ---------------------------------------------------------------------------------------------------------
// 4. Whole runs
// ---------------------------------------------------------------------------------------------------------

// What one run of the program left behind.
struct RunResult {
  int exit_code = -1;               // -1 when it could not start or a signal ended it
  std::string out;                  // standard output
  std::string err;                  // standard error
  std::vector<lumo::Json> answers;  // in driver mode: every line of standard output, parsed
  bool only_json = true;            // in driver mode: every line of standard output was a JSON answer
};

// Runs `program` with `args` (after the program name) to its end, feeding it `input` and then the end of
// its input; its standard error goes to `stderr_file`. With --drive among the arguments, standard output is
// the driver's answers only: each line is parsed, and one that is not a JSON object with "ok" fails the
// test and is left out of the answers.
inline RunResult Run(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                     const fs::path& stderr_file) {
  RunResult r;
  Process child;
  if (!child.Start(program, args, stderr_file)) {
    ADD_FAILURE() << "cannot start " << program;
    return r;
  }
  // Requests are small; the answers are read after all are written (the pipe holds them).
  child.Write(input);
  child.CloseInput();
  r.out = child.ReadAll();
  r.exit_code = child.Wait();
  r.err = child.Stderr();
  if (std::find(args.begin(), args.end(), "--drive") == args.end()) return r;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    auto j = lumo::ParseJson(line);
    if (!j || !j->is_object() || !j->contains("ok")) {
      r.only_json = false;
      ADD_FAILURE() << "not a JSON answer on stdout: " << line;
      continue;
    }
    r.answers.push_back(*j);
  }
  return r;
}

#ifdef LUMO_EXECUTABLE
// Runs the lumo program of this build (see Run above).
inline RunResult RunLumo(const std::vector<std::string>& args, const std::string& input, const fs::path& stderr_file) {
  return Run(LUMO_EXECUTABLE, args, input, stderr_file);
}
#endif

// ---------------------------------------------------------------------------------------------------------
// 5. Driver sessions
// ---------------------------------------------------------------------------------------------------------

// The arguments of a headless driver run on the data folder `data`.
inline std::vector<std::string> DriveArgs(const fs::path& data) {
  return {"--headless", "--drive", "--data-dir", data.string()};
}

// The driver's input for these requests, one line each, and a final quit.
inline std::string DriverInput(const std::vector<lumo::Json>& requests) {
  std::string input;
  for (const lumo::Json& r : requests) input += lumo::DumpJson(r) + "\n";
  input += "{\"cmd\":\"quit\"}\n";
  return input;
}

#ifdef LUMO_EXECUTABLE
// Drives a headless lumo on the data folder `folder`/data with these requests and a final quit, standard
// error in `folder`/stderr.txt. The run must end cleanly with one answer per request and one for the quit;
// answers the parsed answers, always that many (missing ones are null).
inline std::vector<lumo::Json> DriveSession(const fs::path& folder, const std::vector<lumo::Json>& requests) {
  RunResult r = RunLumo(DriveArgs(folder / "data"), DriverInput(requests), folder / "stderr.txt");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.answers.size(), requests.size() + 1) << r.out;
  r.answers.resize(requests.size() + 1);
  return r.answers;
}
#endif

}  // namespace lumo_test
