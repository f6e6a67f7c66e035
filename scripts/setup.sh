#!/usr/bin/env bash
# Prepares a fresh Debian machine for building Quorvale FX: system packages,
# then JUCE 8 from Debian's source package, installed once under /opt.
# Safe to run again: every step checks whether it is already done.
set -euo pipefail

JUCE_PREFIX="${JUCE_PREFIX:-/opt/juce-8.0.6}"
JUCE_CACHE="${JUCE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvale-juce}"
JUCE_WANTED="8.0.6+ds-2"

packages=(cmake ninja-build pkg-config g++ dpkg-dev libasound2-dev libfreetype-dev
    libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libxrender-dev zlib1g-dev libpng-dev libjpeg-dev libgtest-dev libgmock-dev
    libbenchmark-dev xvfb xauth xdotool imagemagick fonts-dejavu-core fonts-ipafont-gothic ccache)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The install marker names JUCE's version and every patch of ours applied to
# it, so a machine whose JUCE lacks a patch (or has an older form of one) is
# installed again.
patch_dir="$(cd "$(dirname "$0")" && pwd)/juce-patches"
patches=("$patch_dir"/*.patch)
patch_lines=$(for p in "${patches[@]}"; do echo "patch $(basename "$p") $(sha256sum <"$p" | cut -d' ' -f1)"; done)
if [[ -f "$JUCE_PREFIX/.installed" && "$(grep '^patch ' "$JUCE_PREFIX/.installed" || true)" == "$patch_lines" ]]; then
    exit 0
fi

# Fetch the source package through a private apt configuration so the
# machine's own sources stay untouched.
mkdir -p "$JUCE_CACHE/lists/partial" "$JUCE_CACHE/cache/archives/partial" "$JUCE_CACHE/src"
sources="$JUCE_CACHE/sources.list"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main" >"$sources"
apt_opts=(-o "Dir::Etc::SourceList=$sources" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$JUCE_CACHE/lists" -o "Dir::Cache=$JUCE_CACHE/cache"
    -o APT::Sandbox::User=root)

dsc=$(find "$JUCE_CACHE/src" -maxdepth 1 -name 'juce_*.dsc' | sort | tail -n 1)
if [[ -z "$dsc" ]]; then
    apt-get "${apt_opts[@]}" update -qq
    (cd "$JUCE_CACHE/src" && { apt-get "${apt_opts[@]}" source --download-only -qq "juce=$JUCE_WANTED" ||
        apt-get "${apt_opts[@]}" source --download-only -qq juce; })
    dsc=$(find "$JUCE_CACHE/src" -maxdepth 1 -name 'juce_*.dsc' | sort | tail -n 1)
fi
[[ -n "$dsc" ]] || { echo "setup: could not fetch JUCE's source package" >&2; exit 1; }

# Every install starts from a fresh unpacking, with Debian's patches (which
# make JUCE use the system's zlib, libpng and libjpeg) applied by dpkg-source.
srcdir="$JUCE_CACHE/tree"
rm -rf "$srcdir"
# dpkg-source warns that it cannot check the signature (apt already checked the
# files against the signed index); its output is shown only if it fails.
dpkg-source -x "$dsc" "$srcdir" >"$JUCE_CACHE/dpkg-source.log" 2>&1 ||
    { cat "$JUCE_CACHE/dpkg-source.log" >&2; exit 1; }

version=$(sed -n 's/^project(JUCE VERSION \([0-9.]*\).*/\1/p' "$srcdir/CMakeLists.txt" | head -n 1)
[[ "$version" == 8.* ]] || { echo "setup: expected JUCE 8, found '$version'" >&2; exit 1; }

# Debian's packaging patch replaces JUCE's own CMake install layout; undo it so
# find_package(JUCE CONFIG) brings the prebuilt juceaide along.
if [[ -f "$srcdir/debian/patches/debian_cmake.patch" ]]; then
    (cd "$srcdir" && patch -R -p1 -s <debian/patches/debian_cmake.patch)
fi

# Our own small mends of JUCE, kept in the repository (see juce-patches/).
for p in "${patches[@]}"; do
    (cd "$srcdir" && patch -p1 -s --no-backup-if-mismatch <"$p") ||
        { echo "setup: $(basename "$p") does not apply to JUCE $version" >&2; exit 1; }
done

build="$JUCE_CACHE/build"
rm -rf "$build"
cmake -S "$srcdir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$JUCE_PREFIX" -DJUCE_BUILD_EXTRAS=OFF -DJUCE_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" >/dev/null
cmake --install "$build" >/dev/null
printf 'source %s\n%s\n' "$(basename "$dsc")" "$patch_lines" >"$JUCE_PREFIX/.installed"
echo "setup: JUCE $version installed in $JUCE_PREFIX with ${#patches[@]} patches"
