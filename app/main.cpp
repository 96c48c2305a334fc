// lumo: the game. Parses the command line and hands over to the Runner.
#include "app/options.h"
#include "app/runner.h"

int main(int argc, char** argv) {
  app::ParsedOptions parsed = app::ParseOptions(argc, argv);
  if (parsed.exit_code) return *parsed.exit_code;
  app::Runner runner(parsed.options);
  if (!runner.Start()) return 2;
  return runner.Run();
}
