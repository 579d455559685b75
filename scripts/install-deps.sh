#!/usr/bin/env bash
# Installs the Debian packages that the project needs, asking apt only for what is missing.
#   install-deps.sh run      what building and running the program need (`make run`)
#   install-deps.sh package  that, and what building the Debian package needs (`make package`)
#   install-deps.sh test     that, and what the tests, benchmarks, fuzzing, packaging and the
#                            asset generators need (`make test` and the rest)
# Needs root (or sudo) when something is missing.
set -euo pipefail

run_packages=(
  # build
  build-essential cmake ninja-build pkg-config qt6-base-dev libglib2.0-dev
  libmpg123-dev libpulse-dev libgif-dev
  # run time: Chinese font, Qt's own Chinese texts, desktop hand-over (the MIME database
  # tells an MP3 by its name; xdg-open and `file` where no default is set)
  qt6-translations-l10n fonts-wqy-microhei xdg-utils file shared-mime-info
)
# cpack's Debian generator: dpkg-shlibdeps names the packages of the linked libraries
package_packages=(dpkg-dev)
test_packages=(
  # a real X server under a window manager, a private sound server, a private session bus
  # with gdbus as the desktop's media controls
  xvfb xauth xdotool x11-utils imagemagick openbox pulseaudio pulseaudio-utils
  # the window managers of other desktops, which the window tests also run under
  metacity xfwm4 kwin-x11
  # the desktop's accessibility client on a private session bus
  dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3-gi libglib2.0-bin
  # fuzzing
  clang libclang-rt-14-dev
  # a Wayland session for the XWayland start-up test: a headless compositor, Qt's client
  weston qt6-wayland
  # packaging and its checks: the menu entry and metainfo validators, dpkg-shlibdeps
  desktop-file-utils appstream dpkg-dev
  # asset generators
  libjpeg-turbo-progs lame sox fonts-arphic-gkai00mp python3 python3-numpy python3-pil
  # the theme package read back by a compound-file reader of its own (tests, the writer's check)
  python3-olefile
)

case "${1:-}" in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 run|package|test" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps.sh: missing Debian packages, and installing them needs root:" >&2
    echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
    echo "Run 'make deps' (or 'make test-deps') as root, or install sudo, then try again." >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
