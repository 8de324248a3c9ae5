#!/usr/bin/env bash
# Mutation testing of the shared code: every folder, or those named
# (framework, feedback, explain, platform); the options are mutate.py's
# (--sample K runs one mutant in K, --workers N copies of the tree).
set -euo pipefail
exec python3 "$(dirname "$0")/mutate.py" "$@"
