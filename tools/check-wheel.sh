#!/usr/bin/env bash
# Installs a wheel in a fresh venv and runs tools/wheel-app.py with the machine's libisal.so.2
# hidden (/dev/null bound over it in a private mount namespace), as on a machine without it:
# every module must import and the app run from what the wheel carries.
#   tools/check-wheel.sh <python> <wheel>
set -euo pipefail
python=$1
wheel=$(realpath "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
case $(basename "$wheel") in
  *manylinux*) ;;
  *) echo "check-wheel.sh: $wheel is not a manylinux wheel" >&2; exit 1 ;;
esac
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
echo "check-wheel.sh: $(basename "$wheel") installs and runs without the machine's libisal.so.2"
