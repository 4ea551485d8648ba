#!/usr/bin/env bash
# Runs a make target of this project on a fresh Debian system, as a new
# contributor would: a minimal chroot of RELEASE made with debootstrap from
# the mirror this machine's apt already uses, an ordinary user with sudo, a
# clean clone of this repository's HEAD.
#   scripts/in-chroot.sh RELEASE TARGET...   e.g. scripts/in-chroot.sh trixie test
# The chroot stays in ~/.cache/run-korvane/chroot-RELEASE for a second look
# (delete it as root, never while this runs: the system's /dev is mounted
# in it then); its set-up is kept, its clone made anew each time. Needs root (or
# sudo) for debootstrap, the mounts and chroot.
set -euo pipefail
release=${1:?usage: in-chroot.sh RELEASE TARGET...}
shift
(($#)) || set -- test
root=$(cd "$(dirname "$0")/.." && pwd)
sudo=()
[[ $(id -u) == 0 ]] || sudo=(sudo)

# The mirror of the running release, as apt has it.
mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' 'Component: main' 2>/dev/null |
         grep -m1 -v security || true)
mirror=${mirror:-http://deb.debian.org/debian/}

command -v debootstrap >/dev/null ||
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null

cache=${XDG_CACHE_HOME:-$HOME/.cache}/run-korvane
mkdir -p "$cache"
dir=$cache/chroot-$release
if [[ ! -e $dir/.made ]]; then
    echo "making a $release chroot in $dir from $mirror"
    "${sudo[@]}" debootstrap --variant=minbase --include=sudo,git,ca-certificates,make,locales \
        "$release" "$dir" "$mirror" >"$cache/chroot-$release.log" 2>&1
    "${sudo[@]}" chroot "$dir" useradd -m -s /bin/bash player
    echo 'player ALL=(ALL) NOPASSWD: ALL' | "${sudo[@]}" tee "$dir/etc/sudoers.d/player" >/dev/null
    "${sudo[@]}" touch "$dir/.made"
fi

# What Wine, Xvfb and the builds need of the running system.
mounted=()
cleanup() {
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do "${sudo[@]}" umount -l "${mounted[i]}" || true; done
}
trap cleanup EXIT
for fs in proc sys dev dev/pts dev/shm; do
    mountpoint -q "$dir/$fs" && continue
    "${sudo[@]}" mkdir -p "$dir/$fs"
    "${sudo[@]}" mount --bind "/$fs" "$dir/$fs"
    mounted+=("$dir/$fs")
done
# The displays share one namespace with the running system's, sockets and
# lock files alike (both in /tmp): an X server in the chroot that saw the
# sockets but not the locks took a number in use and replaced the running
# system's display socket with its own.
if ! mountpoint -q "$dir/tmp"; then
    "${sudo[@]}" mount --bind /tmp "$dir/tmp"
    mounted+=("$dir/tmp")
fi
"${sudo[@]}" cp /etc/resolv.conf "$dir/etc/resolv.conf"
# sudo looks up this machine's name, which the chroot's hosts file lacks.
grep -qw "$(hostname)" "$dir/etc/hosts" 2>/dev/null ||
    echo "127.0.1.1 $(hostname)" | "${sudo[@]}" tee -a "$dir/etc/hosts" >/dev/null

# A clean clone of what is committed here, owned by the user.
"${sudo[@]}" rm -rf "$dir/home/player/run-korvane"
"${sudo[@]}" git clone -q "$root" "$dir/home/player/run-korvane"
"${sudo[@]}" chroot "$dir" chown -R player: /home/player/run-korvane
"${sudo[@]}" chroot "$dir" su - player -c "cd run-korvane && make $*"
