#!/usr/bin/env bash
# Outside LV2 tools against the built LV2 bundle.
#
#   lv2-tools.sh lv2info  BUNDLE  lilv's lv2info shows the plug-in, its class (Compressor), its
#                                 maker's e-mail address, its eight parameters as control input
#                                 ports with their defaults, its two meter output ports, its
#                                 latency port, and the factory presets of
#                                 presets/factory-presets.json, no other
#   lv2-tools.sh validate BUNDLE  the bundle's Turtle files pass sord_validate with the LV2
#                                 standard's own bundles as schemas (errors listed in
#                                 lv2-known-metadata-issues.txt are reported as KNOWN; any other
#                                 error fails)
#   lv2-tools.sh foreign  BUNDLE  validate still passes with a bundle of broken metadata from
#                                 another vendor in the system's LV2 folder
#   lv2-tools.sh jalv     BUNDLE  jalv runs the plug-in for a few seconds in a private JACK server
#                                 (dummy backend), lists the eight controls at their defaults, and
#                                 tells JACK a latency of 49 samples
#
# Exit codes: 0 pass, 1 fail, 77 skipped (a tool is not installed; the message names its package).
set -uo pipefail

mode=${1:?mode}
bundle=${2:?bundle}
here=$(cd "$(dirname "$0")" && pwd)
uri="urn:vusk:zara-devaz"
expected_latency=49
parameter_ids=(input output attack release ratio mix trim active)
# The defaults a host shows at insertion, in the ports' units (mix in %), in the order above.
parameter_defaults=(28 0 450 450 0 100 1 1)
meter_ids=(gain_reduction output_level)

fail() { echo "FAIL $mode: $*"; exit 1; }
pass() { echo "PASS $mode${1:+: $1}"; exit 0; }
skip() { echo "SKIP $mode: $*"; exit 77; }
need() { command -v "$1" >/dev/null 2>&1 || skip "$1 is not installed (Debian package $2)"; }

[ -d "$bundle" ] || fail "no bundle at $bundle"
[ -f "$bundle/manifest.ttl" ] || fail "no manifest.ttl in $bundle"
bundle=$(cd "$bundle" && pwd)

# The system's LV2 folder: where Debian's lv2-dev installs the LV2 standard's own bundles, and
# where other vendors' plug-ins live too. Overridden only by the foreign-bundle test.
system_lv2=${VUSKCOMP_LV2_SYSTEM_DIR:-/usr/lib/lv2}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"

# The LV2 standard's own bundles: the ones Debian's lv2-dev installs, found by name in the system
# folder. Other vendors' bundles there (plug-ins, their own extensions) are never among them.
spec_bundles() {
    command -v dpkg-query >/dev/null 2>&1 || skip "dpkg-query is not available to list the LV2 standard's own bundles"
    local names
    names=$(dpkg-query -L lv2-dev 2>/dev/null | sed -nE 's|^/usr/lib/lv2/([^/]+\.lv2)$|\1|p' | sort -u)
    [ -n "$names" ] || skip "the LV2 standard's own bundles are not installed (Debian package lv2-dev)"
    local name
    for name in $names; do
        [ -d "$system_lv2/$name" ] && echo "$system_lv2/$name"
    done
}

# Only the build's LV2 folder and the LV2 standard's own bundles: no installed copy of the plug-in
# can stand in for the one under test, and no other vendor's bundle is loaded. A private home
# keeps ~/.lv2 out as well.
specs="$work/lv2-specs"
mkdir -p "$specs"
mapfile -t spec_dirs < <(spec_bundles)
for dir in "${spec_dirs[@]}"; do ln -s "$dir" "$specs/"; done
export LV2_PATH="$(dirname "$bundle"):$specs"

