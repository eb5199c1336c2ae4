#!/bin/sh
# Removes what `make install` put in place: the files CMake listed in its
# install manifest, then the bundle directory once it is empty.
set -eu
build=$1
bundle=$2
manifest=$build/install_manifest.txt

if [ -f "$manifest" ]; then
  files=$(cat "$manifest")
else
  files="$bundle/tovric.so $bundle/manifest.ttl $bundle/tovric.ttl"
fi
for f in $files; do
  if [ -e "$f" ] || [ -L "$f" ]; then
    rm -f "$f" && echo "Removed $f"
  fi
done
for f in $files; do
  dir=$(dirname "$f")
  [ -d "$dir" ] && rmdir "$dir" 2>/dev/null && echo "Removed $dir/" || true
done
[ -f "$manifest" ] && rm -f "$manifest"
exit 0
