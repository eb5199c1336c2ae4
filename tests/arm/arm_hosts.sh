#!/bin/sh
# The release in a Debian release's own hosts of another processor, as its
# users run it: a userland of that processor (scripts/debian-userland.sh
# downloads the packages that the release's row of
# cmake/debian-releases.txt pins) unpacked into a root with /usr merged,
# as Debian installs it, its programs run there under this machine's
# static qemu (chroot ROOT qemu-NAME PROGRAM), all in a mount namespace of
# its own with a private /dev/shm. In that root:
# - the release's .deb installs into the root's own dpkg database, its
#   Depends checked against the root's libc6;
# - lv2ls finds the plugin, and lv2info shows the ports and class that
#   this machine's lv2info shows for the build's bundle;
# - lv2apply (also on the processor's floor CPU, processors.txt) and
#   lv2file render the test signal, and jalv on a jackd of that processor,
#   fed and recorded by ecasound of that processor, plays it; judge_render
#   judges every output sample;
# - the package removed, the release's bundle archive unpacked into
#   ~/.lv2 works in lv2apply as well.
# Each line it prints names the userland's release, as the root's own
# os-release says it, and the processor.
# Exits 77 (skipped) where the userland or the release is missing, or the
# machine allows no mount namespace.
# Usage: arm_hosts.sh BUILD_DIR NAME
#   TOVRIC_USERLAND_RELEASE: the userland's Debian release, this machine's
#     by default; TOVRIC_RELEASE_DIR: the release's files, if not those of
#     the release tests
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_facts "${1:-build}"
name=${2:?usage: arm_hosts.sh BUILD_DIR NAME}
native=$(debian_release native)
codename=${TOVRIC_USERLAND_RELEASE:-$native}
cache=${TOVRIC_USERLAND_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tovric/debian-userland}
userland=$cache/$codename/$name
release=${TOVRIC_RELEASE_DIR:-$build/check-release/a}
judge=$TOVRIC_TESTS_DIR/judge_render
emulator=$(processor emulator "$name")
qemu=$cache/qemu/$native/$emulator
package=$(package_name)
deb=$release/${package}_${TOVRIC_VERSION}-1_$name.deb
archive=$release/tovric-$TOVRIC_VERSION-linux-$(processor archive "$name").tar.gz
# The cache as the release table has the userland now, not as an earlier
# run fetched it.
cached=$(TOVRIC_USERLAND_CACHE=$cache sh "$source/scripts/debian-userland.sh" --check "$name" "$codename") ||
  skip "Debian $codename $name userland $cached (make check-arm-hosts downloads it)"
[ -f "$deb" ] && [ -f "$archive" ] || skip "no release artefacts in $release"
unshare --mount true 2>/dev/null ||
  skip "no mount namespace (unshare --mount) for $(id -un) here: the root needs root, and chroot"

build_work "$build" "arm-hosts/$name"
root=$work/root
mkdir -p "$root/usr/bin" "$root/usr/lib" "$root/usr/sbin"
# /usr merged, as Debian 12 and later install it: the packages' /bin, /lib
# and /sbin land in /usr through the links (that a release's base-files
# may ship itself).
for dir in bin lib sbin; do ln -s "usr/$dir" "$root/$dir"; done
for userland_deb in "$userland/archives/"*.deb; do
  dpkg-deb --fsys-tarfile "$userland_deb" | tar -x --keep-directory-symlink -C "$root"
done
mkdir -p "$root/tmp" "$root/dev/shm" "$root/root" "$root/var/log" \
  "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/dev/null"
# The root's dpkg database: every unpacked package installed, and the
# processor, a foreign architecture to this machine's dpkg.
for userland_deb in "$userland/archives/"*.deb; do
  dpkg-deb -f "$userland_deb" | awk 'NR == 1 { print; print "Status: install ok installed"; next }
                                { print } END { print "" }'
done >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
echo "$name" >"$root/var/lib/dpkg/arch"
cp "$qemu" "$root/usr/bin/$emulator-static"

# The userland's release, as its base-files says it.
os_release() { sed -n "s/^$1=\"\{0,1\}\([^\"]*\)\"\{0,1\}\$/\1/p" "$root/usr/lib/os-release"; }
title="Debian $(os_release VERSION_ID) ($(os_release VERSION_CODENAME)) $name"
[ "$(os_release VERSION_CODENAME)" = "$codename" ] || {
  echo "FAIL: the userland in $userland is $title, not Debian $codename"
  exit 1
}
echo "$title: the release in Debian's own hosts, under $("$qemu" --version | head -n 1)"

