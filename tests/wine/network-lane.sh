#!/usr/bin/env bash
# One Wine session in a network of its own, made here and gone with it:
#   network-lane.sh STATE_DIR 32|64 PROGRAM [ARGS...]
# A new network namespace (inside a new user namespace where not root, so
# no privilege is needed) with loopback up and a veth pair, kv0 holding
# 10.77.0.1/24 and kv1 nothing: an address on 10.77.0.0/24 is resolved by
# the system, and nobody answers. Both ends are in here: nothing reaches
# beyond the machine. The whole session (server, services, display) runs
# inside, since Wine's network tables are read by its own service.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
if [[ ${1:-} != --inside ]]; then
    userns=(--user --map-current-user)
    [[ $(id -u) == 0 ]] && userns=()
    exec unshare "${userns[@]}" --net -- "$0" --inside "$@"
fi
shift
state=$1 bits=$2
shift 2
ip link set lo up
ip link add kv0 type veth peer name kv1
ip addr add 10.77.0.1/24 dev kv0
ip link set kv0 up
ip link set kv1 up
"$here/wine.sh" up "$state" "$bits"
rc=0
"$here/wine.sh" exec "$state" "$@" || rc=$?
"$here/wine.sh" down "$state"
exit $rc
