#!/usr/bin/env bash
# The thumbnailer as the desktop's clients run it: tumbler on a private session bus and GNOME's
# thumbnail factory (bubblewrap), asked for thumbnails of real programs, libraries and icon files
# (Debian's nsis-common, fetched here, and the program's own icons). The command line is installed
# under /usr/local in a private mount namespace (a tmpfs there), so the machine's /usr/local is
# untouched; every other thumbnailer entry and tumbler plugin is hidden the same way, so no
# fallback can hide a failure. Exit 77: skipped, with the reason printed.
#   thumbnail_clients.sh BUILD_DIR SOURCE_DIR WORK_DIR
set -euo pipefail
build=$1 source=$2 work=$3
plugins=/usr/lib/x86_64-linux-gnu/tumbler-1/plugins

skip() {
  echo "SKIPPED: $*"
  exit 77
}

if [[ ${1:-} != --inside ]]; then
  for tool in unshare dbus-run-session bwrap "$plugins/../tumblerd" /usr/bin/python3; do
    command -v "$tool" >/dev/null 2>&1 || [[ -x $tool ]] || skip "$tool is missing (tools/setup.sh installs it)"
  done
  /usr/bin/python3 -c 'import gi; gi.require_version("GnomeDesktop", "3.0")' 2>/dev/null ||
    skip "python3-gi or gir1.2-gnomedesktop-3.0 is missing"
  ((EUID == 0)) || skip "mounting a private /usr/local needs root (CI runs as root)"
  unshare -m true 2>/dev/null || skip "no private mount namespace here (unshare -m refused)"
  bwrap --ro-bind / / true 2>/dev/null || skip "bubblewrap cannot make its sandbox here, so GNOME's factory cannot run"

  rm -rf "$work/home" "$work/files"
  mkdir -p "$work/debs" "$work/files" "$work/home"
  # Real inputs from Debian; kept in the build tree between runs, never committed.
  if ! ls "$work"/debs/nsis-common_*.deb >/dev/null 2>&1; then
    (cd "$work/debs" && apt-get -o Acquire::Retries=0 -o Acquire::http::Timeout=20 download nsis-common >/dev/null 2>&1) ||
      cp /var/cache/apt/archives/nsis-common_*.deb "$work/debs/" 2>/dev/null ||
      echo "note: nsis-common cannot be fetched; only the program's own icons are asked for"
  fi
  for deb in "$work"/debs/*.deb; do
    [[ -e $deb ]] || continue
    dpkg-deb -x "$deb" "$work/unpacked"
    # Named by their place in the package, as several folders hold libraries of one name.
    while IFS= read -r -d '' f; do
      name=${f#"$work/unpacked/usr/share/nsis/"}
      cp "$f" "$work/files/${name//\//-}"
    done < <(find "$work/unpacked/usr/share/nsis" -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.ico' -o -path '*/Stubs/*' \) -print0)
  done
  cp "$source"/resources/*.ico "$work/files/"
  # Also a file named like a program that is none.
  echo "not a program" >"$work/files/notes.exe"
  exec unshare -m --propagation private "$0" --inside "$build" "$source" "$work"
fi

shift
build=$1 source=$2 work=$3
mount -t tmpfs tmpfs /usr/local
cmake --install "$build" --prefix /usr/local --component cli >/dev/null
[[ -f /usr/local/share/thumbnailers/icotarvix.thumbnailer ]] || { echo "FAIL: no thumbnailer entry installed under /usr/local"; exit 1; }
cli=/usr/local/bin/icotarvix-cli
grep -q "^Exec=$cli thumbnail " /usr/local/share/thumbnailers/icotarvix.thumbnailer ||
  { echo "FAIL: the entry does not name $cli"; exit 1; }
mount -t tmpfs tmpfs /usr/share/thumbnailers
# tumbler with its cache and the plugin that runs .thumbnailer entries, and no other plugin.
keep=$(mktemp -d)
cp -a "$plugins/tumbler-desktop-thumbnailer.so" "$plugins/cache" "$keep/"
mount -t tmpfs tmpfs "$plugins"
cp -a "$keep"/. "$plugins/"

# Which files hold an icon with a stored image, as the command line lists them.
expected=$work/expected
: >"$expected"
files=()
for f in "$work"/files/*; do
  files+=("$f")
  if "$cli" list --json "$f" 2>/dev/null | grep -q '"images":\[{'; then echo "$f" >>"$expected"; fi
done
echo "$(wc -l <"$expected") of ${#files[@]} files hold an icon"

status=0
for client in tumbler gnome; do
  home=$work/home/$client
  mkdir -p "$home/cache" "$home/data" "$home/config"
  HOME=$home XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
    XDG_DATA_DIRS=/usr/local/share:/usr/share \
    dbus-run-session -- /usr/bin/python3 "$source/tests/e2e/thumbnail_clients.py" "$client" "$expected" "${files[@]}" ||
    status=1
done
exit $status
