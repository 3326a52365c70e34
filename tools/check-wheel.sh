#!/usr/bin/env bash
# Installs a wheel in a fresh venv and runs tools/wheel-app.py with the machine's libisal.so.2
# hidden (/dev/null bound over it in a private mount namespace), as on a machine without it:
# every module must import and the app run from what the wheel carries. The wheel must be a
# manylinux wheel for glibc 2.35 or older (manylinux_2_35 installs on glibc 2.35 and later:
# Ubuntu 22.04, Debian 12), the oldest that the modules' own code allows.
#   tools/check-wheel.sh <python> <wheel>
set -euo pipefail
python=$1
wheel=$(realpath "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
newest_glibc=35
# The platform tag, the last field of the name (of a compressed tag set, the first).
tag=$(basename "$wheel" .whl | sed 's/.*-//' | grep -o '^manylinux_2_[0-9]*_[a-z0-9_]*' || true)
if [ -z "$tag" ]; then
  echo "check-wheel.sh: $wheel is not a manylinux wheel" >&2; exit 1
fi
glibc=$(echo "$tag" | cut -d_ -f3)
if [ "$glibc" -gt "$newest_glibc" ]; then
  echo "check-wheel.sh: $tag needs glibc 2.$glibc, newer than the 2.$newest_glibc it is to install on" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" -m venv "$work/venv"
# The dependencies at the versions CI tests.
"$work/venv/bin/pip" install -q --disable-pip-version-check -c "$root/requirements.txt" "$wheel"
# The modules the sources build, by package path (src/<path>/module.cpp).
modules=$(cd "$root/src" && find . -name module.cpp | sed 's|^\./|lumora/|; s|/module\.cpp$||; s|/|.|g' | sort)
# Every file that the loader could take for libisal.so.2 (the symbolic links' targets).
hidden=$(ldconfig -p | awk '$1 ~ /^libisal\.so/ {print $NF}' | xargs -r realpath | sort -u)
if [ -z "$hidden" ]; then
  echo "check-wheel.sh: this machine has no libisal.so.2 to hide"
fi
# Outside the source tree, so that only the installed package can be imported.
cp "$root/tools/wheel-app.py" "$work/"
cd "$work"
as_root=""; [ "$(id -u)" = 0 ] || as_root=--map-root-user
# shellcheck disable=SC2086
env -u PYTHONPATH unshare $as_root --mount bash -c '
  set -e
  for f in '"$(echo $hidden)"'; do mount --bind /dev/null "$f"; done
  exec "$0" -I wheel-app.py "$@"' "$work/venv/bin/python" $modules
echo "check-wheel.sh: $(basename "$wheel") ($tag: glibc 2.$glibc or later) installs and runs without the machine's libisal.so.2"
