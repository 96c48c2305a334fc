#!/usr/bin/env bash
# Builds the release program and runs it; arguments go to lumo (for example --headless --seconds 2).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/app/lumo "$@"
