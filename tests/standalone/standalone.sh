#!/usr/bin/env bash
# The Standalone application on a private X server, as a desktop runs it.
#
#   standalone.sh window openbox|none APP SHOTS  the window keeps its size when a window manager
#                                                (openbox, or none at all: requests then reach the
#                                                X server unfiltered) resizes, maximises and
#                                                fullscreens it; a screenshot goes to SHOTS
#   standalone.sh scaled 2 APP SHOTS             on a 1600 x 900 screen whose desktop scale is 2
#                                                (openbox, and xsettingsd telling the scale), the
#                                                window opens within the screen, at the largest
#                                                scale below 2 at which it fits (1.5)
#   standalone.sh signal TERM|INT|HUP APP        a setting changed in the window survives the
#                                                signal: the settings file holds it and the
#                                                application exits with 0
#   standalone.sh ignored HUP APP                started with SIGHUP ignored (as nohup does), the
#                                                application stays open on SIGHUP and still quits
#                                                on SIGTERM
#
# Exit codes: 0 pass, 1 fail, 77 skipped (a tool is not installed; the message names its package).
set -uo pipefail

mode=${1:?mode}
variant=${2:?variant}
app=${3:?application}
shots=${4:-.}

editor_width=960
editor_height=420

fail() { echo "FAIL $mode $variant: $*"; exit 1; }
pass() { echo "PASS $mode $variant: $*"; exit 0; }
skip() { echo "SKIP $mode $variant: $*"; exit 77; }
need() { command -v "$1" >/dev/null 2>&1 || skip "$1 is not installed (Debian package $2)"; }

[ -x "$app" ] || fail "no application at $app"
need Xvfb xvfb
need xdotool xdotool
need xwininfo x11-utils

# A private home (the settings file lives under ~/.config) and a private X server, so that a
# window manager started here touches nothing else.
work=$(mktemp -d)
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
export JACK_NO_START_SERVER=1
settings="$HOME/.config/VUSK ZARA DEVAZ.settings"
# The editor's own settings (where JUCE's default-file rule puts them on Linux): no update check
# over the network from a test.
mkdir -p "$HOME/VUSK"
cat >"$HOME/VUSK/VUSK ZARA DEVAZ.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="autoCheckUpdates" val="0"/>
</PROPERTIES>
XML

pids=()
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
    local pid
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

screen_width=1280
screen_height=1024
if [ "$mode" = scaled ]; then
    screen_width=1600
    screen_height=900
fi

Xvfb -displayfd 6 -screen 0 ${screen_width}x${screen_height}x24 -nolisten tcp 6>"$work/display" >"$work/xvfb.txt" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.txt"; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n1 "$work/display")"

start_window_manager() {
    need openbox openbox
    need wmctrl wmctrl
    openbox --sm-disable >"$work/wm.txt" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && return 0; sleep 0.1; done
    cat "$work/wm.txt"
    fail "openbox did not start"
}

start_app() { # [signal to start with ignored]
    if [ -n "${1:-}" ]; then
        (trap '' "$1"; exec "$app") >"$work/app.txt" 2>&1 &
    else
        # With the quit signals' default handling, as a desktop starts it, whatever this script
        # was started with: a shell ignores SIGINT in its background jobs, and nohup SIGHUP.
        env --default-signal=HUP,INT,TERM "$app" >"$work/app.txt" 2>&1 &
    fi
    app_pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" --name "VUSK ZARA DEVAZ" | head -n1)
    [ -n "$window" ] || { cat "$work/app.txt"; fail "the application showed no window"; }
    sleep 1
}

# Width and height of the application's X window (the client area the application draws).
window_size() {
    xwininfo -id "$window" | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w "x" h }'
}

