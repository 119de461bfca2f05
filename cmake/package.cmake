# The Debian package a Linux player installs: `cpack --config build/package/CPackConfig.cmake`
# makes tigerhunt_VERSION_ARCH.deb from what `cmake --install` installs, under /usr (see
# scripts/package_test.sh, which builds one and plays it unpacked).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tigerhunt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tiger Hunt developers")
set(TH_PACKAGE_MAINTAINER "The Tiger Hunt developers <dev@tigerhunt.local>" CACHE STRING
    "The Debian package's maintainer, as Name <address>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TH_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hunting game in which the player is a tiger")
set(CPACK_PACKAGE_DESCRIPTION
    "Tiger Hunt is a single-player hunting game: the player is a tiger who\n"
    "stalks the animals of a forest in 3D, fights off rival tigers and\n"
    "finishes missions for coins, which buy the tiger's attributes, skills\n"
    "and skins. It plays with the mouse, a touch screen, the keyboard or a\n"
    "game controller.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the game links are found by dpkg-shlibdeps (dpkg-dev); SDL opens the GL and EGL
# libraries only when it makes its window, so those are named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1")
find_program(TH_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TH_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "dpkg-shlibdeps not found (Debian's dpkg-dev): the package names its libraries by hand")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "${CPACK_DEBIAN_PACKAGE_DEPENDS}, libc6, libstdc++6, libgcc-s1, libsdl2-2.0-0, libepoxy0, libsqlite3-0, libstb0")
endif()
include(CPack)
