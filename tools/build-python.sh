#!/usr/bin/env bash
# Builds CPython <version> from Debian's source package of it (upstream sources as Debian ships
# them) into <cache>/cpython-<version>, once; later runs find it and print its interpreter path.
#   tools/build-python.sh 3.13 [suite]     (suite: the Debian suite carrying the source)
set -euo pipefail
version=$1
suite=${2:-trixie}
. "$(dirname "$0")/debian-apt.sh"
prefix=$cache/cpython-$version
python=$prefix/bin/python$version
reuse_cached "$python"
need=""
for p in build-essential libssl-dev libffi-dev zlib1g-dev libbz2-dev liblzma-dev libsqlite3-dev \
         uuid-dev libreadline-dev libncurses-dev dpkg-dev; do
  dpkg -s "$p" >/dev/null 2>&1 || need="$need $p"
done
if [ -n "$need" ]; then
  # Waits for the package manager's locks where another apt run holds them, as make sysdeps does.
  "$(dirname "$0")/apt-install.sh" $need >&2
fi
# The source package comes from the Debian archive that this machine's apt already uses.
work=$cache/src-$version
rm -rf "$work"; mkdir -p "$work"
private_apt "$work/apt" deb-src "$suite"
(cd "$work" && apt-get "${apt_opts[@]}" source --download-only "python$version" >&2)
orig=$(ls "$work"/python"$version"_*.orig.tar.* | head -1)
mkdir -p "$work/tree"
tar -xf "$orig" -C "$work/tree" --strip-components=1
cd "$work/tree"
./configure --prefix="$prefix" --disable-test-modules >"$work/configure.log" 2>&1 \
  || { tail -30 "$work/configure.log" >&2; exit 1; }
make -j"$(nproc)" >"$work/make.log" 2>&1 || { tail -40 "$work/make.log" >&2; exit 1; }
make install >"$work/install.log" 2>&1 || { tail -30 "$work/install.log" >&2; exit 1; }
"$python" -c 'import ssl, ctypes, sqlite3, zlib, venv' >&2
rm -rf "$work"
echo "$python"
