#!/usr/bin/env bash
# Builds the C libraries of the browser version once, from Debian's source packages, as static
# WebAssembly libraries under build/web-deps/prefix: SDL2, FreeType, HarfBuzz, SDL2_ttf, SDL2_image
# (PNG through stb_image), libogg, libvorbis, libcrypto and pugixml; nlohmann/json is header-only.
# A library already built (its stamp file exists) is skipped, so CI can keep the folder between runs.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
deps=${ORVANE_WEB_DEPS:-$root/build/web-deps}
prefix=$deps/prefix
src=$deps/src
apt_dir=$deps/apt
jobs=${JOBS:-$(nproc)}
mkdir -p "$prefix/include" "$prefix/lib" "$src"

# Debian's emcc finds its JavaScript optimiser's modules there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# Threads in the game need every object built for shared memory.
export CFLAGS="-O2 -pthread"
export CXXFLAGS="-O2 -pthread"
export EM_PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig

stamp() { echo "$deps/$1.done"; }
done_already() { [ -f "$(stamp "$1")" ]; }

# apt with a private source list of deb-src entries made from the machine's own list; the system's
# configuration is left as it is.
apt_private() {
  apt-get -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources" \
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" "$@"
}
prepare_apt() {
  [ -f "$apt_dir/updated" ] && return
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local found=0
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/sources/$(basename "$f")"
    found=1
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > "$apt_dir/sources/machine.list"
    found=1
  fi
  [ "$found" = 1 ] || { echo "web-deps: no apt source list on this machine" >&2; exit 1; }
  apt_private update -qq
  touch "$apt_dir/updated"
}

