#!/usr/bin/env bash
# Installs the Debian compressors that the side-by-side benchmark (vuskcomp-harness --bench)
# runs against ours, and perf for profiling the hosted plug-in. Only the benchmark needs them:
# the build and the tests never do, and the benchmark skips a peer that is missing. Safe to
# run again.
set -euo pipefail

packages=(lsp-plugins-lv2 calf-plugins zam-plugins x42-plugins linux-perf)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
