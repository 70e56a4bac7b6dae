#!/usr/bin/env bash
# Builds Monado, the open-source OpenXR runtime that the headset tests run fernway on, from its
# source snapshot into build/monado (once: a finished build is kept). Monado is a test fixture
# only; none of it goes into fernway. When it cannot be built here this says why and exits 0, and
# the tests on it skip.
#   bash scripts/build-monado.sh [SNAPSHOT]   (default: ../shared/third_party/monado/monado-*.tar.xz)
set -uo pipefail
cd "$(dirname "$0")/.."
out=build/monado
manifest="$out/build/openxr_monado-dev.json"
if [ -f "$manifest" ] && [ -f "$out/build/src/xrt/targets/openxr/libopenxr_monado.so" ]; then
  echo "build-monado: Monado is built ($manifest)"
  exit 0
fi
snapshot="${1:-$(ls ../shared/third_party/monado/monado-*.tar.xz 2>/dev/null | head -n 1)}"
if [ -z "$snapshot" ] || [ ! -f "$snapshot" ]; then
  echo "build-monado: no Monado source snapshot found (../shared/third_party/monado/): the tests on Monado skip"
  exit 0
fi
packages=(libvulkan-dev glslang-tools libeigen3-dev mesa-vulkan-drivers libx11-xcb-dev libxcb-randr0-dev
  libxrandr-dev libusb-1.0-0-dev libhidapi-dev libudev-dev libjpeg-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null ||
      { echo "build-monado: its packages cannot be installed: the tests on Monado skip"; exit 0; }
  else
    echo "build-monado: Monado needs ${missing[*]} (install them as root): the tests on Monado skip"
    exit 0
  fi
fi
rm -rf "$out"
mkdir -p "$out"
log="$out/build.log"
if ! tar -xf "$snapshot" -C "$out" ||
  ! cmake -S "$out/monado" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DXRT_FEATURE_SERVICE=OFF -DXRT_FEATURE_IPC=OFF -DBUILD_TESTING=OFF \
    -DXRT_FEATURE_TRACING=OFF -DXRT_FEATURE_STEAMVR_PLUGIN=OFF \
    -DXRT_FEATURE_CLIENT_DEBUG_GUI=OFF -DXRT_BUILD_DRIVER_QWERTY=OFF \
    -DXRT_BUILD_DRIVER_ARDUINO=OFF -DXRT_BUILD_DRIVER_DAYDREAM=OFF -DXRT_BUILD_DRIVER_HDK=OFF \
    -DXRT_BUILD_DRIVER_HYDRA=OFF -DXRT_BUILD_DRIVER_NS=OFF -DXRT_BUILD_DRIVER_PSMV=OFF \
    -DXRT_BUILD_DRIVER_PSVR=OFF -DXRT_BUILD_DRIVER_RIFT_S=OFF -DXRT_BUILD_DRIVER_TWRAP=OFF \
    -DXRT_BUILD_DRIVER_VIVE=OFF -DXRT_BUILD_DRIVER_WMR=OFF >"$log" 2>&1 ||
  ! cmake --build "$out/build" --target openxr_monado >>"$log" 2>&1; then
  echo "build-monado: Monado did not build (see $log): the tests on Monado skip"
  tail -n 5 "$log"
  exit 0
fi
echo "build-monado: built $manifest"
