#!/usr/bin/env bash
# Checks of the Debian package, each on a fresh copy unpacked into a temporary root.
#
#   package-checks.sh build    DEB CPACK_CONFIG  makes DEB with CPack from the build's files
#   package-checks.sh control  DEB               name, version, section, maintainer, homepage,
#                                                and dependencies computed from the binaries
#   package-checks.sh contents DEB EXPECTED      the file list (mode, owner, path) is EXPECTED
#   package-checks.sh lintian  DEB               lintian finds no errors (every tag is shown)
#   package-checks.sh lv2      DEB               lilv finds the plug-in in the unpacked /usr/lib/lv2
#   package-checks.sh host     DEB FORMAT HARNESS  the host harness loads and runs the unpacked
#                                                VST3 or LV2
#   package-checks.sh desktop  DEB               the desktop entry is valid and its program and
#                                                icons are in the package
#   package-checks.sh man      DEB               every manual page renders without a warning
#   package-checks.sh man-options RENDER PAGE    the options in RENDER --help and in the manual
#                                                page PAGE are the same
#
# Exit codes: 0 pass, 1 fail, 77 skipped (a tool is not installed; the message names its package).
set -uo pipefail

mode=${1:?mode}
shift

name=vusk-zara-devaz
version=1.0.0
uri="urn:vusk:zara-devaz"

