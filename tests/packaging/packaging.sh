#!/usr/bin/env bash
# What the project installs and packages: `cmake --install` into a prefix and
# with DESTDIR, the installed programs working from there, the desktop entry,
# the icons, the movie file type as the desktop's MIME database sees it, both
# manual pages against the programs' --help, and the Debian package CPack
# makes of the same build.
# Usage: packaging.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }
for tool in desktop-file-validate update-mime-database gio xmllint groff man identify file dpkg-deb dpkg-shlibdeps cpack; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/install-deps.sh"
done

mime_type=$(xmllint --xpath 'string(//*[local-name()="mime-type"]/@type)' "$source/packaging/tutorvane.xml")
[ -n "$mime_type" ] || fail "packaging/tutorvane.xml names no MIME type"
icon_sizes=(16 22 24 32 48 64 128 256)
# The icon file managers look up for the type: its name with '/' as '-'.
mime_icon=${mime_type//\//-}

# Every file the installation must hold, relative to the prefix.
expected_files() {
  echo bin/tutorvane
  echo bin/tutorvane-tool
  echo share/applications/tutorvane.desktop
  echo share/mime/packages/tutorvane.xml
  for s in "${icon_sizes[@]}"; do
    echo "share/icons/hicolor/${s}x${s}/apps/tutorvane.png"
    echo "share/icons/hicolor/${s}x${s}/mimetypes/$mime_icon.png"
  done
  echo share/icons/hicolor/scalable/apps/tutorvane.svg
  echo "share/icons/hicolor/scalable/mimetypes/$mime_icon.svg"
  echo share/man/man1/tutorvane.1.gz
  echo share/man/man1/tutorvane-tool.1.gz
  echo share/doc/tutorvane/README.md
  for doc in "$source"/docs/*.md; do echo "share/doc/tutorvane/docs/$(basename "$doc")"; done
  echo share/doc/tutorvane/examples/demo.udm
}
check_tree() {  # ROOT WHAT
  local root=$1 what=$2 f
  while read -r f; do
    [ -f "$root/$f" ] || fail "$what: $f is missing"
  done < <(expected_files)
  [ -x "$root/bin/tutorvane" ] && [ -x "$root/bin/tutorvane-tool" ] || fail "$what: the programs are not executable"
}

# --- cmake --install into a prefix, and staged under DESTDIR ---
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
check_tree "$prefix" "cmake --install --prefix"
staged=$work/staged-prefix
DESTDIR=$work/stage cmake --install "$build" --prefix "$staged" >"$work/stage.log" || { cat "$work/stage.log"; fail "DESTDIR install"; }
check_tree "$work/stage$staged" "DESTDIR install"
[ ! -e "$staged" ] || fail "the DESTDIR install wrote into the prefix itself"
echo "installed: $(expected_files | wc -l) files, into a prefix and under DESTDIR"

# The installed programs run from the prefix, and the tool finds the player
# beside it to pack a tutorial.
version=$(sed -n 's/^project(Tutorvane VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
[ "$("$prefix/bin/tutorvane" --version)" = "tutorvane $version" ] || fail "installed tutorvane --version"
[ "$("$prefix/bin/tutorvane-tool" --version)" = "tutorvane-tool $version" ] || fail "installed tutorvane-tool --version"
"$build/tv-make-sample" --still "$work/still.udm"
(cd "$work" && "$prefix/bin/tutorvane-tool" pack still.udm -o "$work/still-tutorial") || fail "installed pack"
cmp -n "$(stat -c %s "$prefix/bin/tutorvane")" "$prefix/bin/tutorvane" "$work/still-tutorial" \
  || fail "the packed tutorial does not start with the installed player"

# --- the desktop entry ---
desktop=$prefix/share/applications/tutorvane.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)" = "tutorvane %f" ] || fail "Exec is '$(entry Exec)'"
[ -x "$prefix/bin/$(entry Exec | cut -d' ' -f1)" ] || fail "Exec names no installed program"
[[ ";$(entry MimeType)" == *";$mime_type;"* ]] || fail "MimeType '$(entry MimeType)' lacks $mime_type"
[ -f "$prefix/share/icons/hicolor/256x256/apps/$(entry Icon).png" ] || fail "Icon '$(entry Icon)' is not installed"

# --- the icons: each PNG its size, the SVG well-formed ---
for s in "${icon_sizes[@]}"; do
  got=$(identify -format %wx%h "$prefix/share/icons/hicolor/${s}x${s}/apps/tutorvane.png")
  [ "$got" = "${s}x${s}" ] || fail "the ${s}x${s} icon is $got"
done
xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/tutorvane.svg" || fail "the SVG icon"

# --- the movie file type, through the MIME database the desktop uses ---
xmllint --noout "$prefix/share/mime/packages/tutorvane.xml" || fail "the MIME XML"
out=$(XDG_DATA_DIRS="$prefix/share" update-mime-database "$prefix/share/mime" 2>&1) || fail "update-mime-database: $out"
[ -z "$out" ] || fail "update-mime-database: $out"
mkdir "$work/files" "$work/empty-data"
cp "$work/still.udm" "$work/files/lesson.udm"
cp "$work/still.udm" "$work/files/lesson-without-extension"
printf 'not a movie\n' >"$work/files/notes.txt"
content_type() {  # DATA_HOME FILE
  XDG_DATA_HOME=$1 XDG_DATA_DIRS="$1:/usr/share" gio info -a standard::content-type "$2" 2>/dev/null |
    sed -n 's/^ *standard::content-type: //p'
}
check_type() {  # FILE EXPECTED WHY
  local got
  got=$(content_type "$prefix/share" "$work/files/$1")
  [ "$got" = "$2" ] || fail "$1 ($3) is '$got', expected '$2'"
}
check_type lesson.udm "$mime_type" "by its name"
check_type lesson-without-extension "$mime_type" "by its UDMF signature"
check_type notes.txt text/plain "another file"
# Without the installed type, the same movie is not recognized: the type
# above comes from this package.
got=$(content_type "$work/empty-data" "$work/files/lesson-without-extension")
[ "$got" != "$mime_type" ] || fail "the movie is '$mime_type' even without the installed type"
echo "file type: $mime_type by name and by signature"

# --- the manual pages: lint clean, and every option and key of --help in them ---
for page in tutorvane tutorvane-tool; do
  zcat "$prefix/share/man/man1/$page.1.gz" >"$work/$page.1"
  file=$work/$page.1
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) || fail "man $page: $out"
  [ -z "$out" ] || fail "man --warnings $page.1: $out"
  out=$(groff -ww -man -z "$file" 2>&1) || fail "groff $page: $out"
  [ -z "$out" ] || fail "groff -ww $page.1: $out"
  grep -q "@[A-Z_]*@" "$file" && fail "$page.1 holds an unfilled @VARIABLE@"
  head -n 3 "$file" | grep -q "\"Tutorvane $version\"" || fail "$page.1 does not carry version $version"
  # The page's text with roff's minus signs and font changes made plain.
  sed 's/\\-/-/g; s/\\%//g; s/\\f[BIRP]//g' "$file" >"$work/$page.txt"
  "$prefix/bin/$page" --help >"$work/$page.help"
  # Each option of --help has an entry of its own: a tag line after .TP.
  awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' "$work/$page.txt" >"$work/$page.tags"
  for option in $(grep -o -- '--[a-z][a-z-]*' "$work/$page.help" | sort -u); do
    grep -qw -- "$option" "$work/$page.tags" || fail "$page.1 has no entry for $option from --help"
  done
done
# The tool's commands, each with its own section.
for command in $(sed -n 's/^Usage: tutorvane-tool \([a-z]\+\) .*/\1/p' "$work/tutorvane-tool.help"); do
  grep -q "^\.SS \"\?$command\b" "$work/tutorvane-tool.txt" || fail "tutorvane-tool.1 has no section for '$command'"
done
# The player's keys, each named in the KEYS section.
sed -n '/^Keys in the window:/,/^$/p' "$work/tutorvane.help" | tail -n +2 |
  sed 's/^  //; s/  .*//' | tr ',' '\n' | sed 's/^ *//; /^$/d' >"$work/keys"
[ -s "$work/keys" ] || fail "no keys found in tutorvane --help"
while read -r key; do
  sed -n '/^\.SH KEYS/,/^\.SH /p' "$work/tutorvane.txt" | grep -qw -- "$key" || fail "tutorvane.1 does not list the key $key"
done <"$work/keys"
echo "manual pages: lint clean, every option, command and key of --help described"

# --- the Debian package, made by CPack from this build ---
cpack --config "$build/CPackConfig.cmake" -B "$work/deb" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/deb/tutorvane_"$version"_*.deb)
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tutorvane ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = education ] || fail "Section is '$(field Section)'"
[[ "$(field Maintainer)" == *@* ]] || fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
# The libraries the programs link, as dpkg-shlibdeps finds them.
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libsdl2-2.0-0 libavcodec libavformat libswscale libdeflate0 libjpeg62-turbo zlib1g libc6; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./usr/||' >"$work/deb-files"
while read -r f; do
  grep -qxF "$f" "$work/deb-files" || fail "the package lacks /usr/$f"
done < <(expected_files)
dpkg-deb -x "$deb" "$work/deb-root"
file "$work/deb-root/usr/bin/tutorvane" | grep -q "not stripped" && fail "the packaged player is not stripped"
echo "package: $(basename "$deb"), $(wc -l <"$work/deb-files") entries, Depends: $depends"
