#!/usr/bin/env bash
# Builds CPython <version> from Debian's source package of it (upstream sources as Debian ships
# them) into <cache>/cpython-<version>, once; later runs find it and print its interpreter path.
#   tools/build-python.sh 3.13 [suite]     (suite: the Debian suite carrying the source)
set -euo pipefail
version=$1
suite=${2:-trixie}
cache=${LUMORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lumora}
prefix=$cache/cpython-$version
python=$prefix/bin/python$version
if [ -x "$python" ] && "$python" -c 'import ssl, ctypes, sqlite3, zlib, venv' 2>/dev/null; then
  echo "$python"; exit 0
fi
need=""
for p in build-essential libssl-dev libffi-dev zlib1g-dev libbz2-dev liblzma-dev libsqlite3-dev \
         uuid-dev libreadline-dev libncurses-dev dpkg-dev; do
  dpkg -s "$p" >/dev/null 2>&1 || need="$need $p"
done
SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
if [ -n "$need" ]; then
  $SUDO apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $need >&2
fi
# The source package comes from the Debian archive that this machine's apt already uses: apt
# itself lists the release files of every configured source (deb822 .sources files and classic
# sources.list lines alike, with their options), and the one whose release file names Debian as
# origin and label is the Debian archive (not its security archive or a third-party repository).
lists=$(eval "$(apt-config shell lists Dir::State::Lists/d)"; echo "$lists")
debian_mirror() {
  apt-get update --print-uris 2>/dev/null | sed -n "s|^'\(.*\)/dists/[^']*/InRelease' \([^ ]*\) .*|\1 \2|p" |
    while read -r uri file; do
      if grep -qx 'Origin: Debian' "$lists/$file" 2>/dev/null && grep -qx 'Label: Debian' "$lists/$file"; then
        echo "$uri"; break
      fi
    done
}
mirror=$(debian_mirror)
if [ -z "$mirror" ]; then
  # The release files are read once apt has fetched them.
  $SUDO apt-get update -qq >&2
  mirror=$(debian_mirror)
fi
if [ -z "$mirror" ]; then
  echo "build-python.sh: none of apt's sources is a Debian archive (no release file with" \
       "'Origin: Debian' and 'Label: Debian'); add a Debian mirror to apt's sources" >&2
  exit 1
fi
work=$cache/src-$version
rm -rf "$work"; mkdir -p "$work"/apt/lists/partial "$work"/apt/cache/archives/partial "$work"/apt/parts
cat > "$work"/apt/parts/src.sources <<SRC
Types: deb-src
URIs: $mirror
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/apt/parts"
          -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache"
          -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" update -qq >&2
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
