#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a fresh Debian
# bookworm machine (as root), idempotently: the apt packages, the JUCE 8 source
# tree (from Debian trixie's source package, cached outside the checkout) and
# the "Mulish" font. Prints the JUCE folder on its last line.
set -euo pipefail

JUCE_VERSION="8.0.6"
JUCE_DEB_VERSION="8.0.6+ds-2"
CACHE_ROOT="${TOVIN_CACHE_DIR:-$HOME/.cache/tovin}"
FONT_DIR="/usr/local/share/fonts/mulish"

PACKAGES=(build-essential cmake ninja-build pkgconf ccache
  libasound2-dev libfreetype-dev libfontconfig-dev zlib1g-dev libpng-dev libjpeg-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libgtest-dev libbenchmark-dev xvfb xauth fontconfig
  clang libclang-rt-14-dev lld)

log() { echo "setup: $*" >&2; }

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# The mirror this machine's apt already uses; never hard-coded.
debian_mirror() {
  local uri=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' \
      /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
      /etc/apt/sources.list | grep -v security | head -n 1)
  fi
  [ -n "$uri" ] || { log "no Debian mirror found in the apt sources"; exit 1; }
  echo "$uri"
}

# A complete JUCE tree unpacked by this script.
juce_complete() { [ -f "$1/CMakeLists.txt" ] && [ -f "$1/.tovin-complete" ]; }

# Prints the JUCE folder: TOVIN_JUCE_DIR when given, else the cache folder of
# the pinned version, else one of another JUCE 8 version unpacked before
# because the pinned one had left the archive, else a fresh download.
juce_dir() {
  if [ -n "${TOVIN_JUCE_DIR:-}" ]; then
    [ -f "$TOVIN_JUCE_DIR/CMakeLists.txt" ] || fetch_juce "$TOVIN_JUCE_DIR"
    echo "$TOVIN_JUCE_DIR"
    return 0
  fi
  local pinned="$CACHE_ROOT/juce-$JUCE_VERSION" other
  if juce_complete "$pinned"; then
    echo "$pinned"
    return 0
  fi
  other=$(find "$CACHE_ROOT" -maxdepth 1 -type d -name 'juce-8.*' 2>/dev/null | sort -V | tail -n 1)
  if [ -n "$other" ] && juce_complete "$other"; then
    log "warning: using $(basename "$other"), JUCE $JUCE_DEB_VERSION was not in the archive"
    echo "$other"
    return 0
  fi
  fetch_juce ""
}

# Downloads Debian's JUCE source package and unpacks it into $1, or, when $1 is
# empty, into a cache folder named after the version unpacked. Prints the folder.
fetch_juce() {
  local w; w=$(mktemp -d)
  trap 'rm -rf "$w"; trap - RETURN' RETURN
  mkdir -p "$w/empty" "$w/lists/partial" "$w/cache/archives/partial" "$w/src"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(debian_mirror) trixie main" >"$w/sources.list"
  local opts=(-o "Dir::Etc::sourcelist=$w/sources.list" -o "Dir::Etc::sourceparts=$w/empty"
    -o "Dir::State::Lists=$w/lists" -o "Dir::Cache=$w/cache" -o "APT::Sandbox::User=root")
  apt-get "${opts[@]}" update -qq >&2
  # showsrc takes a package name only: pick the version from its records.
  local versions version
  versions=$(apt-cache "${opts[@]}" showsrc juce 2>/dev/null | awk '$1 == "Version:" { print $2 }')
  if grep -qxF "$JUCE_DEB_VERSION" <<<"$versions"; then
    version="$JUCE_DEB_VERSION"
  else
    version=$(awk '/^([0-9]+:)?8\./' <<<"$versions" | sort -V | tail -n 1)
    [ -n "$version" ] || { log "no JUCE 8 source package found"; exit 1; }
    log "warning: juce $JUCE_DEB_VERSION is gone from the archive, using $version"
  fi
  local dest="$1"
  if [ -z "$dest" ]; then
    # 1:8.0.7+ds-1 unpacks into juce-8.0.7.
    local upstream="${version#*:}"
    upstream="${upstream%-*}"
    dest="$CACHE_ROOT/juce-${upstream%%+*}"
  fi
  log "fetching JUCE $version source into $dest"
  (cd "$w/src" && apt-get "${opts[@]}" source --download-only "juce=$version" >&2)
  rm -rf "$dest"
  mkdir -p "$(dirname "$dest")"
  dpkg-source --no-copy -x "$w"/src/juce_*.dsc "$dest" >&2
  touch "$dest/.tovin-complete"
  echo "$dest"
}

install_font() {
  # fc-list's own test: a grep -q ending the pipe early fails it under pipefail.
  if fc-list -q Mulish 2>/dev/null; then return 0; fi
  if ! command -v npm >/dev/null; then
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends npm >&2 || true
  fi
  log "installing the Mulish font"
  local w; w=$(mktemp -d)
  trap 'rm -rf "$w"; trap - RETURN' RETURN
  (cd "$w" && npm pack --silent @expo-google-fonts/mulish >/dev/null 2>&1 && tar xzf ./*.tgz) || {
    log "warning: could not fetch the Mulish font; the editor falls back to another face"
    return 0
  }
  as_root mkdir -p "$FONT_DIR"
  find "$w/package" -name '*.ttf' -exec cp {} "$FONT_DIR/" \;
  find "$w/package" -maxdepth 1 -iname 'LICENSE*' -exec cp {} "$FONT_DIR/" \; || true
  fc-cache -f "$FONT_DIR" >/dev/null
}

install_packages
juce=$(juce_dir)
install_font
echo "$juce"
