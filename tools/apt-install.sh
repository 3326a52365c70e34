#!/bin/bash
# tools/apt-install.sh PACKAGE...: `apt-get update`, then `apt-get install` of the packages (as
# root, else through sudo).
#
# Another apt or dpkg run may hold the package manager's locks (a fresh machine's boot-time
# updates, another build), and apt-get then fails at once: `apt-get update` does not wait for the
# lock of its lists, and `apt-get install` waits for dpkg's locks only when told to
# (DPkg::Lock::Timeout). So each step first waits until none of the locks is held, up to
# LUMORA_APT_LOCK_TIMEOUT seconds (300 by default), and fails naming the process that holds one
# when the time is up; a step that fails while a lock is held (taken in between) waits and runs
# again. LUMORA_APT_LOCKS lists the lock files (by default apt's and dpkg's own).
set -uo pipefail

timeout=${LUMORA_APT_LOCK_TIMEOUT:-300}
locks=${LUMORA_APT_LOCKS:-/var/lib/apt/lists/lock /var/cache/apt/archives/lock /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock}
SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo

# holder LOCK: prints the process that holds LOCK and succeeds, or fails where no process does.
# apt and dpkg take fcntl record locks, which /proc/locks lists by device and inode with the
# holder's process id (blocked waiters, marked "->", are not holders).
holder() {
  local id pid
  id=$(stat -L -c '%Hd %Ld %i' "$1" 2>/dev/null) || return 1
  # shellcheck disable=SC2086
  id=$(printf '%02x:%02x:%s' $id)
  pid=$(awk -v id="$id" '$2 != "->" && $6 == id { print $5; exit }' /proc/locks)
  [ -n "$pid" ] || return 1
  if [ "$pid" -gt 0 ] 2>/dev/null && [ -r "/proc/$pid/cmdline" ]; then
    echo "process $pid ($(tr '\0' ' ' <"/proc/$pid/cmdline" | sed 's/ $//'))"
  elif command -v fuser >/dev/null && pids=$(fuser "$1" 2>/dev/null) && [ -n "${pids// /}" ]; then
    echo "one of the processes that have it open:$pids"
  else
    echo "a process that this one cannot see"
  fi
}

# wait_for_locks: returns once no lock is held; fails when one still is at the deadline.
wait_for_locks() {
  local deadline=$1 lock who said=""
  while :; do
    who=""
    for lock in $locks; do
      who=$(holder "$lock") && break
      who=""
    done
    [ -z "$who" ] && return 0
    if [ "$said" != "$lock $who" ]; then
      echo "apt-install: waiting up to ${timeout} s for the package manager's lock $lock, held by $who" >&2
      said="$lock $who"
    fi
    if [ "$(date +%s)" -ge "$deadline" ]; then
      echo "apt-install: the package manager's lock $lock is still held after ${timeout} s, by $who;" \
        "run again once it has finished (LUMORA_APT_LOCK_TIMEOUT sets the wait)" >&2
      return 1
    fi
    sleep 1
  done
}

# step COMMAND...: runs an apt-get step once no lock is held, again while it fails on a lock.
step() {
  local deadline status lock
  deadline=$(( $(date +%s) + timeout ))
  while :; do
    wait_for_locks "$deadline" || return 1
    "$@" && return 0
    status=$?
    for lock in $locks; do
      holder "$lock" >/dev/null && continue 2
    done
    return "$status"
  done
}

step $SUDO apt-get update -qq &&
  DEBIAN_FRONTEND=noninteractive step $SUDO apt-get -o DPkg::Lock::Timeout="$timeout" \
    install -y -qq "$@" >/dev/null