fail() { echo "FAIL $mode: $*"; exit 1; }
pass() { echo "PASS $mode${1:+: $1}"; exit 0; }
skip() { echo "SKIP $mode: $*"; exit 77; }
need() { command -v "$1" >/dev/null 2>&1 || skip "$1 is not installed (Debian package $2)"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Nothing of the user's own (~/.lv2, ~/.vst3, settings) can take part.
export HOME="$work/home"
mkdir -p "$HOME"

# Unpacks the package into $work/root, as dpkg would install it under /.
unpack() {
    need dpkg-deb dpkg
    [ -f "$deb" ] || fail "no package at $deb (the package_build test makes it)"
    root="$work/root"
    dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
}

# The option names in lines that each start one option's entry ("--input dB", "--help, -h",
# "--"): the words that start with a dash, before the description. One name a line, sorted.
option_names() {
    sed -E 's/(  |\t).*//' | tr ', ' '\n\n' | grep -E '^-' | sort -u
}

run_build() {
    local config=${2:?CPackConfig.cmake}
    need dpkg-shlibdeps dpkg-dev
    rm -f "$deb"
    local log="$work/cpack.log"
    cpack --config "$config" -B "$(dirname "$deb")" >"$log" 2>&1 || { cat "$log"; fail "cpack failed"; }
    grep -i "warning" "$log" && { cat "$log"; fail "cpack warned"; }
    [ -f "$deb" ] || { cat "$log"; fail "cpack made no $(basename "$deb")"; }
    pass "$(basename "$deb"), $(stat -c %s "$deb") bytes"
}

run_control() {
    need dpkg-deb dpkg
    local control="$work/control"
    dpkg-deb -f "$deb" >"$control" || fail "dpkg-deb -f failed"
    cat "$control"
    field() { sed -n "s/^$1: //p" "$control"; }

    [ "$(field Package)" = "$name" ] || fail "Package is not $name"
    [ "$(field Version)" = "$version" ] || fail "Version is not $version"
    [ "$(field Architecture)" = amd64 ] || fail "Architecture is not amd64"
    [ "$(field Section)" = sound ] || fail "Section is not sound"
    [ "$(field Maintainer)" = "VUSK <support@vusk-audio.example>" ] || fail "wrong Maintainer"
    [ "$(field Homepage)" = "https://vusk-audio.example" ] || fail "wrong Homepage"
    # Computed by dpkg-shlibdeps: the C and C++ libraries and the rest the binaries link (ALSA,
    # curl, the codecs, FreeType...; their package names vary between Debian releases).
    local depends names
    depends=$(field Depends)
    names=$(tr ',' '\n' <<<"$depends" | sed -E 's/^ +//; s/[ (].*//')
    for library in libc6 libstdc++6; do
        grep -Fxq "$library" <<<"$names" || fail "Depends lacks $library: $depends"
    done
    [ "$(wc -l <<<"$names")" -ge 8 ] || fail "Depends lists too few libraries for what the binaries link: $depends"
    [ "$(grep -c '^ ' "$control")" -ge 5 ] || fail "the description has no long text"
    pass "control fields as expected; Depends: $depends"
}

run_contents() {
    local expected=${2:?expected list}
    need dpkg-deb dpkg
    local listed="$work/contents.txt"
    # Mode, owner and path; sizes and dates change with every build.
    dpkg-deb -c "$deb" | awk '{ path = substr($0, index($0, "./")); print $1, $2, path }' >"$listed" \
        || fail "dpkg-deb -c failed"
    if ! diff -u <(grep -v '^#' "$expected") "$listed"; then
        fail "the package's files differ from $(basename "$expected") (- expected, + in the package)"
    fi
    pass "$(wc -l <"$listed") entries, as listed"
}

run_lintian() {
    need lintian lintian
    local out="$work/lintian.txt"
    # -I shows the informational tags too; only errors fail the check.
    lintian --fail-on error -I --color never "$deb" >"$out" 2>&1
    local status=$?
    cat "$out"
    [ $status -eq 0 ] || fail "lintian reports errors (exit $status)"
    pass "no errors; $(grep -c '^W: ' "$out") warning(s), $(grep -c '^I: ' "$out") informational tag(s)"
}

run_lv2() {
    need lv2ls lilv-utils
    need lv2info lilv-utils
    unpack
    local lv2_dir="$root/usr/lib/lv2"
    # Only the unpacked folder: an installed copy of the plug-in cannot stand in for it.
    export LV2_PATH="$lv2_dir"
    local listed
    listed=$(lv2ls) || fail "lv2ls failed"
    [ "$listed" = "$uri" ] || fail "lv2ls lists '$listed', expected only $uri"
    local info="$work/lv2info.txt"
    lv2info "$uri" >"$info" 2>&1 || { cat "$info"; fail "lv2info failed"; }
    local bundle
    bundle=$(find "$lv2_dir" -mindepth 1 -maxdepth 1 -name '*.lv2')
    local bundle_uri="file://${bundle// /%20}/"
    grep -Fq "Bundle:            $bundle_uri" "$info" || { cat "$info"; fail "the plug-in does not come from $bundle_uri"; }
    grep -Fq "Binary:            $bundle_uri" "$info" || { cat "$info"; fail "the binary is not in $bundle_uri"; }
    pass "lilv finds $uri in $bundle"
}

run_host() {
    local format=${2:?format} harness=${3:?harness}
    unpack
    local folder pattern
    case "$format" in
        VST3) folder=vst3 pattern='*.vst3' ;;
        LV2) folder=lv2 pattern='*.lv2' ;;
        *) fail "unknown format $format" ;;
    esac
    local bundles=()
    mapfile -t bundles < <(find "$root/usr/lib/$folder" -mindepth 1 -maxdepth 1 -name "$pattern")
    [ ${#bundles[@]} -eq 1 ] || fail "expected one $format bundle in /usr/lib/$folder, found ${#bundles[@]}"
    # Loading, naming and processing are what installing can break (stripped binaries,
    # permissions, bundle layout); the build's own bundles get every other check.
    # The VST3's factory presets too, from where the package puts them.
    local presets=()
    [ "$format" = VST3 ] && presets=(--check presets --presets "$root/usr/share/vst3/presets/VUSK/VUSK ZARA DEVAZ")
    "$harness" --format "$format" --plugin "${bundles[0]}" --check identity --check processing "${presets[@]}"
    local status=$?
    [ $status -eq 77 ] && skip "the harness could not run its checks here"
    [ $status -eq 0 ] || fail "the harness failed on the unpacked $format (exit $status)"
    pass "the harness loads and runs ${bundles[0]#"$root"}"
}

run_desktop() {
    need desktop-file-validate desktop-file-utils
    unpack
    local entries=()
    mapfile -t entries < <(find "$root/usr/share/applications" -name '*.desktop')
    [ ${#entries[@]} -eq 1 ] || fail "expected one desktop entry, found ${#entries[@]}"
    local entry=${entries[0]}
    desktop-file-validate "$entry" || fail "desktop-file-validate reports problems"
    [ -z "$(desktop-file-validate "$entry" 2>&1)" ] || fail "desktop-file-validate has hints"

    local exec icon categories
    exec=$(sed -n 's/^Exec=//p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    categories=$(sed -n 's/^Categories=//p' "$entry")
    [ "$categories" = "Audio;AudioVideo;" ] || fail "Categories is '$categories'"
    [ -x "$root/usr/bin/${exec%% *}" ] || fail "Exec names ${exec%% *}, which is not a program in /usr/bin"

    # Every icon is a PNG as large as its folder says.
    local icons=() file size width height
    mapfile -t icons < <(find "$root/usr/share/icons/hicolor" -name "$icon.png" | sort)
    [ ${#icons[@]} -ge 4 ] || fail "only ${#icons[@]} icon size(s) for '$icon'"
    for file in "${icons[@]}"; do
        size=$(basename "$(dirname "$(dirname "$file")")")
        read -r width height < <(od -An -tu1 -j16 -N8 "$file" \
            | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
        [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] || fail "$file is not a PNG"
        [ "${width}x${height}" = "$size" ] || fail "$file is ${width}x${height}, in folder $size"
    done
    pass "$(basename "$entry") is valid; Exec $exec and ${#icons[@]} icon sizes are in the package"
}

# man's own rendering with groff's warnings on; anything on stderr is a warning.
render_page() { # page, output
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$1" >"$2" 2>"$work/warnings.txt"
}

run_man() {
    need man man-db
    need groff groff-base
    unpack
    local pages=()
    mapfile -t pages < <(find "$root/usr/share/man" -type f | sort)
    [ ${#pages[@]} -ge 1 ] || fail "no manual pages"
    local page text="$work/page.txt"
    for page in "${pages[@]}"; do
        [[ "$page" == *.gz ]] || fail "${page#"$root"} is not compressed"
        render_page "$page" "$text" || fail "man failed on ${page#"$root"}"
        if [ -s "$work/warnings.txt" ]; then
            cat "$work/warnings.txt"
            fail "man --warnings complains about ${page#"$root"}"
        fi
        [ -s "$text" ] || fail "${page#"$root"} renders empty"
    done
    local render_page_text="$work/render.txt"
    render_page "$root/usr/share/man/man1/vuskcomp-render.1.gz" "$render_page_text" || fail "no vuskcomp-render page"
    for heading in SYNOPSIS OPTIONS "EXIT STATUS" EXAMPLES; do
        grep -q "^$heading" "$render_page_text" || fail "the vuskcomp-render page has no $heading section"
    done
    pass "${#pages[@]} page(s) render without warnings"
}

run_man_options() {
    local render=${1:?render binary} page=${2:?manual page}
    local from_help="$work/help.txt" from_page="$work/page.txt"
    # In --help, an entry is a line indented by two spaces that starts with a dash.
    "$render" --help >"$work/help-text.txt" || fail "$render --help failed"
    sed -nE 's/^  (-)/\1/p' "$work/help-text.txt" | option_names >"$from_help"
    # In the page, an entry is the tag line after .TP, with troff's escapes undone (\- is a
    # hyphen, \fB and the like change fonts) and its macro and quoted words dropped.
    awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' "$page" \
        | sed -E 's/\\-/-/g; s/\\f[BIRP]//g; s/\\&//g; s/^\.[A-Z]+ +//; s/"[^"]*"/,/g' \
        | option_names >"$from_page"
    [ -s "$from_help" ] || fail "no options found in --help"
    if ! diff -u "$from_help" "$from_page"; then
        fail "--help and $(basename "$page") name different options (- only in --help, + only in the page)"
    fi
    pass "$(wc -l <"$from_help") options, the same in --help and the page"
}

case "$mode" in
    man-options) run_man_options "$@" ;;
    build|control|contents|lintian|lv2|host|desktop|man)
        deb=${1:?package file}
        [ "$mode" = build ] || [ -f "$deb" ] || fail "no package at $deb (the package_build test makes it)"
        "run_$mode" "$@"
        ;;
    *) echo "unknown mode $mode"; exit 2 ;;
esac
