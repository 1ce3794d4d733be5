# Sourced by the packaging tests that run CMake, make, cpack or
# dpkg-buildpackage themselves. leave_outer_build: forgets what an outer
# build hands its tests, so that the inner build is the one a packager
# types: make's job server and variables (a nested make warns of the
# server it cannot reach, and takes the outer make's ARGS), and
# dpkg-buildpackage's and debhelper's DEB_* and DH_* settings (its
# DEB_BUILD_OPTIONS, its architecture). The compiler flags stay: a
# packager's flags are among those the build must take.
leave_outer_build() {
  unset MAKEFLAGS MFLAGS MAKELEVEL MAKEOVERRIDES
  local name
  for name in $(compgen -e); do
    case $name in
      DEB_* | DH_*) unset "$name" ;;
    esac
  done
}
