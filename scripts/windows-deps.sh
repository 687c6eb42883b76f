#!/usr/bin/env bash
# Builds, for MinGW-w64, the static libraries Debian ships only for Linux: zlib, libpng
# and libjpeg (JUCE's graphics use the system's, Debian having removed JUCE's copies),
# libsndfile (the tests read the written files back with it), aubio (onsets and pitch),
# libsoxr (RETUNE's resampler) and GoogleTest.
#
#   windows-deps.sh <build folder>
#
# Sources are Debian's own, fetched with `apt-get source` through a private copy of
# this machine's source list (type deb-src); GoogleTest comes from /usr/src/googletest.
# Everything lands in <build folder>/deps; a library already built there is skipped.
#
# The built libraries are kept outside the clone, in $VEXEL_CACHE_DIR (by default
# ~/.cache/vexel-sampler), under a key made of the checksums of the source packages apt
# would fetch now, this script, the toolchain file, the compiler's version and
# GoogleTest's: a second clone on the same machine copies them instead of building them
# again, and a new Debian source, a new compiler or a changed recipe builds anew.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "$1" && cd "$1" && pwd)
prefix=$build/deps
sources=$build/deps-src
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=${JOBS:-2}
triplet=x86_64-w64-mingw32

cache=${VEXEL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/vexel-sampler}/windows-deps
debian_packages=(zlib libpng1.6 libjpeg-turbo libsndfile aubio libsoxr)

mkdir -p "$prefix/include" "$prefix/lib" "$sources"

built() { [ -f "$prefix/.built-$1" ]; }
mark_built() { touch "$prefix/.built-$1"; }

# apt with its own state folder, so neither the machine's lists nor its caches change.
apt_private() {
    local dir=$sources/apt
    "$@" -o Dir::Etc::SourceList="$dir/sources.list" \
        -o Dir::Etc::SourceParts="$dir/sources.list.d" \
        -o Dir::State::Lists="$dir/lists" \
        -o Dir::Cache="$dir/cache"
}

prepare_source_lists() {
    local dir=$sources/apt
    [ -d "$dir/lists" ] && return 0
    mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial"
    : >"$dir/sources.list"
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$dir/sources.list"
    fi
    local f
    for f in /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$dir/sources.list.d/$(basename "$f")"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && sed 's/^Types:.*$/Types: deb-src/' "$f" >"$dir/sources.list.d/$(basename "$f")"
    done
    apt_private apt-get update -qq || { rm -rf "$dir/lists"; echo "windows-deps: apt-get update of the source lists failed" >&2; exit 1; }
}

