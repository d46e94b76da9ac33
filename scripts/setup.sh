#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a fresh Debian
# bookworm machine (as root), idempotently: the apt packages, the JUCE 8 source
# tree (from Debian trixie's source package, cached outside the checkout) and
# the "Mulish" font. Prints the JUCE folder on its last line.
set -euo pipefail

JUCE_VERSION="8.0.6"
JUCE_DEB_VERSION="8.0.6+ds-2"
CACHE_ROOT="${TOVIN_CACHE_DIR:-$HOME/.cache/tovin}"
JUCE_DIR="${TOVIN_JUCE_DIR:-$CACHE_ROOT/juce-$JUCE_VERSION}"
FONT_DIR="/usr/local/share/fonts/mulish"

PACKAGES=(build-essential cmake ninja-build pkgconf ccache
  libasound2-dev libfreetype-dev libfontconfig-dev zlib1g-dev libpng-dev libjpeg-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libgtest-dev libbenchmark-dev xvfb xauth fontconfig)

log() { echo "setup: $*" >&2; }

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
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

fetch_juce() {
  [ -f "$JUCE_DIR/CMakeLists.txt" ] && [ -f "$JUCE_DIR/.tovin-complete" ] && return 0
  log "fetching JUCE $JUCE_DEB_VERSION source into $JUCE_DIR"
  local w; w=$(mktemp -d)
  trap 'rm -rf "$w"' RETURN
  mkdir -p "$w/empty" "$w/lists/partial" "$w/cache/archives/partial" "$w/src"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(debian_mirror) trixie main" >"$w/sources.list"
  local opts=(-o "Dir::Etc::sourcelist=$w/sources.list" -o "Dir::Etc::sourceparts=$w/empty"
    -o "Dir::State::Lists=$w/lists" -o "Dir::Cache=$w/cache" -o "APT::Sandbox::User=root")
  apt-get "${opts[@]}" update -qq >&2
  local version="$JUCE_DEB_VERSION"
  if ! apt-cache "${opts[@]}" showsrc "juce=$version" 2>/dev/null | grep -q '^Package: juce'; then
    version=$(apt-cache "${opts[@]}" showsrc juce 2>/dev/null | awk '/^Version: 8\./ { print $2 }' | sort -V | tail -n 1)
    [ -n "$version" ] || { log "no JUCE 8 source package found"; exit 1; }
    log "warning: juce $JUCE_DEB_VERSION is gone from the archive, using $version"
  fi
  (cd "$w/src" && apt-get "${opts[@]}" source --download-only "juce=$version" >&2)
  rm -rf "$JUCE_DIR"
  mkdir -p "$(dirname "$JUCE_DIR")"
  dpkg-source -x "$w"/src/juce_*.dsc "$JUCE_DIR" >&2
  touch "$JUCE_DIR/.tovin-complete"
}

install_font() {
  if fc-list 2>/dev/null | grep -qi 'Mulish'; then return 0; fi
  if ! command -v npm >/dev/null; then
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends npm >&2 || true
  fi
  log "installing the Mulish font"
  local w; w=$(mktemp -d)
  trap 'rm -rf "$w"' RETURN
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
fetch_juce
install_font
echo "$JUCE_DIR"