# Unpacks Debian source package $1 into $src/$1 (once) and prints that folder.
fetch() {
  local name=$1 dir=$src/$1
  if [ ! -d "$dir" ]; then
    prepare_apt
    local work=$src/.get-$name
    rm -rf "$work"; mkdir -p "$work"
    (cd "$work" && apt_private source --download-only -qq "$name" >/dev/null 2>&1 \
      && dpkg-source --no-check -x ./*.dsc unpacked >/dev/null)
    mv "$work/unpacked" "$dir"
    rm -rf "$work"
  fi
  echo "$dir"
}

log() { echo "web-deps: $*"; }

build_sdl2() {
  done_already sdl2 && return
  local s; s=$(fetch libsdl2); log "SDL2"
  emcmake cmake -S "$s" -B "$deps/obj/sdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_PTHREADS=ON -DSDL_THREADS=ON >"$deps/sdl2.log" 2>&1
  cmake --build "$deps/obj/sdl2" -j "$jobs" >>"$deps/sdl2.log" 2>&1
  cmake --install "$deps/obj/sdl2" >>"$deps/sdl2.log" 2>&1
  touch "$(stamp sdl2)"
}

build_freetype() {
  done_already freetype && return
  local s; s=$(fetch freetype); log "FreeType"
  emcmake cmake -S "$s" -B "$deps/obj/freetype" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=TRUE \
    -DFT_DISABLE_BZIP2=TRUE -DFT_DISABLE_PNG=TRUE -DFT_DISABLE_HARFBUZZ=TRUE \
    -DFT_DISABLE_BROTLI=TRUE >"$deps/freetype.log" 2>&1
  cmake --build "$deps/obj/freetype" -j "$jobs" >>"$deps/freetype.log" 2>&1
  cmake --install "$deps/obj/freetype" >>"$deps/freetype.log" 2>&1
  touch "$(stamp freetype)"
}

# HarfBuzz is one amalgamated source file.
build_harfbuzz() {
  done_already harfbuzz && return
  local s; s=$(fetch harfbuzz); log "HarfBuzz"
  local o=$deps/obj/harfbuzz; mkdir -p "$o" "$prefix/include/harfbuzz"
  em++ $CXXFLAGS -std=c++11 -fno-exceptions -fno-rtti -DHAVE_FREETYPE=1 -DHB_NO_MT \
    -I"$prefix/include/freetype2" -c "$s/src/harfbuzz.cc" -o "$o/harfbuzz.o"
  emar rcs "$prefix/lib/libharfbuzz.a" "$o/harfbuzz.o"
  cp "$s"/src/hb.h "$s"/src/hb-*.h "$prefix/include/harfbuzz/"
  touch "$(stamp harfbuzz)"
}

build_sdl2_ttf() {
  done_already sdl2_ttf && return
  local s; s=$(fetch libsdl2-ttf); log "SDL2_ttf"
  local o=$deps/obj/sdl2_ttf; mkdir -p "$o"
  emcc $CFLAGS -DTTF_USE_HARFBUZZ=1 -I"$prefix/include/SDL2" -I"$prefix/include/freetype2" \
    -I"$prefix/include/harfbuzz" -c "$s/SDL_ttf.c" -o "$o/SDL_ttf.o"
  emar rcs "$prefix/lib/libSDL2_ttf.a" "$o/SDL_ttf.o"
  cp "$s/SDL_ttf.h" "$prefix/include/SDL2/"
  touch "$(stamp sdl2_ttf)"
}

# SDL2_image with PNG and JPEG read by its bundled stb_image: the game loads PNG files only.
build_sdl2_image() {
  done_already sdl2_image && return
  local s; s=$(fetch libsdl2-image); log "SDL2_image"
  local o=$deps/obj/sdl2_image; mkdir -p "$o"
  local objs=()
  for f in "$s"/IMG*.c; do
    [ "$(basename "$f")" = IMG_WIC.c ] && continue
    emcc $CFLAGS -DLOAD_PNG -DUSE_STBIMAGE -DSAVE_PNG=0 -I"$prefix/include/SDL2" -I"$s" \
      -c "$f" -o "$o/$(basename "$f" .c).o"
    objs+=("$o/$(basename "$f" .c).o")
  done
  emar rcs "$prefix/lib/libSDL2_image.a" "${objs[@]}"
  cp "$s/SDL_image.h" "$prefix/include/SDL2/"
  touch "$(stamp sdl2_image)"
}

build_ogg() {
  done_already ogg && return
  local s; s=$(fetch libogg); log "libogg"
  local o=$deps/obj/ogg; mkdir -p "$o" "$prefix/include/ogg"
  # The sizes its configure step would measure, for wasm32.
  sed -e 's/@INCLUDE_INTTYPES_H@/1/;s/@INCLUDE_STDINT_H@/1/;s/@INCLUDE_SYS_TYPES_H@/1/' \
      -e 's/@SIZE16@/int16_t/;s/@USIZE16@/uint16_t/;s/@SIZE32@/int32_t/;s/@USIZE32@/uint32_t/' \
      -e 's/@SIZE64@/int64_t/;s/@USIZE64@/uint64_t/' \
      "$s/include/ogg/config_types.h.in" > "$prefix/include/ogg/config_types.h"
  cp "$s/include/ogg/ogg.h" "$s/include/ogg/os_types.h" "$prefix/include/ogg/"
  emcc $CFLAGS -I"$prefix/include" -c "$s/src/framing.c" -o "$o/framing.o"
  emcc $CFLAGS -I"$prefix/include" -c "$s/src/bitwise.c" -o "$o/bitwise.o"
  emar rcs "$prefix/lib/libogg.a" "$o/framing.o" "$o/bitwise.o"
  touch "$(stamp ogg)"
}

build_vorbis() {
  done_already vorbis && return
  local s; s=$(fetch libvorbis); log "libvorbis"
  local o=$deps/obj/vorbis; mkdir -p "$o" "$prefix/include/vorbis"
  local core=(mdct smallft block envelope window lsp lpc analysis synthesis psy info floor1 floor0 res0
              mapping0 registry codebook sharedbook lookup bitrate)
  local objs=()
  for f in "${core[@]}" vorbisfile vorbisenc; do
    emcc $CFLAGS -I"$prefix/include" -I"$s/include" -I"$s/lib" -c "$s/lib/$f.c" -o "$o/$f.o"
  done
  for f in "${core[@]}"; do objs+=("$o/$f.o"); done
  emar rcs "$prefix/lib/libvorbis.a" "${objs[@]}"
  emar rcs "$prefix/lib/libvorbisfile.a" "$o/vorbisfile.o"
  emar rcs "$prefix/lib/libvorbisenc.a" "$o/vorbisenc.o"
  cp "$s"/include/vorbis/*.h "$prefix/include/vorbis/"
  touch "$(stamp vorbis)"
}

build_crypto() {
  done_already crypto && return
  local s; s=$(fetch openssl); log "libcrypto"
  local o=$deps/obj/openssl
  rm -rf "$o"; cp -r "$s" "$o"
  (cd "$o" && CC=emcc AR=emar RANLIB=emranlib ./Configure linux-generic32 no-asm no-shared \
      no-threads no-dso no-engine no-tests no-ui-console no-sock no-afalgeng -DOPENSSL_NO_SECURE_MEMORY \
      --prefix="$prefix" --libdir=lib >"$deps/crypto.log" 2>&1 \
    && make -j "$jobs" build_generated libcrypto.a >>"$deps/crypto.log" 2>&1)
  cp "$o/libcrypto.a" "$prefix/lib/"
  mkdir -p "$prefix/include/openssl"
  cp "$o"/include/openssl/*.h "$prefix/include/openssl/"
  touch "$(stamp crypto)"
}

build_pugixml() {
  done_already pugixml && return
  local s; s=$(fetch pugixml); log "pugixml"
  local o=$deps/obj/pugixml; mkdir -p "$o"
  em++ $CXXFLAGS -fexceptions -c "$s/src/pugixml.cpp" -o "$o/pugixml.o"
  emar rcs "$prefix/lib/libpugixml.a" "$o/pugixml.o"
  cp "$s/src/pugixml.hpp" "$s/src/pugiconfig.hpp" "$prefix/include/"
  touch "$(stamp pugixml)"
}

build_json() {
  done_already json && return
  local s; s=$(fetch nlohmann-json3); log "nlohmann/json"
  rm -rf "$prefix/include/nlohmann"
  cp -r "$s/include/nlohmann" "$prefix/include/"
  touch "$(stamp json)"
}

build_sdl2
build_freetype
build_harfbuzz
build_sdl2_ttf
build_sdl2_image
build_ogg
build_vorbis
build_crypto
build_pugixml
build_json
log "all libraries are in $prefix"
