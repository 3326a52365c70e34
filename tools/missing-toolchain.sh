#!/bin/bash
# tools/missing-toolchain.sh PYTHON: prints the Debian packages that the machine lacks to make a venv
# of PYTHON and build the kit's modules for it (nothing when it has them all): the interpreter's
# venv module with ensurepip, its C headers, and a C++ compiler (CXX, else c++ or g++).
# A stock Debian has none of the three: python3-venv, python3-dev and g++ are not installed.
# Fails, naming what is missing, for an interpreter that is not the system's own: apt cannot
# complete another installation.
set -uo pipefail
python=$1
missing=() parts=()
"$python" -c 'import ensurepip, venv' 2>/dev/null || parts+=(venv)
"$python" -c 'import os, sys, sysconfig
sys.exit(not os.path.exists(os.path.join(sysconfig.get_path("include"), "Python.h")))' 2>/dev/null ||
  parts+=(dev)
if [ ${#parts[@]} -gt 0 ]; then
  if ! "$python" -c 'import sys; sys.exit(sys.base_prefix != "/usr")' 2>/dev/null; then
    echo "missing-toolchain: $python lacks ${parts[*]/venv/its venv module}" \
      "${parts[*]/dev/}" | sed 's/ *$//' >&2
    echo "missing-toolchain: $python is not the system's interpreter, so apt cannot add" \
      "${parts[*]}; install an interpreter with its venv module and C headers" >&2
    exit 1
  fi
  # Debian's python3 is completed by python3-venv and python3-dev, another of its versions
  # (python3.X) by python3.X-venv and python3.X-dev.
  version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  system=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])' 2>/dev/null)
  [ "$version" = "$system" ] && name=python3 || name=python$version
  for part in "${parts[@]}"; do missing+=("$name-$part"); done
fi
if [ -n "${CXX:-}" ]; then
  command -v "$CXX" >/dev/null || missing+=(g++)
else
  command -v c++ >/dev/null || command -v g++ >/dev/null || missing+=(g++)
fi
echo "${missing[*]}"
