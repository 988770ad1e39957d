# Installs the Debian packages Tallix needs that are not there yet.
# Sourced by scripts/run and scripts/test.

TALLIX_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev qt6-qpa-plugins
    qt6-translations-l10n
    libbenchmark-dev
    xvfb x11-utils trayer weston qt6-wayland
    dbus-daemon python3-dbusmock
    at-spi2-core python3-pyatspi gir1.2-atspi-2.0
    python3 python3-xlrd
    desktop-file-utils appstream libxml2-utils groff-base man-db binutils
    dpkg-dev fakeroot file
    clang libclang-rt-dev
)

tallix_install_deps() {
    local missing=()
    for pkg in "${TALLIX_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
