#!/usr/bin/env bash
# Prints the path of a working CPython <version> with the global interpreter lock on this machine
# (`python<version>` on PATH, or the newest of pyenv's versions), or nothing when there is none.
#   tools/find-python.sh 3.12
set -uo pipefail
version=$1
works() {
  "$1" -c "import sys, sysconfig, venv
sys.exit(sys.version_info[:2] != tuple(map(int, '$version'.split('.')))
         or bool(sysconfig.get_config_var('Py_GIL_DISABLED')))" >/dev/null 2>&1
}
# A pyenv shim is on PATH for every installed version but runs only the selected ones.
if python=$(command -v "python$version") && works "$python"; then
  "$python" -c 'import sys; print(sys.executable)'; exit 0
fi
root=${PYENV_ROOT:-$HOME/.pyenv}
for python in $(ls -d "$root"/versions/"$version".*/bin/python"$version" 2>/dev/null | sort -V -r); do
  if works "$python"; then echo "$python"; exit 0; fi
done
