#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing
# Stripvault and Leafpress need. Does nothing when all of them are present.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git python3
  clang libclang-rt-14-dev
  # libraries
  qt6-base-dev qt6-base-dev-tools libgl-dev
  zlib1g-dev libarchive-dev libfreeimage-dev
  libcairo2-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev libfribidi-dev
  libssl-dev libjpeg62-turbo-dev libtiff-dev libxml2-dev
  libopenjp2-7-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # outside tools used by the programs and as references by the tests
  webp qpdf poppler-utils poppler-data mupdf-tools jbig2dec ghostscript
  libjpeg-turbo-progs p7zip-full libarchive-tools zip unzip libxml2-utils openssl
  # GNU time: the peak memory of a probe run in the streaming test
  time
  # NSS tools: a certificate database for pdfsig -add-signature in the signing tests
  libnss3-tools
  # fonts that stand in for the usual non-embedded PDF fonts
  fonts-urw-base35 fonts-liberation2 fonts-dejavu-core
  # CJK faces for CJK fonts a PDF does not embed
  fonts-ipafont-gothic fonts-droid-fallback fonts-noto-cjk
  # generator of the CFF tables (scripts/gen_cff_tables.py)
  python3-fonttools
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
