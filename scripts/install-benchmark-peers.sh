#!/usr/bin/env bash
# Installs the Debian compressors that the side-by-side benchmark (vuskcomp-harness --bench)
# runs against ours, and perf for profiling the hosted plug-in. Only the benchmark needs them:
# the build and the tests never do, and the benchmark skips a peer that is missing. Safe to
# run again.
set -euo pipefail

exec "$(dirname "$0")/install-packages.sh" lsp-plugins-lv2 calf-plugins zam-plugins x42-plugins linux-perf
