#!/usr/bin/env bash
# One Wine session in a network of its own, made here and gone with it:
#   network-lane.sh STATE_DIR 32|64 PROGRAM [ARGS...]
# A new network namespace with loopback up and a veth pair, kv0 holding
# 10.77.0.1/24 and kv1 nothing: an address on 10.77.0.0/24 is resolved by
# the system, and nobody answers. Both ends are in here: nothing reaches
# beyond the machine. The whole session (server, services, display) runs
# inside, since Wine's network tables are read by its own service.
set -euo pipefail
self=$(realpath "$0")
here=$(dirname "$self")

network() {
    ip link set lo up
    ip link add kv0 type veth peer name kv1
    ip addr add 10.77.0.1/24 dev kv0
    ip link set kv0 up
    ip link set kv1 up
}

case ${1:-} in
--made)
    shift
    state=$1 bits=$2
    shift 2
    "$here/wine.sh" up "$state" "$bits"
    rc=0
    "$here/wine.sh" exec "$state" "$@" || rc=$?
    "$here/wine.sh" down "$state"
    exit $rc
    ;;
--as)
    # As root in the new namespace: the network made, then the lane as the
    # user who asked for it.
    uid=$2 gid=$3
    shift 3
    network
    exec setpriv --reuid="$uid" --regid="$gid" --init-groups -- "$self" --made "$@"
    ;;
esac

# The namespace: as root; else in a user namespace of our own where the
# kernel allows one (not inside a chroot), the network made as its root
# and the lane run in a second one as ourselves again; else through sudo.
if [[ $(id -u) == 0 ]]; then
    exec unshare --net -- bash -c "$(declare -f network); network && exec \"\$0\" --made \"\$@\"" "$self" "$@"
elif unshare --user --map-root-user --net true 2>/dev/null; then
    exec unshare --user --map-root-user --net -- bash -c "$(declare -f network); network &&
        exec unshare --user --map-user=$(id -u) --map-group=$(id -g) -- \"\$0\" --made \"\$@\"" "$self" "$@"
else
    exec sudo -n --preserve-env unshare --net -- "$self" --as "$(id -u)" "$(id -g)" "$@"
fi