run_window() {
    [ "$variant" = openbox ] && start_window_manager
    [ "$variant" = openbox ] || [ "$variant" = none ] || { echo "unknown window manager $variant"; exit 2; }
    start_app

    local initial width height
    initial=$(window_size)
    width=${initial%x*}
    height=${initial#*x}
    echo "initial size $initial"
    # Around the editor: a thin frame; above it the title bar and the Standalone wrapper's
    # audio-input notice.
    [ "$width" -ge $editor_width ] && [ "$width" -le $((editor_width + 8)) ] \
        || fail "the window is $width wide: not the editor's $editor_width plus a frame"
    [ "$height" -gt $((editor_height + 20)) ] && [ "$height" -le $((editor_height + 80)) ] \
        || fail "the window is $height high: not the editor's $editor_height plus a title bar"

    local requests=("xdotool windowsize $window 700 400"
                    "xdotool windowsize $window 1280 1024")
    if [ "$variant" = openbox ]; then
        requests+=("wmctrl -i -r $window -b add,maximized_vert,maximized_horz"
                   "wmctrl -i -r $window -b remove,maximized_vert,maximized_horz"
                   "wmctrl -i -r $window -e 0,0,0,700,400"
                   "wmctrl -i -r $window -b add,fullscreen")
    fi

    local request size failures=0
    for request in "${requests[@]}"; do
        $request >/dev/null 2>&1
        sleep 1
        # A loaded machine may answer late: give the window up to 5 s more to be back.
        for _ in $(seq 50); do size=$(window_size); [ "$size" = "$initial" ] && break; sleep 0.1; done
        echo "after '$request': $size"
        [ "$size" = "$initial" ] || failures=$((failures + 1))
    done

    kill -0 "$app_pid" 2>/dev/null || fail "the application died"
    mkdir -p "$shots"
    if command -v xwd >/dev/null && command -v xwdtopnm >/dev/null && command -v pnmtopng >/dev/null; then
        xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shots/standalone-window-$variant.png" 2>/dev/null \
            && echo "screenshot: $shots/standalone-window-$variant.png"
    fi

    [ $failures -eq 0 ] || fail "$failures of ${#requests[@]} requests changed the window's size"
    pass "$initial after ${#requests[@]} resize, maximise and fullscreen requests"
}

# A desktop at a scale of $variant (GNOME's window scaling factor, which JUCE reads from the
# XSETTINGS manager), on a screen smaller than the editor at that scale.
run_scaled() {
    need xsettingsd xsettingsd
    start_window_manager
    printf 'Gdk/WindowScalingFactor %s\n' "$variant" >"$work/xsettingsd.conf"
    xsettingsd -c "$work/xsettingsd.conf" >"$work/xsettingsd.txt" 2>&1 &
    pids+=($!)
    sleep 1
    start_app

    local size width height x y
    size=$(window_size)
    width=${size%x*}
    height=${size#*x}
    read -r x y < <(xwininfo -id "$window" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x, y }')
    echo "window $size at $x,$y on a ${screen_width}x${screen_height} screen at scale $variant"

    mkdir -p "$shots"
    if command -v xwd >/dev/null && command -v xwdtopnm >/dev/null && command -v pnmtopng >/dev/null; then
        xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shots/standalone-scaled-$variant.png" 2>/dev/null \
            && echo "screenshot: $shots/standalone-scaled-$variant.png"
    fi

    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + width)) -le $screen_width ] && [ $((y + height)) -le $screen_height ] \
        || fail "the window ($size at $x,$y) does not lie within the ${screen_width}x${screen_height} screen"
    # 1.75 x 960 is too wide for 1600 pixels; 1.5 x 960 (plus a frame) is the largest that fits.
    local fitting=$((editor_width * 3 / 2))
    [ "$width" -ge $fitting ] && [ "$width" -le $((fitting + 16)) ] \
        || fail "the window is $width wide: not the editor at 1.5 x ($fitting) plus a frame"
    pass "$size at $x,$y: the editor at 1.5 x, within the screen"
}

# The value of one parameter in the plug-in state kept in the settings file.
saved_parameter() {
    python3 - "$settings" "$1" <<'PY'
import struct, sys, xml.etree.ElementTree as ET
settings = ET.parse(sys.argv[1]).getroot()
values = {v.get("name"): v.get("val") for v in settings.iter("VALUE")}
# JUCE's MemoryBlock text form: the size, a dot, then 6-bit groups in JUCE's own alphabet,
# least significant bits first.
size_text, _, digits = values.get("filterState", "").partition(".")
alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = sum(alphabet.index(c) << (6 * i) for i, c in enumerate(digits))
blob = (bits & ((1 << (8 * int(size_text))) - 1)).to_bytes(int(size_text), "little")
# JUCE's binary XML: a magic number, the text's length, then the text.
magic, size = struct.unpack("<II", blob[:8])
if magic != 0x21324356:
    sys.exit("no plug-in state in the settings file")
state = ET.fromstring(blob[8:8 + size].rstrip(b"\0"))
for param in state.iter("PARAM"):
    if param.get("id") == sys.argv[2]:
        print(param.get("value"))
PY
}

