#!/usr/bin/env bash
# The Debian package that scripts/release writes, packed from a program of this build linked as a
# release (RELEASE_PROGRAM, its version RELEASE_VERSION) and this build's manual pages (MAN_PAGES):
# lintian finds no error, the files and fields are those a Debian system expects, its Depends names
# the packages of the libraries the program opens with dlopen as well as of those it links, and
# the unpacked program and manual page work. Exits 77 (skipped) when a tool it needs is missing;
# scripts/install-deps installs them all.
set -euo pipefail

: "${RELEASE_PROGRAM:?the program linked as a release}" "${RELEASE_VERSION:?its version}" \
  "${MAN_PAGES:?the manual pages}"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
version="$RELEASE_VERSION"
# The package's files then carry the time of the archive's, which is checked below.
unset SOURCE_DATE_EPOCH

for tool in dpkg dpkg-deb dpkg-shlibdeps lintian man lexgrog groff readelf; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps installs it)" >&2
    exit 77
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/plovrin-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

release() {
  RELEASE_EXECUTABLE="$RELEASE_PROGRAM" RELEASE_MAN_DIR="$MAN_PAGES" \
    "$source_dir/scripts/release" "$version" "$1" >"$work/release.out" ||
    fail "scripts/release $version $1"
}

# --- The release folder: the archive as before, the package beside it, each with its checksum.
release "$work/dist"
arch="$(dpkg --print-architecture)"
deb="plovrin_${version}_$arch.deb"
tarball="plovrin-$version-linux-$arch.tar.gz"
listing="$(cd "$work/dist" && printf '%s\n' * | LC_ALL=C sort)"
[[ "$listing" == "$tarball"$'\n'"$tarball.sha256"$'\n'"$deb"$'\n'"$deb.sha256" ]] ||
  fail "the release folder holds: ${listing//$'\n'/ }"
(cd "$work/dist" && sha256sum --quiet -c "$tarball.sha256" "$deb.sha256") || fail "a checksum does not match"
[[ "$(tail -n 1 "$work/release.out")" == "$work/dist/$deb" ]] || fail "scripts/release did not name the package"

# --- lintian: no error and no warning. Its check of the manual pages runs man and lexgrog on each
# of the ~160 pages one after another, 20 s of the processor and over a minute on a busy machine,
# so it is left out here and done below as it does it, with one groff and one lexgrog for them all.
# The package is packed a second time meanwhile: the same program must give the same package,
# byte for byte.
lintian --fail-on error,warning --no-tag-display-limit -X documentation/manual "$work/dist/$deb" \
  >"$work/lintian" 2>&1 &
lintian_pid=$!
release "$work/again"
cmp -s "$work/dist/$deb" "$work/again/$deb" || fail "a second packing gave another package"
if ! wait "$lintian_pid"; then
  cat "$work/lintian" >&2
  fail "lintian"
fi

# --- The files: each where Debian looks for it, owned by root, with its mode and the fixed time.
dpkg-deb -c "$work/dist/$deb" >"$work/contents"
{
  cat <<'FILES'
drwxr-xr-x ./
drwxr-xr-x ./usr/
drwxr-xr-x ./usr/bin/
-rwxr-xr-x ./usr/bin/plovrin
drwxr-xr-x ./usr/share/
drwxr-xr-x ./usr/share/bash-completion/
drwxr-xr-x ./usr/share/bash-completion/completions/
-rw-r--r-- ./usr/share/bash-completion/completions/plovrin
drwxr-xr-x ./usr/share/doc/
drwxr-xr-x ./usr/share/doc/plovrin/
-rw-r--r-- ./usr/share/doc/plovrin/changelog.gz
-rw-r--r-- ./usr/share/doc/plovrin/copyright
drwxr-xr-x ./usr/share/fish/
drwxr-xr-x ./usr/share/fish/vendor_completions.d/
-rw-r--r-- ./usr/share/fish/vendor_completions.d/plovrin.fish
drwxr-xr-x ./usr/share/man/
drwxr-xr-x ./usr/share/man/man1/
drwxr-xr-x ./usr/share/zsh/
drwxr-xr-x ./usr/share/zsh/vendor-completions/
-rw-r--r-- ./usr/share/zsh/vendor-completions/_plovrin
FILES
  for page in "$MAN_PAGES"/plovrin*.1; do
    echo "-rw-r--r-- ./usr/share/man/man1/${page##*/}.gz"
  done
} | LC_ALL=C sort >"$work/expected"
awk '{ print $1, $6 }' "$work/contents" | LC_ALL=C sort >"$work/listed"
diff -u "$work/expected" "$work/listed" >&2 || fail "the package's files differ from those above"
awk '$2 != "root/root" || $4 " " $5 != "2000-01-01 00:00" { print; bad = 1 } END { exit bad }' \
  "$work/contents" >&2 || fail "files not owned by root or not of the fixed time"