# Runs a script inside a mount namespace, where run PROGRAM... runs a
# program of the root. Under qemu-user on a 64-bit kernel, a 32-bit lilv
# or jackd built without large-file support fails to read the directories
# of an ext4 file system (readdir gives EOVERFLOW for its 64-bit cookies):
# the folders they list are copied onto a tmpfs there (Debian 12's armhf
# needs it; Debian 13's, built with 64-bit file offsets, does not). Real
# 32-bit Arm hardware, or a 32-bit userland on a 64-bit Arm kernel, needs
# no such copy.
in_root() { # SCRIPT
  elf=$(processor elf "$name")
  unshare --mount --fork sh -eu -c '
    root=$1 emulator=$2-static bits=$3 cpu=$5
    mount -t tmpfs none "$root/dev/shm"
    mount --bind /dev/null "$root/dev/null"
    if [ "$bits" = ELF32 ]; then
      for dir in "$root/usr/lib/lv2" "$root/root/.lv2" "$root"/usr/lib/*-linux-gnu*/jack; do
        [ -d "$dir" ] || continue
        copy=$(mktemp -d)
        cp -a "$dir/." "$copy/"
        mount -t tmpfs none "$dir"
        cp -a "$copy/." "$dir/"
        rm -rf "$copy"
      done
    fi
    chroot=$(command -v chroot)
    # A program of the root, in a clean environment (ecasound does nothing
    # without a TERM).
    replace=""
    run() { $replace env -i HOME=/root PATH=/usr/bin:/bin TERM=dumb JACK_NO_AUDIO_RESERVATION=1 \
      JACK_NO_START_SERVER=1 ${cpu:+QEMU_CPU=$cpu} "$chroot" "$root" "/usr/bin/$emulator" "$@"; }
    # run, in the background, as a process of its own ($! is the program:
    # the subshell execs it), reading the file that input names (a
    # background list reads nothing unless told).
    # Whatever was spawned ends with the script, also when a step fails.
    spawn() { (replace=exec; run "$@") <"${input:-/dev/null}" & spawned="$spawned $!"; }
    spawned=""
    trap '\''for pid in $spawned; do kill "$pid" 2>/dev/null || true; done'\'' EXIT
    eval "$4"' in_root "$root" "$emulator" "${elf%%:*}" "$1" "$cpu"
}

failed=0
cpu="" # the qemu CPU of the programs that in_root runs: qemu's default
report() { # HOST STATUS TEXT
  printf '%s  %-44s %-4s %s\n' "$title" "$1" "$([ "$2" -eq 0 ] && echo pass || echo FAIL)" "$3"
  [ "$2" -eq 0 ] || failed=1
}
# Judges a render written in the root: status, the judge's (3 for a stream
# that lost or repeated blocks, 1 for a wrong output), and exact, its line
# of exact samples.
judged() { # OUT [JUDGE OPTIONS]
  out=$1
  shift
  status=0
  "$judge" judge "$root$out" "$@" >"$work/judge.log" 2>&1 || status=$?
  exact=$(grep 'samples exact' "$work/judge.log" || echo "no output")
}

"$judge" make "$root/tmp/in.wav"
"$judge" make "$root/tmp/in-plain.wav" --no-specials
# A second of silence at the end, for the stream through JACK.
"$judge" make "$root/tmp/in-jack.wav" --no-specials --silence 48000

# The package, into the root's own database. This machine's dpkg logs to
# this machine's /var/log unless told: its log too stays in the root.
root_dpkg() { dpkg --root="$root" --log="$root/var/log/dpkg.log" "$@"; }
cp "$deb" "$root/tmp/"
status=0
root_dpkg -i "$root/tmp/$(basename "$deb")" >"$work/dpkg.log" 2>&1 || status=1
root_dpkg -s "$package" 2>/dev/null | grep -qx 'Status: install ok installed' || status=1
grep -q " status installed $package:" "$root/var/log/dpkg.log" 2>/dev/null || {
  echo "the install is not in the root's dpkg log"; status=1; }
[ $status -eq 0 ] || grep -v 'files list file for package' "$work/dpkg.log"
report "dpkg -i $(basename "$deb")" $status "Depends: $(dpkg-deb -f "$deb" Depends)"

# The plugin as lilv shows it, there and here.
uri=$TOVRIC_URI
in_root "run /usr/bin/lv2ls; run /usr/bin/lv2info $uri" >"$work/lv2info.txt" 2>&1 || true
ports() { grep -E '^(http|	Class:|	Port |		Symbol:)' "$1" | sed 's/[[:space:]]*$//'; }
LV2_PATH=$TOVRIC_LV2_PATH:$TOVRIC_LV2_DATA_PATH lv2info "$uri" | { echo "$uri"; cat; } >"$work/native.txt"
if ports "$work/lv2info.txt" >"$work/ports.txt" && ports "$work/native.txt" | cmp -s - "$work/ports.txt"; then
  report "lv2ls, lv2info" 0 "$(grep -c '	Port ' "$work/ports.txt") ports, $(sed -n 's/^	Class: *//p' "$work/ports.txt")"