# A digest of the window's pixels in a 24 x 12 rectangle centred on (x, y); empty if it has none.
pixels_around() {
    xwd -id "$window" -silent 2>/dev/null | xwdtopnm 2>/dev/null | python3 -c '
import hashlib, sys
data = sys.stdin.buffer.read()
fields, pos = [], 0
while len(fields) < 4:  # P6, width, height, maximum
    while data[pos:pos + 1].isspace(): pos += 1
    end = pos
    while not data[end:end + 1].isspace(): end += 1
    fields.append(data[pos:end]); pos = end
pixels = data[pos + 1:]
width, height = int(fields[1]), int(fields[2])
x, y = int(sys.argv[1]), int(sys.argv[2])
rows = [pixels[3 * (r * width + x - 12):3 * (r * width + x + 12)] for r in range(max(0, y - 6), min(height, y + 6))]
region = b"".join(rows)
print(hashlib.sha1(region).hexdigest() if len(set(region)) > 1 else "")
' "$1" "$2"
}

# The digest once the region is drawn (not a single colour) and the same twice in a row.
settled_pixels() {
    local last="" now
    for _ in $(seq 50); do
        now=$(pixels_around "$1" "$2")
        if [ -n "$now" ] && [ "$now" = "$last" ]; then echo "$now"; return 0; fi
        last=$now
        sleep 0.2
    done
    return 1
}

run_signal() {
    case "$variant" in TERM|INT|HUP) ;; *) echo "unknown signal $variant"; exit 2 ;; esac
    need python3 python3
    need xwd x11-apps
    need xwdtopnm netpbm
    start_app

    # Click the ratio button "20" (index 3): the editor sits at the bottom of the window inside a
    # thin frame, and the button's centre is at (562, 293) in the editor.
    local size width height
    size=$(window_size)
    width=${size%x*}
    height=${size#*x}
    local frame=$(( (width - editor_width) / 2 ))
    local x=$(( frame + 562 )) y=$(( height - frame - editor_height + 293 ))
    # Click only once the editor is drawn, and go on once the button shows it took the click:
    # fixed waits lose the click on a loaded machine.
    local before
    before=$(settled_pixels $x $y) || fail "the editor was not drawn within 10 s"
    xdotool mousemove --window "$window" $x $y click 1
    for _ in $(seq 100); do [ "$(pixels_around $x $y)" != "$before" ] && break; sleep 0.1; done
    [ "$(pixels_around $x $y)" != "$before" ] || fail "the ratio button \"20\" did not light after the click"
    sleep 0.5

    kill "-$variant" "$app_pid"
    local status
    wait_for_quit
    [ $status -ne 124 ] || fail "the application did not quit within 10 s of SIG$variant"
    app_pid=""
    cat "$work/app.txt"

    [ $status -eq 0 ] || fail "the application exited with $status after SIG$variant"
    [ -f "$settings" ] || fail "no settings file was written"
    local ratio
    ratio=$(saved_parameter ratio) || fail "the settings file holds no readable plug-in state"
    [ -n "$ratio" ] && [ "$(printf '%.0f' "$ratio")" = 3 ] || fail "the saved ratio is '$ratio', not the clicked 3 (\"20\")"
    pass "exit 0, the clicked ratio \"20\" saved"
}

# Waits up to 10 s for the application to end; sets status to its exit status, or to 124 if
# it still runs.
wait_for_quit() {
    status=124
    for _ in $(seq 100); do
        if ! kill -0 "$app_pid" 2>/dev/null; then wait "$app_pid"; status=$?; return; fi
        sleep 0.1
    done
}

run_ignored() {
    [ "$variant" = HUP ] || { echo "unknown signal $variant"; exit 2; }
    start_app "$variant"
    kill "-$variant" "$app_pid"
    sleep 2
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.txt"; fail "SIG$variant, ignored at start, ended the application"; }
    kill -TERM "$app_pid"
    local status
    wait_for_quit
    [ "$status" -ne 124 ] || fail "the application did not quit within 10 s of SIGTERM"
    app_pid=""
    [ "$status" -eq 0 ] || fail "the application exited with $status after SIGTERM"
    pass "SIG$variant ignored as at start; SIGTERM quit with 0"
}

case "$mode" in
    scaled) run_scaled ;;
    window) run_window ;;
    signal) run_signal ;;
    ignored) run_ignored ;;
    *) echo "unknown mode $mode"; exit 2 ;;
esac
