#!/usr/bin/env bash
# Builds the plug-ins (VST3, LV2, Standalone) in Release, installs the VST3 and its factory
# presets into ~/.vst3 and the LV2 into ~/.lv2, then runs the compressor headless on a generated test signal.
#   ./build.sh --deb   builds the same and makes the Debian package
#                      build/vusk-zara-devaz_1.0.0_amd64.deb instead of installing anything
# Safe to run again: packages, JUCE and the build are only redone where something changed.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
build_dir=${VUSKCOMP_BUILD_DIR:-$root/build}

deb=0
case "${1:-}" in
    "") ;;
    --deb) deb=1 ;;
    *) echo "usage: ./build.sh [--deb]" >&2; exit 2 ;;
esac

"$root/scripts/install-packages.sh"
# Paths relative to the checkout, and no working folder in the hash (the sanitizer builds
# carry debug info), so that another clone of the same sources reuses the compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=1

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release

if [ $deb -eq 1 ]; then
    # The plug-ins, the tools and the package's own files (icons, manual pages); CPack then
    # packs what the build made.
    cmake --build "$build_dir" --target vuskcomp_package_contents
    cpack --config "$build_dir/CPackConfig.cmake" -B "$build_dir"
    echo "Package: $build_dir/vusk-zara-devaz_1.0.0_amd64.deb"
    exit 0
fi

cmake --build "$build_dir" --target VuskComp_VST3 VuskComp_LV2 VuskComp_Standalone vuskcomp-render \
    vuskcomp_factory_presets

artefacts="$build_dir/VuskComp_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/VUSK ZARA DEVAZ.vst3" "$HOME/.lv2/VUSK ZARA DEVAZ.lv2"
cp -R "$artefacts/VST3/VUSK ZARA DEVAZ.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/VUSK ZARA DEVAZ.lv2" "$HOME/.lv2/"
# The factory presets where VST3 hosts on Linux look for them.
vst3_presets="$HOME/.vst3/presets/VUSK/VUSK ZARA DEVAZ"
rm -rf "$vst3_presets"
mkdir -p "$vst3_presets"
cp "$build_dir/presets/vst3/"*.vstpreset "$vst3_presets/"
echo "Installed: $HOME/.vst3/VUSK ZARA DEVAZ.vst3, $HOME/.lv2/VUSK ZARA DEVAZ.lv2, factory presets in $vst3_presets"
echo "Standalone: $artefacts/Standalone/VUSK ZARA DEVAZ"

"$build_dir/tools/render/vuskcomp-render" --demo
