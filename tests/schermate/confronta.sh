#!/usr/bin/env bash
# Grabs the main windows on the demo archive with this checkout and with another revision
# and compares them pixel for pixel: a change that must not alter what the user sees
# passes when every picture is equal.
#
#   tests/schermate/confronta.sh REVISIONE [CARTELLA]
#
# REVISIONE (main, a branch, a commit) is checked out into a worktree of its own under
# /tmp, built there (only the grab program and what it needs) and removed again; its build
# folder stays beside it, so the next run is quick. A revision without the grab program
# gets this checkout's. CARTELLA (default: schermate/ in this checkout's build folder)
# receives riferimento/ (the revision's pictures), attuale/ (this checkout's) and
# differenze/ (what differs, in red). Exit code 0 when equal, 1 when something differs.
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "uso: $0 REVISIONE [CARTELLA]" >&2; exit 2; }
ref=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"
commit=$(git rev-parse --verify "$ref^{commit}")
out=$(realpath -m "${2:-$repo/build/schermate}")

# One work folder per checkout and user: the revision's build is reused by the next run.
work=${TMPDIR:-/tmp}/schermate-$(id -u)-$(printf %s "$repo" | sha1sum | cut -c1-12)
src=$work/src
mkdir -p "$work"
cleanup() {
  git -C "$repo" worktree remove --force "$src" 2>/dev/null || rm -rf "$src"
  git -C "$repo" worktree prune
}
trap cleanup EXIT
cleanup
git worktree add --detach "$src" "$commit" >/dev/null

if [ ! -f "$src/tests/schermate/Schermate.cpp" ]; then
  mkdir -p "$src/tests/schermate"
  cp tests/schermate/Schermate.cpp tests/schermate/CMakeLists.txt "$src/tests/schermate/"
  echo 'add_subdirectory(schermate)' >> "$src/tests/CMakeLists.txt"
fi

configure() {  # source folder, build folder
  local generator=() launcher=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  if [ ! -f "$2/CMakeCache.txt" ]; then
    cmake -S "$1" -B "$2" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  fi
}

echo "== $ref ($commit): build in $work/build" >&2
configure "$src" "$work/build"
cmake --build "$work/build" -j"$(nproc)" --target schermate
echo "== this checkout: build in $repo/build" >&2
configure "$repo" "$repo/build"
cmake --build "$repo/build" -j"$(nproc)" --target schermate

rm -rf "$out/riferimento" "$out/attuale" "$out/differenze"
export QT_QPA_PLATFORM=offscreen
"$work/build/bin/schermate" "$out/riferimento" >/dev/null
"$repo/build/bin/schermate" "$out/attuale" >/dev/null
"$repo/build/bin/schermate" --confronta "$out/riferimento" "$out/attuale" "$out/differenze"
