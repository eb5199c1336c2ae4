#!/bin/sh
# Removes what `make install` put in place: the files CMake listed in its
# install manifest (which leaves DESTDIR out), then the bundle directory
# once it is empty. Usage: uninstall.sh BUILD_DIR DESTDIR LV2DIR
set -eu
build=$1
destdir=$2
bundle=$destdir$3/tovric.lv2
manifest=$build/install_manifest.txt

if [ -f "$manifest" ]; then
  files=$(sed "s|^|$destdir|" "$manifest")
else
  files="$bundle/tovric.so $bundle/manifest.ttl $bundle/tovric.ttl $bundle/modgui.ttl"
  for f in icon-tovric.html stylesheet-tovric.css screenshot-tovric.png thumbnail-tovric.png; do
    files="$files $bundle/modgui/$f"
  done
fi
removed=0
for f in $files; do
  if [ -e "$f" ] || [ -L "$f" ]; then
    rm -f "$f" && echo "Removed $f" && removed=1
  fi
done
# The folders that held them, deepest first, where they are now empty.
for dir in $(for f in $files; do dirname "$f"; done | sort -u -r); do
  if [ -d "$dir" ] && rmdir "$dir" 2>/dev/null; then
    echo "Removed $dir/"
  fi
done
[ $removed -eq 1 ] || echo "Nothing to remove: no installed bundle at $bundle"
rm -f "$manifest"