# --- The control fields.
field() { dpkg-deb -f "$work/dist/$deb" "$1"; }
[[ "$(field Package)" == plovrin ]] || fail "Package: $(field Package)"
[[ "$(field Version)" == "$version" ]] || fail "Version: $(field Version)"
[[ "$(field Architecture)" == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ "$(field Section)" == utils ]] || fail "Section: $(field Section)"
[[ "$(field Priority)" == optional ]] || fail "Priority: $(field Priority)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[[ "$(field Homepage)" == https://* ]] || fail "Homepage: $(field Homepage)"
[[ "$(field Installed-Size)" =~ ^[1-9][0-9]*$ ]] || fail "Installed-Size: $(field Installed-Size)"
# A synopsis line, then a long description of at least one paragraph.
[[ "$(field Description | head -n 1)" =~ ^[a-z].{10,79}$ ]] || fail "synopsis: $(field Description | head -n 1)"
(($(field Description | wc -l) >= 3)) || fail "no long description"

# Depends and Recommends as lists of package names, their versions left aside.
names() { tr ',' '\n' | sed 's/(.*)//; s/[[:space:]]//g' | sed '/^$/d'; }
field Depends | names >"$work/depends"
field Recommends | names >"$work/recommends"
# The library files whose packages the package must name, read from the sources and the program:
# those it opens with dlopen on first use (the lists of files it tries) in Depends, libjq (for
# --jq alone) and libsecret (for --secure-storage alone) in Recommends, and those it links in Depends.
soname='lib[A-Za-z0-9_+-]*\.so\.[0-9.]*'
mapfile -t opened < <(grep -h 'LibraryFiles = ' "$source_dir"/src/api/curl_library.h \
  "$source_dir"/src/update/archive_library.h "$source_dir"/src/update/crypto_library.h | grep -o "$soname")
[[ "${opened[*]}" == *libcurl* && "${opened[*]}" == *libarchive* && "${opened[*]}" == *libcrypto* ]] ||
  fail "the library files read from the sources: ${opened[*]}"
