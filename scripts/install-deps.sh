#!/usr/bin/env bash
# Installs the Debian 12 packages fernway builds, runs and tests with. Run as root.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  libglm-dev libbullet-dev librecast-dev libsqlite3-dev libyaml-cpp-dev
  libopenal-dev libsndfile1-dev libsdl2-dev libegl-dev libgl-dev libgles-dev
  libegl-mesa0 libgl1-mesa-dri libstb-dev libfmt-dev libcli11-dev libtinygltf-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libopenxr-dev libopenxr-loader1 openxr-layer-apidump openxr-layer-corevalidation libglx-dev libx11-dev
  xvfb xauth clang libclang-rt-14-dev clang-format-14 python3
  # Monado, the OpenXR runtime the headset tests run on (scripts/build-monado.sh builds it)
  libvulkan-dev glslang-tools libeigen3-dev mesa-vulkan-drivers libx11-xcb-dev libxcb-randr0-dev
  libxrandr-dev libusb-1.0-0-dev libhidapi-dev libudev-dev libjpeg-dev
  time
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
