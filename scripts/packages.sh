# Debian 12 packages Kalmeno needs, by purpose, and an idempotent installer.
# Sourced by run.sh and test.sh.

KALMENO_BUILD_PACKAGES=(
    g++ make cmake pkg-config
    libfltk1.3-dev libxft-dev libfontconfig1-dev libx11-dev
    fonts-dejavu-core
    libxml2-dev
    libcairo2-dev libpango1.0-dev libcups2-dev fonts-dejavu-extra
    libcurl4-openssl-dev libssl-dev nlohmann-json3-dev
    libqrencode-dev libarchive-dev zlib1g-dev
)
KALMENO_TEST_PACKAGES=(
    libgtest-dev googletest libbenchmark-dev clang-format
    xvfb xauth xdotool openbox x11-utils x11-apps x11-xkb-utils
    libxml2-utils
    cups cups-client poppler-utils
    imagemagick
    xdg-user-dirs ripgrep
    util-linux
    openssl xmlsec1
    python3 python3-cryptography python3-lxml
    zbar-tools
)

# Installs the named packages that are not installed yet; installs nothing otherwise.
kalmeno_install() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if [ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)" != "install ok installed" ]; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
            "${missing[@]}"
}
