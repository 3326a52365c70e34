# Sourced by tools/fetch-python.sh, which takes CPython from the binary packages of Debian's
# archive. Defines the cache folder, the Debian mirror that this machine's apt uses, and a private
# apt configuration for one suite that leaves the system's own sources, lists and package state
# as they are.
cache=${LUMORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lumora}
tool=$(basename "$0")
SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
# reuse_cached PYTHON [MARKER]: where PYTHON is there (and MARKER too, if given) and its
# standard library's compiled modules import, prints its path and ends the tool.
reuse_cached() {
  if [ -x "$1" ] && { [ -z "${2:-}" ] || [ -e "$2" ]; } &&
     "$1" -c 'import ssl, ctypes, sqlite3, zlib, venv' 2>/dev/null; then
    echo "$1"; exit 0
  fi
}
# The Debian archive among apt's sources: apt itself lists the release files of every configured
# source (deb822 .sources files and classic sources.list lines alike, with their options), and the
# one whose release file names Debian as origin and label is the Debian archive (not its security
# archive or a third-party repository).
debian_mirror() {
  local lists
  lists=$(eval "$(apt-config shell lists Dir::State::Lists/d)"; echo "$lists")
  apt-get update --print-uris 2>/dev/null | sed -n "s|^'\(.*\)/dists/[^']*/InRelease' \([^ ]*\) .*|\1 \2|p" |
    while read -r uri file; do
      if grep -qx 'Origin: Debian' "$lists/$file" 2>/dev/null && grep -qx 'Label: Debian' "$lists/$file"; then
        echo "$uri"; break
      fi
    done
}
# private_apt DIR TYPE SUITE: sets the array apt_opts to the options of an apt configuration in
# DIR whose only source is SUITE of that mirror (TYPE: deb or deb-src), and fetches its lists.
private_apt() {
  local dir=$1 type=$2 suite=$3 mirror
  mirror=$(debian_mirror)
  if [ -z "$mirror" ]; then
    # The release files are read once apt has fetched them.
    $SUDO apt-get update -qq >&2
    mirror=$(debian_mirror)
  fi
  if [ -z "$mirror" ]; then
    echo "$tool: none of apt's sources is a Debian archive (no release file with" \
         "'Origin: Debian' and 'Label: Debian'); add a Debian mirror to apt's sources" >&2
    return 1
  fi
  mkdir -p "$dir"/lists/partial "$dir"/cache/archives/partial "$dir"/parts
  cat > "$dir"/parts/debian.sources <<SRC
Types: $type
URIs: $mirror
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  # The package caches are kept in DIR (a system's apt configuration may turn them off), so that
  # each of the many look-ups of fetch-python.sh does not parse the suite's lists again.
  apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$dir/parts"
            -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache"
            -o Dir::Cache::pkgcache=pkgcache.bin -o Dir::Cache::srcpkgcache=srcpkgcache.bin
            -o Dir::State::status=/dev/null -o APT::Sandbox::User=root)
  apt-get "${apt_opts[@]}" update -qq >&2 || {
    echo "$tool: apt could not fetch the lists of Debian's suite '$suite' from $mirror" >&2
    return 1
  }
}