# Where the mirror serves a package's .dsc and upstream tarball but not Debian's own
# changes (aubio's), the upstream tarball alone: apt has checked both files against the
# signed source index, and the tarball's SHA-256 is checked again against the .dsc here.
unpack_orig_only() {
    local dsc orig sum
    dsc=$(ls ./*.dsc 2>/dev/null | head -n 1)
    orig=$(ls ./*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -n 1)
    [ -n "$dsc" ] && [ -n "$orig" ] || return 1
    sum=$(sha256sum "$orig" | cut -d' ' -f1)
    sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | grep -q " $sum [0-9]* $(basename "$orig")\$" \
        || { echo "windows-deps: $orig does not match $dsc" >&2; return 1; }
    echo "windows-deps: $1: Debian's changes are not served; building its upstream source" >&2
    tar -xf "$orig"
}

# Unpacks a Debian source package into $sources/<package>; prints that folder. The
# release's own version is the fallback when an update's source is not served.
fetch_source() {
    local package=$1 unpacked=$sources/$1
    if [ ! -d "$unpacked" ]; then
        prepare_source_lists
        local tmp=$sources/fetch-$package
        rm -rf "$tmp" && mkdir -p "$tmp"
        local codename
        codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
        local log=$sources/fetch-$package.log
        (cd "$tmp" && { apt_private apt-get source -qq "$package" \
            || { [ -n "$codename" ] && apt_private apt-get source -qq "$package/$codename"; } \
            || unpack_orig_only "$package"; }) >"$log" 2>&1 \
            || { cat "$log" >&2; echo "windows-deps: apt-get source $package failed" >&2; exit 1; }
        mv "$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$unpacked"
        rm -rf "$tmp"
    fi
    echo "$unpacked"
}

# Configures, builds and installs one CMake project; its output goes to a log that is
# shown only when a step fails.
cmake_install() {
    local name=$1 src=$2 log=$sources/build-$1.log
    shift 2
    {
        cmake -S "$src" -B "$sources/build-$name" -G Ninja -Wno-dev -Wno-deprecated -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVEXEL_WINDOWS_DEPS="$prefix" \
            -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@" \
            && cmake --build "$sources/build-$name" -j "$jobs" \
            && cmake --install "$sources/build-$name"
    } >"$log" 2>&1 || { cat "$log" >&2; echo "windows-deps: building $name failed" >&2; exit 1; }
}

build_zlib() {
    built zlib && return 0
    local src obj
    src=$(fetch_source zlib)
    obj=$sources/build-zlib
    mkdir -p "$obj"
    local c
    for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
        $triplet-gcc-posix -O2 -c "$src/$c.c" -o "$obj/$c.o"
    done
    rm -f "$prefix/lib/libz.a"
    $triplet-ar rcs "$prefix/lib/libz.a" "$obj"/*.o
    cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
    mark_built zlib
}

build_png() {
    built png && return 0
    cmake_install png "$(fetch_source libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix"
    mark_built png
}

build_jpeg() {
    built jpeg && return 0
    local src
    src=$(fetch_source libjpeg-turbo)
    cmake_install jpeg "$src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
    # JUCE compiles its loader with JPEG_INTERNALS, which pulls in jpegint.h, and includes
    # jpeglib.h inside a namespace after <windows.h>, whose rpcndr.h would stop jmorecfg.h
    # from declaring `boolean` there: declare it in jconfig.h, as libjpeg was built with it.
    cp "$src/jpegint.h" "$prefix/include/"
    cat >>"$prefix/include/jconfig.h" <<'EOF'

typedef unsigned char boolean;
#ifndef HAVE_BOOLEAN
#define HAVE_BOOLEAN
#endif
EOF
    mark_built jpeg
}

build_sndfile() {
    built sndfile && return 0
    cmake_install sndfile "$(fetch_source libsndfile)" -DBUILD_SHARED_LIBS=OFF -DENABLE_EXTERNAL_LIBS=OFF \
        -DENABLE_MPEG=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF \
        -DINSTALL_MANPAGES=OFF
    mark_built sndfile
}

# aubio's own build (waf) is for the machine it runs on: its C files are compiled here as
# they are, with a config.h of the C library's headers only. With no FFTW it takes its
# own Ooura FFT; with no sndfile, ffmpeg or samplerate its file and resampling parts
# stay out, which the plug-in does not use.
build_aubio() {
    built aubio && return 0
    local src obj
    src=$(fetch_source aubio)
    obj=$sources/build-aubio
    rm -rf "$obj" && mkdir -p "$obj"
    cat >"$obj/config.h" <<'EOF2'
#define HAVE_STDLIB_H 1
#define HAVE_STDIO_H 1
#define HAVE_MATH_H 1
#define HAVE_STRING_H 1
#define HAVE_ERRNO_H 1
#define HAVE_LIMITS_H 1
#define HAVE_STDARG_H 1
#define HAVE_C99_VARARGS_MACROS 1
EOF2
    local c n=0
    while IFS= read -r c; do
        n=$((n + 1))
        $triplet-gcc-posix -O2 -std=gnu99 -DHAVE_CONFIG_H -I"$obj" -I"$src/src" -c "$c" -o "$obj/$n.o" \
            2>>"$obj/build.log" || { cat "$obj/build.log" >&2; echo "windows-deps: compiling $c failed" >&2; exit 1; }
    done < <(find "$src/src" -name '*.c' ! -name windll.c | sort)
    rm -f "$prefix/lib/libaubio.a"
    $triplet-ar rcs "$prefix/lib/libaubio.a" "$obj"/*.o
    rm -rf "$prefix/include/aubio"
    (cd "$src/src" && find . -name '*.h' ! -name aubio_priv.h -exec install -D -m 644 {} "$prefix/include/aubio/{}" \;)
    mark_built aubio
}

build_soxr() {
    built soxr && return 0
    cmake_install soxr "$(fetch_source libsoxr)" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
        -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF -DWITH_AVFFT=OFF
    mark_built soxr
}

build_gtest() {
    built gtest && return 0
    [ -f /usr/src/googletest/CMakeLists.txt ] || { echo "windows-deps: /usr/src/googletest is missing (libgtest-dev)" >&2; exit 1; }
    cmake_install gtest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_force_shared_crt=OFF
    mark_built gtest
}

# The cache key: what apt would fetch now (each file's name and SHA-256, as apt checks
# them), the recipe and the tools that build it.
cache_key() {
    prepare_source_lists
    {
        local package
        for package in "${debian_packages[@]}"; do
            apt_private apt-get source --print-uris -qq "$package" 2>/dev/null | awk '{ print $2, $4 }' | sort
        done
        sha256sum <"$0"
        sha256sum <"$toolchain"
        $triplet-gcc-posix --version | head -n 1
        dpkg-query -W -f='${Version}\n' googletest 2>/dev/null || true
    } | sha256sum | cut -c1-16
}

libraries=(zlib png jpeg sndfile aubio soxr gtest)
missing=0
for library in "${libraries[@]}"; do
    built "$library" || missing=1
done
[ "$missing" = 0 ] && exit 0

key=$(cache_key)
if [ -f "$cache/$key/.complete" ]; then
    echo "MinGW libraries from the cache ($cache/$key)" >&2
    rm -rf "$prefix" && mkdir -p "$prefix"
    cp -a "$cache/$key/." "$prefix/"
    rm -f "$prefix/.complete"
    exit 0
fi

echo "Building the MinGW libraries in $prefix" >&2
build_zlib
build_png
build_jpeg
build_sndfile
build_aubio
build_soxr
build_gtest

# Kept for the next clone: copied whole, then renamed, so that a half-written copy is
# never taken; an older key's libraries are removed.
mkdir -p "$cache"
rm -rf "$cache/$key.partial"
cp -a "$prefix" "$cache/$key.partial"
touch "$cache/$key.partial/.complete"
find "$cache" -mindepth 1 -maxdepth 1 ! -name "$key" ! -name "$key.partial" -exec rm -rf {} +
rm -rf "$cache/$key"
mv "$cache/$key.partial" "$cache/$key"
