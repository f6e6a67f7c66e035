#!/usr/bin/env bash
# Prepares a fresh Debian machine for building Quorvale FX: system packages,
# then JUCE 8 from Debian's source package, installed once under /opt.
# Safe to run again, and from two checkouts at once: every step checks whether
# it is already done, and one lock covers the whole run.
set -euo pipefail
shopt -s nullglob

JUCE_PREFIX="${JUCE_PREFIX:-/opt/juce-8.0.6}"
JUCE_PREFIX="${JUCE_PREFIX%/}"
JUCE_CACHE="${JUCE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvale-juce}"
JUCE_WANTED="8.0.6+ds-2"
JUCE_SUITE="trixie"

die() {
    echo "setup: $*" >&2
    exit 1
}

# A second run waits here until the first is done, so two runs never install
# packages or JUCE over each other; it then finds the work done.
mkdir -p "$(dirname "$JUCE_PREFIX")"
exec 9>"$JUCE_PREFIX.lock"
if ! flock -n 9; then
    echo "setup: another setup is running; waiting for it"
    flock 9
fi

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

# The install marker names the source package and every patch of ours applied
# to it, so a machine whose JUCE came from another source package, lacks a
# patch or has an older form of one is installed again.
patch_dir="$(cd "$(dirname "$0")" && pwd)/juce-patches"
patches=("$patch_dir"/*.patch)
patch_lines=""
for p in "${patches[@]}"; do
    patch_lines+="patch $(basename "$p") $(sha256sum <"$p" | cut -d' ' -f1)"$'\n'
done

source_line() { echo "source $(basename "$1") $(sha256sum <"$1" | cut -d' ' -f1)"; }

cached_dsc() { find "$JUCE_CACHE/src" -maxdepth 1 -name 'juce_*.dsc' 2>/dev/null | sort | tail -n 1; }

marker="$JUCE_PREFIX/.installed"
if [[ -f "$marker" && "$(grep '^patch ' "$marker" || true)" == "${patch_lines%$'\n'}" ]]; then
    dsc=$(cached_dsc)
    # Without a cached source package (JUCE installed from another cache) the
    # installed one is kept; with one, it must be the one installed.
    if [[ -z "$dsc" ]] || grep -qxF "$(source_line "$dsc")" "$marker"; then
        exit 0
    fi
fi

# The source package comes from the Debian archive that this machine's own apt
# configuration names (its mirror or proxy included), through a private apt
# configuration so that the machine's own sources stay untouched.
debian_archive() {
    { apt-get indextargets --format '$(LABEL) $(REPO_URI)' 2>/dev/null || true; } |
        awk '$1 == "Debian" && !found { print $2; found = 1 }'
}
archive=$(debian_archive)
if [[ -z "$archive" ]]; then
    # Nothing is listed until the machine's package lists have been fetched once.
    apt-get update -qq >/dev/null 2>&1 || true
    archive=$(debian_archive)
fi
[[ -n "$archive" ]] ||
    die "no Debian package archive is configured in apt (none of its repositories has the release label 'Debian'); configure one, or install JUCE 8 into $JUCE_PREFIX yourself"

mkdir -p "$JUCE_CACHE/lists/partial" "$JUCE_CACHE/cache/archives/partial" "$JUCE_CACHE/src"
sources="$JUCE_CACHE/sources.list"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive $JUCE_SUITE main" >"$sources"
apt_opts=(-o "Dir::Etc::SourceList=$sources" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$JUCE_CACHE/lists" -o "Dir::Cache=$JUCE_CACHE/cache"
    -o APT::Sandbox::User=root)

dsc=$(cached_dsc)
if [[ -z "$dsc" ]]; then
    apt-get "${apt_opts[@]}" update -qq
    # Only the current revision stays in the archive; JUCE 8 is checked below.
    (cd "$JUCE_CACHE/src" && { apt-get "${apt_opts[@]}" source --download-only -qq "juce=$JUCE_WANTED" 2>/dev/null ||
        apt-get "${apt_opts[@]}" source --download-only -qq juce; })
    dsc=$(cached_dsc)
fi
[[ -n "$dsc" ]] || die "could not fetch JUCE's source package from $archive"

# Every install starts from a fresh unpacking, with Debian's patches (which
# make JUCE use the system's zlib, libpng and libjpeg) applied by dpkg-source.
srcdir="$JUCE_CACHE/tree"
rm -rf "$srcdir"
# dpkg-source warns that it cannot check the signature (apt already checked the
# files against the signed index); its output is shown only if it fails.
dpkg-source -x "$dsc" "$srcdir" >"$JUCE_CACHE/dpkg-source.log" 2>&1 ||
    { cat "$JUCE_CACHE/dpkg-source.log" >&2; exit 1; }

version=$(sed -n 's/^project(JUCE VERSION \([0-9.]*\).*/\1/p' "$srcdir/CMakeLists.txt" | head -n 1)
[[ "$version" == 8.* ]] || die "expected JUCE 8 in $(basename "$dsc"), found '$version'"

# A patch must land exactly where it was made: no fuzz, and no hunk moved to
# other lines (patch reports an offset), or the change may go to the wrong code.
apply_exactly() { # directory, patch file, extra patch options...
    local dir=$1 file=$2 out
    shift 2
    out=$(cd "$dir" && patch -p1 --fuzz=0 --no-backup-if-mismatch "$@" <"$file" 2>&1) &&
        ! grep -q '^Hunk .* (offset' <<<"$out" || { echo "$out" >&2; return 1; }
}

# Debian's packaging patch replaces JUCE's own CMake install layout; undo it so
# find_package(JUCE CONFIG) brings the prebuilt juceaide along.
if [[ -f "$srcdir/debian/patches/debian_cmake.patch" ]]; then
    apply_exactly "$srcdir" "$srcdir/debian/patches/debian_cmake.patch" -R ||
        die "debian_cmake.patch does not reverse cleanly on $(basename "$dsc")"
fi

# Our own small mends of JUCE, kept in the repository (see juce-patches/).
for p in "${patches[@]}"; do
    apply_exactly "$srcdir" "$p" || die "$(basename "$p") does not apply exactly to $(basename "$dsc")"
done

# The marker goes first and comes back last, so an install that stops halfway
# is never taken for a finished one.
rm -f "$marker"
build="$JUCE_CACHE/build"
rm -rf "$build"
cmake -S "$srcdir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$JUCE_PREFIX" -DJUCE_BUILD_EXTRAS=OFF -DJUCE_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" >/dev/null
cmake --install "$build" >/dev/null
printf '%s\n%s' "$(source_line "$dsc")" "$patch_lines" >"$marker"
echo "setup: JUCE $version installed in $JUCE_PREFIX from $(basename "$dsc") with ${#patches[@]} patches"