run_lv2info() {
    need lv2info lilv-utils
    local out="$work/lv2info.txt" description="$work/description.ttl"

    lv2info "$uri" >"$out" 2>&1 || { cat "$out"; fail "lv2info exited with an error"; }
    # lv2info's listing shows ports only; its Turtle description of the plug-in (-p) carries
    # the parameters, which this plug-in exposes as patch:writable properties.
    lv2info -p "$description" "$uri" >/dev/null 2>&1 || fail "lv2info -p exited with an error"
    cat "$out"

    grep -q "^$uri\$" "$out" || fail "lv2info does not list $uri"
    grep -Eq "^[[:space:]]+Name:[[:space:]]+VUSK ZARA DEVAZ\$" "$out" || fail "the name is not VUSK ZARA DEVAZ"
    local bundle_uri="file://${bundle// /%20}/"
    grep -Fq "Bundle:            $bundle_uri" "$out" || fail "the plug-in does not come from $bundle_uri"
    # Hosts file the plug-in by its class; the e-mail is an address, not a path in the bundle.
    grep -Eq "^[[:space:]]+Class:[[:space:]]+Compressor Plugin\$" "$out" || fail "the plug-in's class is not Compressor Plugin"
    grep -Eq "^[[:space:]]+Author Email:[[:space:]]+mailto:support@vusk-audio\.example\$" "$out" \
        || fail "the author's e-mail is not mailto:support@vusk-audio.example"

    # Every parameter is a control input port with its default, every meter a control output.
    port_is() {
        awk -v symbol="$1" -v direction="$2" '
            /^[[:space:]]*Port [0-9]+:/ { if (inside) exit; control = io = 0; def = "" }
            /ControlPort/ { control = 1 }
            $0 ~ direction { io = 1 }
            /^[[:space:]]+Default:/ { def = $2 }
            $0 ~ ("Symbol:[[:space:]]+" symbol "$") { inside = 1 }
            END { if (inside && control && io) { print (def == "" ? "none" : def); exit 0 } exit 1 }' "$out"
    }
    local i id default
    for i in "${!parameter_ids[@]}"; do
        id=${parameter_ids[$i]}
        default=$(port_is "$id" InputPort) || fail "parameter '$id' is not a control input port"
        awk -v a="$default" -v b="${parameter_defaults[$i]}" 'BEGIN { d = a - b; exit !(d < 1e-3 && d > -1e-3) }' \
            || fail "parameter '$id' has the default $default, expected ${parameter_defaults[$i]}"
    done
    for id in "${meter_ids[@]}"; do
        port_is "$id" OutputPort >/dev/null || fail "meter '$id' is not a control output port"
    done
    ! grep -q "patch#writable" "$description" || fail "parameters are still patch properties as well"
    # lv2info lists presets under "Presets:", up to the next blank line: exactly the table's.
    local listed expected
    listed=$(awk '/^[[:space:]]+Presets:/ { inside = 1; sub(/^[[:space:]]+Presets:[[:space:]]*/, ""); if ($0 != "") print; next }
                  inside && NF == 0 { exit }
                  inside { sub(/^[[:space:]]+/, ""); print }' "$out" | sort)
    expected=$(preset_table | cut -f1 | sort)
    [ "$listed" = "$expected" ] || fail "lv2info lists the presets [$(echo $listed)], the table has [$(echo $expected)]"

    # The latency port: an output control port with the symbol "latency" that reports latency.
    local latency_port
    latency_port=$(grep -E "^[[:space:]]+Has latency:" "$out" | sed -nE 's/.*reported by port ([0-9]+).*/\1/p')
    [ -n "$latency_port" ] || fail "lv2info shows no latency port"
    awk -v port="Port $latency_port:" '
        $0 ~ "^[[:space:]]*Port [0-9]+:" { inside = (index($0, port) > 0) }
        inside && /Symbol:[[:space:]]+latency$/ { symbol = 1 }
        inside && /OutputPort/ { output = 1 }
        inside && /ControlPort/ { control = 1 }
        inside && /reportsLatency/ { reports = 1 }
        END { exit !(symbol && output && control && reports) }' "$out" \
        || fail "port $latency_port is not an output control port 'latency' with lv2:reportsLatency"

    pass "plug-in from the build's bundle, class Compressor, ${#parameter_ids[@]} parameter ports at their defaults, ${#meter_ids[@]} meter ports, latency reported by port $latency_port, $(echo "$expected" | wc -l) factory presets"
}

# sord_validate prints each error as a message line followed by subject, predicate and object;
# one line per error, blank nodes made comparable.
normalise_errors() {
    awk '
        /^error: / { if (entry != "") print entry; sub(/^error: /, ""); entry = $0; next }
        /^Found [0-9]+ errors/ { next }
        entry != "" && NF > 0 { gsub(/^[[:space:]]+|[[:space:]]+$/, ""); if ($0 ~ /^b[0-9]+$/) $0 = "_:b"; entry = entry " | " $0 }
        END { if (entry != "") print entry }'
}

run_validate() {
    need sord_validate sordi
    [ -f "$specs/core.lv2/lv2core.ttl" ] || skip "the LV2 core bundle is not installed (Debian package lv2-dev)"

    # The schemas: every Turtle file of the LV2 standard's own bundles, as lv2_validate uses
    # (called directly: lv2_validate splits paths that contain spaces).
    local schemas ours
    mapfile -t schemas < <(find -L "$specs" -mindepth 2 -maxdepth 2 -name '*.ttl' | sort)
    mapfile -t ours < <(find "$bundle" -maxdepth 1 -name '*.ttl' | sort)
    [ ${#ours[@]} -gt 0 ] || fail "no Turtle files in $bundle"

    local out="$work/validate.txt"
    sord_validate "${schemas[@]}" "${ours[@]}" >"$out" 2>&1
    local status=$?

    local known="$here/lv2-known-metadata-issues.txt" found="$work/errors.txt"
    normalise_errors <"$out" | sort -u >"$found"

    local unknown=0 line
    while IFS= read -r line; do
        if grep -Fxq -- "$line" <(grep -v '^#' "$known"); then
            echo "KNOWN $line"
        else
            echo "ERROR $line"
            unknown=$((unknown + 1))
        fi
    done <"$found"

    if [ $status -ne 0 ] && [ ! -s "$found" ]; then
        cat "$out"
        fail "sord_validate exited with $status without listing errors"
    fi

    [ $unknown -eq 0 ] || fail "$unknown error(s) not among the known generator issues"
    pass "${#ours[@]} Turtle files checked against ${#schemas[@]} schema files; $(wc -l <"$found") known generator issue(s), nothing else"
}

# A system LV2 folder holding the real one's bundles plus a small foreign bundle whose metadata
# breaks the LV2 schemas: it must not count against our bundle.
run_foreign() {
    need sord_validate sordi
    local fixture="$here/fixtures/foreign-broken.lv2" fake="$work/system-lv2"
    [ -f "$fixture/manifest.ttl" ] || fail "no fixture bundle at $fixture"
    [ -f "$specs/core.lv2/lv2core.ttl" ] || skip "the LV2 core bundle is not installed (Debian package lv2-dev)"

    # The fixture really is broken: validated on its own it fails.
    local schemas fixture_out="$work/fixture.txt"
    mapfile -t schemas < <(find -L "$specs" -mindepth 2 -maxdepth 2 -name '*.ttl' | sort)
    if sord_validate "${schemas[@]}" "$fixture"/*.ttl >"$fixture_out" 2>&1; then
        cat "$fixture_out"
        fail "the fixture bundle passes validation, so it shows nothing"
    fi
    grep -q '^error: ' "$fixture_out" || { cat "$fixture_out"; fail "sord_validate listed no errors for the fixture"; }

    mkdir -p "$fake"
    local dir
    for dir in "$system_lv2"/*.lv2; do [ -e "$dir" ] && ln -s "$dir" "$fake/"; done
    ln -s "$fixture" "$fake/"

    local out="$work/foreign.txt"
    VUSKCOMP_LV2_SYSTEM_DIR="$fake" bash "$here/lv2-tools.sh" validate "$bundle" >"$out" 2>&1
    local status=$?
    cat "$out"
    [ $status -eq 0 ] || fail "validate failed with a foreign bundle in the system's LV2 folder (exit $status)"
    pass "the foreign bundle's $(grep -c '^error: ' "$fixture_out") schema errors do not count"
}

run_jalv() {
    need jalv jalv
    need jackd jackd2
    need jack_wait jackd2
    need jack_lsp jackd2

    export JACK_DEFAULT_SERVER="vuskcomp-test-$$"
    export JACK_NO_AUDIO_RESERVATION=1
    local jack_log="$work/jackd.txt" jalv_log="$work/jalv.txt" ports="$work/ports.txt" commands="$work/commands"

    jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$jack_log" 2>&1 &
    local jack_pid=$! jalv_pid=""

    stop_all() {
        exec 3>&- 2>/dev/null
        if [ -n "$jalv_pid" ]; then
            # jalv ends on its own when its command input closes; give it a moment.
            for _ in $(seq 50); do kill -0 "$jalv_pid" 2>/dev/null || break; sleep 0.1; done
            kill -INT "$jalv_pid" 2>/dev/null
            wait "$jalv_pid" 2>/dev/null
        fi
        kill -TERM "$jack_pid" 2>/dev/null
        wait "$jack_pid" 2>/dev/null
        return 0
    }

    if ! jack_wait --wait --timeout 10 >/dev/null 2>&1; then
        cat "$jack_log"
        stop_all
        fail "the JACK server did not start"
    fi

    # Console jalv reads commands from a pipe that stays open while it runs.
    mkfifo "$commands"
    jalv -n vuskcomp "$uri" <"$commands" >"$jalv_log" 2>&1 &
    jalv_pid=$!
    exec 3>"$commands"

    sleep 2
    echo "controls" >&3
    sleep 2
    jack_lsp --port-latency vuskcomp >"$ports" 2>&1
    local alive=1
    kill -0 "$jalv_pid" 2>/dev/null || alive=0
    stop_all

    echo "--- jalv"; cat "$jalv_log"
    echo "--- jack_lsp --port-latency vuskcomp"; cat "$ports"

    [ $alive -eq 1 ] || fail "jalv exited early"
    ! grep -Eqi "error|fail|unable|cannot|segmentation" "$jalv_log" || fail "jalv reported an error"

    local i id value
    for i in "${!parameter_ids[@]}"; do
        id=${parameter_ids[$i]}
        value=$(sed -nE "s/^(> )?$id = ([-0-9.]+)\$/\2/p" "$jalv_log" | head -n 1)
        [ -n "$value" ] || fail "jalv does not list the control '$id'"
        awk -v a="$value" -v b="${parameter_defaults[$i]}" 'BEGIN { d = a - b; exit !(d < 1e-3 && d > -1e-3) }' \
            || fail "jalv shows '$id' at $value, expected its default ${parameter_defaults[$i]}"
    done

    # jalv tells JACK the plug-in's latency from its latency port: each audio port carries
    # exactly that latency in one direction (nothing is connected, so nothing adds to it).
    local audio_ports with_latency
    audio_ports=$(grep -c "^vuskcomp:audio_" "$ports")
    with_latency=$(awk -v e="$expected_latency" '
        /^vuskcomp:audio_/ { port = $0 }
        port != "" && $0 ~ ("latency = \\[ " e " " e " \\]") { n[port] = 1 }
        END { c = 0; for (p in n) c++; print c }' "$ports")
    [ "$audio_ports" -eq 4 ] || fail "jalv registered $audio_ports audio ports, expected 4"
    [ "$with_latency" -eq 4 ] || fail "only $with_latency of 4 audio ports carry a latency of $expected_latency"

    pass "ran 4 s in JACK (dummy, 48 kHz, 512): ${#parameter_ids[@]} controls at their defaults, latency $expected_latency on all 4 audio ports"
}

# The factory presets' table, one line per preset: the name, then the eight values as the ports
# carry them (in the order of parameter_ids), tab-separated.
preset_table() {
    python3 - "$(dirname "$0")/../../presets/factory-presets.json" <<'PY'
import json, sys
ratios = ["4", "8", "12", "20", "ALL"]
for p in json.load(open(sys.argv[1]))["presets"]:
    values = [p["input"], p["output"], p["attack"], p["release"], ratios.index(p["ratio"]), p["mix"], int(p["trim"]), int(p["active"])]
    print("\t".join([p["name"]] + [str(v) for v in values]))
PY
}

case "$mode" in
    lv2info) run_lv2info ;;
    validate) run_validate ;;
    foreign) run_foreign ;;
    jalv) run_jalv ;;
    *) echo "unknown mode $mode"; exit 2 ;;
esac
