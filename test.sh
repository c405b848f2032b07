#!/usr/bin/env bash
# Builds whatever is missing and runs every test through ctest (under a virtual X display,
# since the editor tests draw real components). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
build_dir=${VUSKCOMP_BUILD_DIR:-$root/build}

"$root/scripts/install-packages.sh"
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir"

cd "$build_dir"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j2 --timeout 300
