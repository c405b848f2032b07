#!/usr/bin/env bash
# The LV2 plug-in in Debian's Ardour 7.3, driven headless by ardour7-lua (ardour-session.lua)
# with JACK's dummy backend: the generic view's values at insertion (the defaults, not 0), after
# four are set as a user sets them, and after the session is saved and reopened; the plug-in's
# own state in the saved session holds the set values; Ardour logs no "property change for
# property with no control".
#
#   ardour.sh BUNDLE
#
# Optional: skipped (77) when Ardour (Debian package ardour) or JACK (jackd2) is not installed.
# Exit codes: 0 pass, 1 fail, 77 skipped.
set -uo pipefail

bundle=${1:?bundle}
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "FAIL ardour: $*"; exit 1; }
skip() { echo "SKIP ardour: $*"; exit 77; }
need() { command -v "$1" >/dev/null 2>&1 || skip "$1 is not installed (Debian package $2)"; }
need ardour7-lua ardour
need jackd jackd2
need jack_wait jackd2

[ -f "$bundle/manifest.ttl" ] || fail "no LV2 bundle at $bundle"
bundle=$(cd "$bundle" && pwd)

work=$(mktemp -d)
jack_pid=""
cleanup() {
    [ -n "$jack_pid" ] && { kill -TERM "$jack_pid" 2>/dev/null; wait "$jack_pid" 2>/dev/null; }
    rm -rf "$work"
}
trap cleanup EXIT

# A private home (Ardour's configuration and caches) and only the build's LV2 folder.
export HOME="$work/home" LV2_PATH="$(dirname "$bundle")" SESSION="$work/session"
mkdir -p "$HOME"
export JACK_DEFAULT_SERVER="vuskcomp-ardour-$$" JACK_NO_AUDIO_RESERVATION=1
start_jack() {
    # A long client timeout: on a busy machine JACK would otherwise drop Ardour (a zombie client
    # processes nothing more) while it loads the plug-in.
    jackd --no-realtime -t 20000 --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.txt" 2>&1 &
    jack_pid=$!
    jack_wait --wait --timeout 10 >/dev/null 2>&1 || { cat "$work/jackd.txt"; fail "the JACK server did not start"; }
}

stop_jack() {
    kill -TERM "$jack_pid" 2>/dev/null
    wait "$jack_pid" 2>/dev/null
    jack_pid=""
}

# JACK still drops Ardour now and then on a loaded machine; the script then reports that the
# engine stopped processing, and the session is made again from the start (at most 3 times).
for attempt in 1 2 3; do
    rm -rf "$SESSION"
    start_jack
    PHASE=create timeout 120 ardour7-lua "$here/ardour-session.lua" >"$work/create.txt" 2>&1 && break
    grep -q "the audio engine stopped processing" "$work/create.txt" || { cat "$work/create.txt"; fail "the session could not be created"; }
    echo "attempt $attempt: JACK stopped running Ardour; again"
    stop_jack
    [ "$attempt" -lt 3 ] || fail "JACK stopped running Ardour in 3 attempts"
done
PHASE=reopen timeout 120 ardour7-lua "$here/ardour-session.lua" >"$work/reopen.txt" 2>&1 || { cat "$work/reopen.txt"; fail "the session could not be reopened"; }
cat "$work/create.txt" "$work/reopen.txt" | grep -E '^(--|in  |out )'

# The value Ardour holds for a control, in the section that follows a "-- TITLE" line.
value_in() {
    awk -v section="$1" -v label="$2" '
        /^-- / { inside = (index($0, section) > 0) }
        inside && $1 == "in" { name = substr($0, 5, 12); sub(/ +$/, "", name); if (name == label) { split (substr ($0, 17), rest, " "); print rest[1]; exit } }' "$3"
}

check() { # section file label expected
    local value
    value=$(value_in "$1" "$3" "$2")
    [ -n "$value" ] || fail "$1: Ardour shows no control '$3'"
    awk -v a="$value" -v b="$4" 'BEGIN { d = a - b; exit !(d < 1e-3 && d > -1e-3) }' || fail "$1: Ardour shows $3 = $value, expected $4"
}

labels=("Input" "Output" "Attack" "Release" "Ratio" "Mix" "Auto Trim" "In")
defaults=(28 0 450 450 0 100 1 1)
set_values=(40 0 450 450 3 84 0 1)
for i in "${!labels[@]}"; do
    check "at insertion" "$work/create.txt" "${labels[$i]}" "${defaults[$i]}"
    check "after setting" "$work/create.txt" "${labels[$i]}" "${set_values[$i]}"
    check "after reopening" "$work/reopen.txt" "${labels[$i]}" "${set_values[$i]}"
done

! grep -qi "property change for property with no control" "$work/create.txt" "$work/reopen.txt" \
    || fail "Ardour logs property changes for properties with no control"

# The plug-in's own state, as Ardour saved it through the state interface: the state folder
# the session names (Ardour keeps earlier ones beside it).
state_dir=$(grep -o 'state-dir="[^"]*"' "$SESSION/session.ardour" | head -n 1 | cut -d'"' -f2)
[ -n "$state_dir" ] || fail "the session names no plug-in state folder"
state=$(find "$SESSION/plugins" -path "*/$state_dir/state.ttl" | head -n 1)
[ -n "$state" ] || fail "the session holds no plug-in state"
python3 - "$state" <<'PY' || fail "the plug-in's saved state does not hold the values set in Ardour"
import re, sys
text = open(sys.argv[1]).read()
blob = re.search(r'StateString>\s*"([^"]+)"', text).group(1)
size, _, digits = blob.partition(".")
alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = sum(alphabet.index(c) << (6 * i) for i, c in enumerate(digits))
xml = (bits & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")[8:].decode()
values = dict(re.findall(r'<PARAM id="(\w+)" value="([^"]+)"', xml))
print("plug-in state:", values)
expected = {"input": 40, "ratio": 3, "mix": 0.84, "trim": 0}
sys.exit(0 if all(abs(float(values[k]) - v) < 1e-3 for k, v in expected.items()) else 1)
PY

echo "PASS ardour: Ardour 7.3 shows the defaults at insertion, the values set, and the same after reopening; the plug-in's state holds them"
