#!/bin/sh
# Makes the seed archives of fuzz_archive with vntool (run from the repository root after a
# build): every version, plain and compressed members, and double-byte names.
set -eu
vntool=$(realpath "${1:-build/default/bin/vntool}")
seeds=$(pwd)/fuzz/archive/seeds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/cg" "$work/src/script" "$work/src/背景"
printf 'bg01 picture' > "$work/src/cg/bg01.png"
printf 'bg01 bitmap' > "$work/src/cg/BG01.bmp"
printf '[start]\r\ntext\r\n' > "$work/src/script/a.txt"
printf 'kanji folder' > "$work/src/背景/表.txt"
cd "$work"
"$vntool" pak create --version 0 "$seeds/v0.pak" --root src src/cg src/script
"$vntool" pak create --version 1 "$seeds/v1.pak" --root src src/cg src/script
"$vntool" pak create --version 1 --compress "$seeds/v1-compressed.pak" --root src src/cg src/script
"$vntool" pak create --version 2 --compress "$seeds/v2-compressed.pak" --root src src/cg
"$vntool" --codepage 932 pak create --version 1 "$seeds/v1-cp932.pak" --root src src/背景
"$vntool" pak create --version 1 "$seeds/v1-cp936.pak" --root src src/背景