mapfile -t jq < <(grep -h 'SharedLibrary::open("libjq"' "$source_dir/src/frame/jq_filter_posix.cpp" | grep -o "$soname")
((${#jq[@]} > 0)) || fail "no file of libjq read from src/frame/jq_filter_posix.cpp"
mapfile -t secret < <(grep -h 'kSecretLibraryFiles = ' "$source_dir/src/platform/secret_service.h" | grep -o "$soname")
((${#secret[@]} > 0)) || fail "no file of libsecret read from src/platform/secret_service.h"
mapfile -t linked < <(readelf -d "$RELEASE_PROGRAM" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
# Which package of this machine holds each, asked of dpkg once ("package:arch: /path/file").
patterns=()
for file in "${opened[@]}" "${jq[@]}" "${secret[@]}" "${linked[@]}"; do patterns+=("*/$file"); done
dpkg -S "${patterns[@]}" >"$work/holders" 2>/dev/null || true
expect_packages() {
  local list="$1" what="$2" file package
  shift 2
  for file in "$@"; do
    package="$(awk -v end="/$file" 'substr($NF, length($NF) - length(end) + 1) == end {
      sub(/[:,].*/, ""); print }' "$work/holders" | sort -u)"
    [[ -n "$package" ]] || fail "no installed package holds $file ($what)"
    grep -qxF "$package" "$work/$list" ||
      fail "$file ($what) is in $package, which is not in ${list^}: $(field "${list^}")"
  done
}
expect_packages depends "opened on first use" "${opened[@]}"
expect_packages recommends "opened for --jq" "${jq[@]}"
expect_packages recommends "opened for --secure-storage" "${secret[@]}"
expect_packages depends "linked" "${linked[@]}"

# --- Unpacked: the program runs and is stripped, the manual pages open, the completion scripts are
# the program's own.
dpkg-deb -x "$work/dist/$deb" "$work/root"
cd "$work/root"
export PLOVRIN_CONFIG="$work/no-config.json"
[[ "$(usr/bin/plovrin version)" == "plovrin $version" ]] || fail "usr/bin/plovrin version: $(usr/bin/plovrin version)"
if readelf -S usr/bin/plovrin | grep -q '\.symtab'; then fail "usr/bin/plovrin is not stripped"; fi
MANWIDTH=80 man -l usr/share/man/man1/plovrin.1.gz >"$work/man" 2>"$work/man.err" ||
  fail "man -l plovrin.1.gz: $(cat "$work/man.err")"
{ grep -q '^NAME' "$work/man" && grep -q '^ *plovrin - ' "$work/man"; } || fail "plovrin.1.gz reads: $(head -n 5 "$work/man")"
MANWIDTH=80 man -l usr/share/man/man1/plovrin-rate.1.gz | grep -q '^ *plovrin-rate - ' ||
  fail "plovrin-rate.1.gz does not open"
# What lintian's check of manual pages does: groff's warnings of undefined macros and other faults
# (man --warnings), none allowed, and a whatis line "NAME - what it does" that lexgrog reads, for
# mandb and apropos, on every page.
mkdir "$work/pages"
for page in usr/share/man/man1/*.gz; do
  name="${page##*/}"
  zcat "$page" >"$work/pages/${name%.gz}"
done
groff -k -man -wmac -Tutf8 -z "$work"/pages/*.1 2>"$work/groff" || fail "groff failed on the manual pages"
[[ ! -s "$work/groff" ]] || fail "groff warns of the manual pages: $(head -n 20 "$work/groff")"
lexgrog "$work"/pages/*.1 >"$work/whatis" || fail "lexgrog cannot read a whatis line: $(grep -v ': "' "$work/whatis")"
awk -F': "' '{ n = split($1, path, "/"); page = path[n]; sub(/\.1$/, "", page) }
  index($2, page " - ") != 1 { print; bad = 1 } END { exit bad }' "$work/whatis" >&2 ||
  fail "a whatis line does not name its page"
# gzip -n: no file name and no time in the header (flags byte 0, time bytes 0), so packing is
# repeatable.
for page in usr/share/man/man1/*.gz usr/share/doc/plovrin/changelog.gz; do
  [[ "$(od -An -tx1 -j3 -N5 "$page" | tr -d ' \n')" == 0000000000 ]] || fail "$page keeps a name or time"
done
for shell in bash zsh fish; do
  case "$shell" in
    bash) file=usr/share/bash-completion/completions/plovrin ;;
    zsh) file=usr/share/zsh/vendor-completions/_plovrin ;;
    fish) file=usr/share/fish/vendor_completions.d/plovrin.fish ;;
  esac
  cmp -s "$file" <(usr/bin/plovrin completion "$shell") || fail "$file is not \`plovrin completion $shell\`"
done
# bash-completion loads the file by the command's name, and it sets the completion of plovrin.
bash -c 'source usr/share/bash-completion/completions/plovrin && complete -p plovrin' >/dev/null ||
  fail "the bash completion does not complete plovrin"
head -n 1 usr/share/zsh/vendor-completions/_plovrin | grep -qx '#compdef plovrin' ||
  fail "the zsh completion does not start with #compdef plovrin"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  usr/share/doc/plovrin/copyright || fail "the copyright file is not in the machine-readable format"
zcat usr/share/doc/plovrin/changelog.gz | head -n 1 | grep -qF "plovrin ($version) " ||
  fail "the change log is not of $version"
echo "ok: $deb"
