#!/usr/bin/env bash
# Fetches JUCE 8 as Debian's `juce` source package of the trixie suite and unpacks it
# (with Debian's patches applied) into the given folder. The archive address is taken
# from this machine's own apt sources; the download goes through a throw-away apt
# configuration so the system's apt set-up is left untouched.
#
#   scripts/fetch-juce.sh DEST_DIR     -> prints the unpacked source folder on success
set -euo pipefail

dest=${1:?usage: fetch-juce.sh DEST_DIR}
suite=trixie
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

# Our fixes to JUCE (scripts/juce-patches/*.patch), applied to an unpacked tree once each. The
# marker .patched-NAME keeps the applied text: a changed patch replaces the old one, and one that
# no longer applies stops the build.
apply_patches() {
  local src=$1 p name marker
  # A patch that is no longer among ours is taken back first.
  for marker in "$src"/.patched-*; do
    [ -f "$marker" ] || continue
    name=${marker##*/.patched-}
    [ -f "$(dirname "$0")/juce-patches/$name.patch" ] && continue
    patch -d "$src" -p1 -R --batch --silent <"$marker" >&2 \
      || { echo "fetch-juce: could not take back the old $name.patch in $src" >&2; exit 1; }
    rm -f "$marker"
    echo "fetch-juce: took back $name.patch" >&2
  done
  for p in "$(dirname "$0")"/juce-patches/*.patch; do
    [ -f "$p" ] || continue
    name=$(basename "$p" .patch)
    marker="$src/.patched-$name"
    if [ -f "$marker" ]; then
      cmp -s "$p" "$marker" && continue
      patch -d "$src" -p1 -R --batch --silent <"$marker" >&2 \
        || { echo "fetch-juce: could not take back the old $name.patch in $src" >&2; exit 1; }
      rm -f "$marker"
    fi
    if ! patch -d "$src" -p1 --dry-run --batch --silent <"$p" >&2; then
      echo "fetch-juce: $p no longer applies to $src" >&2
      exit 1
    fi
    patch -d "$src" -p1 --batch --silent <"$p" >&2
    cp "$p" "$marker"
    echo "fetch-juce: applied $name.patch" >&2
  done
}

existing=$(find "$dest" -maxdepth 2 -name CMakeLists.txt -path '*/juce-*/CMakeLists.txt' 2>/dev/null | head -n 1)
if [ -n "$existing" ] && [ -f "$(dirname "$existing")/.unpacked" ]; then
  apply_patches "$(dirname "$existing")"
  dirname "$existing"
  exit 0
fi

archive_uri() {
  # deb822 sources first, then one-line sources; the first Debian archive that is not
  # the security archive wins.
  local f uri
  for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    case "$f" in
      *.sources) uri=$(awk 'tolower($1)=="uris:" {for (i=2;i<=NF;i++) print $i}' "$f") ;;
      *) uri=$(awk '$1=="deb" || $1=="deb-src" {for (i=2;i<=NF;i++) if ($i ~ /^[a-z]+:\/\//) {print $i; break}}' "$f") ;;
    esac
    for u in $uri; do
      case "$u" in
        *security*) ;;
        */debian|*/debian/) echo "${u%/}"; return 0 ;;
      esac
    done
  done
  return 1
}

uri=$(archive_uri) || { echo "fetch-juce: no Debian archive found in the apt sources" >&2; exit 1; }
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/etc/preferences.d" "$work/etc/sources.list.d"
cat > "$work/etc/sources.list" <<SRC
deb-src [signed-by=$keyring] $uri $suite main
SRC

aptopts=(
  -o "Dir::Etc::SourceList=$work/etc/sources.list"
  -o "Dir::Etc::SourceParts=$work/etc/sources.list.d"
  -o "Dir::Etc::PreferencesParts=$work/etc/preferences.d"
  -o "Dir::State::Lists=$work/lists"
  -o "Dir::Cache=$work/cache"
  -o "APT::Sandbox::User=root"
  -o "Debug::NoLocking=1"
)

echo "fetch-juce: fetching the juce source package of $suite" >&2
apt-get "${aptopts[@]}" -qq update >&2
mkdir -p "$work/src"
(cd "$work/src" && apt-get "${aptopts[@]}" -qq source --download-only juce >&2)

dsc=$(ls "$work"/src/juce_*.dsc | head -n 1)
version=$(sed -n 's/^Version: //p' "$dsc" | head -n 1)
upstream=${version#*:}
upstream=${upstream%%-*}
upstream=${upstream%%+*}
case "$upstream" in
  8.*) ;;
  *) echo "fetch-juce: expected JUCE 8.x, the archive has $version" >&2; exit 1 ;;
esac

target="$dest/juce-$upstream"
rm -rf "$target"
dpkg-source --no-check -x "$dsc" "$target" >&2
touch "$target/.unpacked"
apply_patches "$target"
echo "fetch-juce: JUCE $version unpacked into $target" >&2
echo "$target"
