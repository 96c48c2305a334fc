#!/usr/bin/env bash
# Builds the release program (and the assets it loads, nothing else) and runs it; arguments go to lumo (for
# example --headless --seconds 2). Everything the build says goes to standard error, so standard output is
# the program's own: with --headless --drive, pure JSON lines.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh >&2
cmake --preset release >&2
cmake --build --preset release --target lumo >&2
exec build/release/app/lumo "$@"
