#!/bin/sh
# Builds the installer of a Windows build in the current folder, which holds
# tovric.nsi, the staged bundle (tovric.lv2) and the lists that lists.sh
# writes (files.nsh, unfiles.nsh): makensis -NOCD reads only names relative
# to it.
# Usage: makensis.sh NAME VERSION OUTFILE   (NAME: a row of cmake/windows.txt)
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
usage="usage: makensis.sh NAME VERSION OUTFILE"
name=${1:?$usage} version=${2:?$usage} outfile=${3:?$usage}
# The installer is of the DLL's own width (tovric.nsi says why).
case $(processor --windows cmake "$name") in
x86_64) target=amd64-unicode ;;
*) target=x86-unicode ;;
esac
# makensis 3.11 (Debian 13) crashes in the C locale where the folder's path
# is not ASCII (a home such as "Zoë d'Arc"): C.UTF-8, which every Debian
# has, whatever the caller's locale.
LC_ALL=C.UTF-8 makensis -NOCD -V2 -DVERSION="$version" -DTARGET="$target" -DFILES=files.nsh \
  -DUNFILES=unfiles.nsh -DOUTFILE="$outfile" tovric.nsi >/dev/null
