#!/usr/bin/env bash
# Writes a minimal debian/ into a source tree, as a Debian maintainer would
# start one: dh with the CMake build system, Build-Depends on the Debian
# packages the build and the tests use, the Debian revision -1 of the
# upstream version, and the upstream copyright file. The version, the
# maintainer and the date come from the build's changelog, so that the
# package says what the build says. Upstream ships no debian/ of its own:
# Debian's maintainers keep theirs.
#   write_debian_dir.sh <source tree> <build's doc/changelog> <build's doc/copyright>
set -euo pipefail
tree=$1
changelog=$2
copyright=$3

version=$(sed -n '1s/^quimbrel-clean (\([^)]*\)) .*/\1/p' "$changelog")
trailer=$(grep -m 1 '^ -- ' "$changelog")
maintainer=$(sed 's/^ -- \(.*>\)  .*/\1/' <<<"$trailer")
[ -n "$version" ] && [ "$maintainer" != "$trailer" ] ||
  { echo "$changelog starts with no entry of quimbrel-clean"; exit 1; }

mkdir -p "$tree/debian/source"
echo '3.0 (quilt)' >"$tree/debian/source/format"
cp "$copyright" "$tree/debian/copyright"

# dh as it comes; only a build that runs no tests (nocheck) builds none.
cat >"$tree/debian/rules" <<'EOF_RULES'
#!/usr/bin/make -f
%:
	dh $@ --buildsystem=cmake

ifneq (,$(filter nocheck,$(DEB_BUILD_OPTIONS)))
override_dh_auto_configure:
	dh_auto_configure -- -DBUILD_TESTING=OFF
endif
EOF_RULES
chmod 755 "$tree/debian/rules"

cat >"$tree/debian/changelog" <<EOF_CHANGELOG
quimbrel-clean ($version-1) unstable; urgency=medium

  * Packaged with debhelper.

$trailer
EOF_CHANGELOG

# Built from upstream's tree, not uploaded to Debian: there is no ITP bug
# for the first entry to close. dh_lintian installs this file in the place
# of upstream's overrides, so upstream's come too.
{
  echo initial-upload-closes-no-bugs
  cat "$tree/packaging/lintian-overrides"
} >"$tree/debian/quimbrel-clean.lintian-overrides"

cat >"$tree/debian/control" <<EOF_CONTROL
Source: quimbrel-clean
Section: utils
Priority: optional
Maintainer: $maintainer
Build-Depends: debhelper-compat (= 13), cmake, pkg-config, libncurses-dev, libacl1-dev,
 libattr1-dev, libgtest-dev <!nocheck>, libgmock-dev <!nocheck>, libvterm-dev <!nocheck>
Standards-Version: 4.6.2
Rules-Requires-Root: no

Package: quimbrel-clean
Architecture: any
Depends: \${shlibs:Depends}, \${misc:Depends}
Description: clean the high-score lists in a Quimbrel data file
 quimbrel-clean replaces one or all four of the high-score lists in the
 Quimbrel maths game's data file quimbrel.dat with a built-in list of
 twelve entries, from a one-screen menu in the terminal or from a script.
 Every other byte of the file stays as it was, each save replaces the file
 safely, and the lists from before a cleaning can be brought back.
EOF_CONTROL