else
  cat "$work/lv2info.txt"
  report "lv2ls, lv2info" 1 "not what this machine shows (see $work/lv2info.txt)"
fi

# Runs a host and judges what it wrote. A stream (again=3) whose client
# ran late under emulation on a busy machine loses or repeats whole blocks:
# the judge tells that from a wrong output, and such a run is made again,
# up to AGAIN times, its line saying so.
again=0
render() { # HOST COMMAND OUT [JUDGE OPTIONS]
  host=$1 command=$2 out=$3
  shift 3
  log=$work/$(echo "$host" | tr -c 'a-z0-9\n' '-').log
  runs=0
  : >"$work/slips.log"
  while :; do
    runs=$((runs + 1))
    rm -f "$root$out"
    if in_root "$command" >"$log" 2>&1; then judged "$out" "$@"; else
      cat "$log"
      status=1 exact="the host failed"
    fi
    [ "$status" -eq 3 ] && [ $runs -le $again ] || break
    tail -n 1 "$work/judge.log" >>"$work/slips.log"
  done
  [ "$status" -eq 0 ] || [ ! -f "$work/judge.log" ] || cat "$work/judge.log"
  [ $runs -eq 1 ] || exact="$exact, on run $runs; made again after: $(paste -s -d ';' "$work/slips.log")"
  report "$host" "$status" "$exact"
  rm -f "$work/judge.log"
}
render "lv2apply" "run /usr/bin/lv2apply -i /tmp/in.wav -o /tmp/out.wav $uri" /tmp/out.wav
floor=$(processor floor "$name")
cpu=$floor
render "lv2apply on $floor" "run /usr/bin/lv2apply -i /tmp/in.wav -o /tmp/out.wav $uri" /tmp/out.wav
cpu=""
render "lv2file" "run /usr/bin/lv2file -i /tmp/in-plain.wav -o /tmp/out.wav $uri" /tmp/out.wav --no-specials

# jalv on jackd, fed and recorded by ecasound: all of that processor. The
# recorder starts first, and the judge finds the signal in its recording.
seconds=$(( $("$judge" frames --no-specials) / 48000 + 3 ))
again=3
render "jalv on jackd, ecasound" "
  spawn /usr/bin/jackd --no-realtime -d dummy -r 48000 -p 1024 >\"\$root\"/tmp/jackd.log 2>&1
  jackd=\$!
  for i in \$(seq 100); do run /usr/bin/jack_lsp >/dev/null 2>&1 && break; sleep 0.2; done
  # jalv reads commands until the end of its input: a pipe that this shell
  # alone holds open for writing.
  rm -f \"\$root\"/tmp/jalv-in
  mkfifo \"\$root\"/tmp/jalv-in
  exec 3<>\"\$root\"/tmp/jalv-in
  input=\"\$root\"/tmp/jalv-in spawn /usr/bin/jalv -x -n tovric $uri 3<&- >\"\$root\"/tmp/jalv.log 2>&1
  jalv=\$!
  input=
  for i in \$(seq 100); do run /usr/bin/jack_lsp 2>/dev/null | grep -q '^tovric:out' && break; sleep 0.2; done
  spawn /usr/bin/ecasound -q -f:f32_le,1,48000 -i jack,tovric -o /tmp/out.wav -t:$seconds
  recorder=\$!
  sleep 1
  run /usr/bin/ecasound -q -f:f32_le,3,48000 -i /tmp/in-jack.wav -o jack,tovric
  wait \$recorder
  exec 3<&-
  wait \$jalv
  kill \$jackd
  wait \$jackd || true" /tmp/out.wav --find-start --no-specials
again=0

# The bundle archive, in ~/.lv2, with the package gone.
root_dpkg -r "$package" >>"$work/dpkg.log" 2>&1 || report "dpkg -r $package" 1 "failed"
mkdir -p "$root/root/.lv2"
tar -xzf "$archive" -C "$root/root/.lv2"
render "lv2apply, $(basename "$archive")" "run /usr/bin/lv2apply -i /tmp/in.wav -o /tmp/out.wav $uri" \
  /tmp/out.wav

[ $failed -eq 0 ] || { echo "FAIL: see $work"; exit 1; }
