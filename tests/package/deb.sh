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
desktop=$root/usr/share/applications/icotarvix.desktop
grep -qx 'Exec=/usr/bin/icotarvix %F' "$desktop" || fail "desktop Exec"
grep -qx 'TryExec=/usr/bin/icotarvix' "$desktop" || fail "desktop TryExec"
# Only icon files: programs and bitmaps must never get this program as their default application.
grep -qx 'MimeType=image/vnd.microsoft.icon;image/x-icon;' "$desktop" || fail "desktop MimeType"
grep -qx 'Categories=Graphics;' "$desktop" || fail "desktop Categories: one main category"
grep -q '^Name\[zh_CN\]=' "$desktop" && grep -q '^Comment\[zh_CN\]=' "$desktop" || fail "desktop: no Chinese Name or Comment"
for side in 16 32 48 64 128 256; do
  [[ -f $root/usr/share/icons/hicolor/${side}x$side/apps/icotarvix.png ]] || fail "no ${side} px icon"
done
grep -qx 'Exec=/usr/bin/icotarvix-cli thumbnail -s %s %i %o' "$root/usr/share/thumbnailers/icotarvix.thumbnailer" ||
  fail "thumbnailer Exec"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.example.icotarvix.metainfo.xml" || fail "metainfo"
"$root/usr/bin/icotarvix-cli" --version | grep -qx 'icotarvix-cli [0-9.]*' || fail "icotarvix-cli --version"
"$root/usr/bin/icotarvix" --version | grep -qx 'icotarvix [0-9.]*' || fail "icotarvix --version"
# Elsewhere than under /usr (a user's ~/.local) the thumbnailer entry is left out, and it says so.
rm -rf "$work/local"
said=$(cmake --install "$build" --prefix "$work/local" 2>&1)
grep -q 'Not installing icotarvix.thumbnailer: thumbnails work only from a prefix under /usr' <<<"$said" ||
  fail "an install outside /usr does not say it leaves the thumbnailer entry out"
[[ ! -e $work/local/share/thumbnailers ]] || fail "an install outside /usr put a thumbnailer entry there"
grep -qx "Exec=$work/local/bin/icotarvix %F" "$work/local/share/applications/icotarvix.desktop" ||
  fail "desktop Exec outside /usr"
echo "the package installs, and lintian finds no errors"
