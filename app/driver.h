// The test driver (lumo --drive): JSON lines in on standard input, one JSON answer per line out.
//
// Every answer is one line: {"ok":true,...} or {"ok":false,"error":"..."}. A request's "id", if any, is
// echoed. A malformed line or an unknown command answers an error and the driver goes on; blank lines are
// skipped; end of input quits as the app would. Commands that run frames run them through the Runner, so
// time advances exactly as in any headless run. The protocol is described in README.md; other kinds add
// commands and object probes through lumo::DriverProbes (platform/app.h).
#pragma once

#include <cstdio>
#include <string>

#include "platform/json.h"

namespace app {

class Runner;

class Driver {
 public:
  // Answers go to `out` (the real standard output).
  Driver(Runner& runner, std::FILE* out);

  // Reads requests until end of input or "quit"; the exit code.
  int Run();

  // The answer to one request line (also used by tests in-process).
  lumo::Json Handle(const std::string& line);
  // The answer to one request already parsed: what the bot asks in process, through the same command table.
  lumo::Json Answer(const lumo::Json& request);

 private:
  lumo::Json Dispatch(const lumo::Json& request);
  lumo::Json State();
  lumo::Json WaitUntil(const lumo::Json& request);
  lumo::Json Find(const lumo::Json& request);
  lumo::Json Tree();
  lumo::Json Texts();
  // No transition runs and nothing above the scene takes the pointer.
  static bool Interactive();
  lumo::Json Tap(const lumo::Json& request);
  lumo::Json Drag(const lumo::Json& request);
  lumo::Json Key(const lumo::Json& request);
  lumo::Json SetPref(const lumo::Json& request);
  lumo::Json Prefs();
  lumo::Json LogLines(const lumo::Json& request);
  lumo::Json AppEvent(const lumo::Json& request);
  void RunFrames(long long frames);

  Runner& runner_;
  std::FILE* out_ = nullptr;
  bool quit_ = false;
};

}  // namespace app
