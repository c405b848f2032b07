#!/usr/bin/env bash
# Runs a command with TMPDIR pointed at an empty folder of its own, and fails if the command
# leaves anything in it: a host run must clean up after itself, its child processes included.
#
#   leaves-no-files.sh COMMAND [ARG...]
#
# Exit code: the command's (77: skipped), or 1 where it passed but left files behind.
set -uo pipefail

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

TMPDIR=$tmp "$@"
status=$?

left=$(find "$tmp" -mindepth 1 -maxdepth 1)
if [ -n "$left" ]; then
    echo "left behind in TMPDIR:"
    echo "$left"
    [ "$status" -eq 0 ] || [ "$status" -eq 77 ] && status=1
fi

exit "$status"
