#!/usr/bin/env bash
# Builds the VST3 plug-in and the command-line test host, then renders a demo
# signal through the built bundle with a few algorithms.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh

export CCACHE_NOHASHDIR=1 CCACHE_BASEDIR="$root"
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_PREFIX_PATH=/opt/juce-8.0.6 -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)" --target QuorvaleFX_VST3 quorvale_host

bundle="$build/source/QuorvaleFX_artefacts/Release/VST3/Quorvale FX.vst3"
host="$build/tools/quorvale_host"
out="$build/demo"
mkdir -p "$out"

"$host" info "$bundle" >"$out/info.txt"
head -n 16 "$out/info.txt"
echo "... (all parameters in $out/info.txt)"

render() {
    local name=$1
    shift
    echo
    echo "== $name"
    "$host" render "$bundle" --out "$out/$name.wav" --seconds 6 --rate 48000 --block 512 --bpm 120 "$@"
}

# Parameters go by name where the name is unique, else by host index (14 is
# the RPLS feedback; every algorithm has a "Feedback").
render rpls --set Mix=0.5 --set "TIME Sync=1/8D" --set 14=0.5
render glut --set Algorithm=GLUT --set Mix=0.6 --set "Grain Jitter=0.4"
render pools --set Algorithm=POOLS --set Mix=0.5 --set "B: Algorithm=GREYHOLE" --set "B: Blend=0.5"
render frozen-barcode --set Algorithm=BARCODE --set Mix=1 --note 30:2:2 --note 45:2.5:0.1

echo
echo "Rendered files are in $out"
