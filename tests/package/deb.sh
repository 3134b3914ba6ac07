#!/usr/bin/env bash
# The Debian package made by the README's commands, from a build without tests (GoogleTest and
# Google Benchmark hidden from CMake, so that neither can be needed), checked with lintian and
# installed into a scratch root with dpkg. Exit 77: skipped, with the reason printed.
#   deb.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source=$1 work=$2

for tool in cpack dpkg-shlibdeps lintian appstreamcli; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing (tools/setup.sh installs it)"; exit 77; }
done
fail() {
  echo "FAIL: $*"
  exit 1
}

build=$work/build
rm -rf "$work/root"
cmake --no-warn-unused-cli -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DICOTARVIX_TESTS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
(cd "$build" && cpack >/dev/null)
deb=$(ls "$build"/package/icotarvix_*.deb)
echo "package: $deb"

control=$(dpkg-deb -f "$deb")
echo "$control" | grep -E '^(Depends|Recommends):'
echo "$control" | grep -q '^Depends:.*qt6-qpa-plugins' || fail "Depends lacks qt6-qpa-plugins"
echo "$control" | grep -q '^Depends:.*libqt6widgets6' || fail "Depends lacks the libraries the program links"
echo "$control" | grep -q '^Depends:.*libpng16-16' || fail "Depends lacks libpng"
echo "$control" | grep -q '^Recommends: fonts-wqy-zenhei, qt6-translations-l10n$' || fail "Recommends"

# lintian: no errors (E:); warnings are printed.
lintian_out=$(lintian --no-tag-display-limit "$deb" 2>/dev/null || true)
[[ -n $lintian_out ]] && echo "$lintian_out"
if grep -q '^E:' <<<"$lintian_out"; then fail "lintian found errors"; fi

# Installed as dpkg installs it, into a root of its own.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless -i "$deb" >"$work/dpkg.log" 2>&1 ||
  fail "dpkg cannot install the package"
for file in usr/bin/icotarvix usr/bin/icotarvix-cli usr/share/man/man1/icotarvix.1.gz \
  usr/share/man/man1/icotarvix-cli.1.gz usr/share/doc/icotarvix/copyright usr/share/doc/icotarvix/changelog.gz \
  usr/share/thumbnailers/icotarvix.thumbnailer usr/share/applications/icotarvix.desktop \
  usr/share/metainfo/com.example.icotarvix.metainfo.xml usr/share/icons/hicolor/256x256/apps/icotarvix.png; do
  [[ -f $root/$file ]] || fail "the package does not install /$file"
done
cmp -s "$root/usr/share/doc/icotarvix/copyright" "$source/LICENSE" || fail "copyright is not LICENSE"
grep -qx 'Exec=/usr/bin/icotarvix %F' "$root/usr/share/applications/icotarvix.desktop" || fail "desktop Exec"
grep -qx 'Exec=/usr/bin/icotarvix-cli thumbnail -s %s %i %o' "$root/usr/share/thumbnailers/icotarvix.thumbnailer" ||
  fail "thumbnailer Exec"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.example.icotarvix.metainfo.xml" || fail "metainfo"
"$root/usr/bin/icotarvix-cli" --version | grep -qx 'icotarvix-cli [0-9.]*' || fail "icotarvix-cli --version"
"$root/usr/bin/icotarvix" --version | grep -qx 'icotarvix [0-9.]*' || fail "icotarvix --version"
echo "the package installs, and lintian finds no errors"
