# The Linux update package, made by CPack's DEB generator (cpack -G DEB in the build folder): the program
# and the resources it finds beside itself under /opt/corvantis, a command on the PATH, and dependencies
# on the runtime packages of the libraries the program links (read from its binary by dpkg-shlibdeps).
# The update service installs it through its root helper, which calls apt-get; the package is signed with
# the update key like the others, its trusted comment naming its version, platform and file.
install(TARGETS corvantis-desktop RUNTIME DESTINATION opt/corvantis)
# The update's root side, at the absolute path the program hands to pkexec (update_helper_protocol.h).
install(TARGETS corvantis-update-helper RUNTIME DESTINATION usr/lib/corvantis)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/desktop/resources/ DESTINATION opt/corvantis/resources
  USE_SOURCE_PERMISSIONS PATTERN ".gitignore" EXCLUDE)
# The menu entry, which also makes the program the handler of "corvantis:" links (sign-in callbacks, returns
# from a social-media connection): the desktop starts it with the link as its only argument, the form a second
# launch hands to the running program. Its icon in the sizes the program carries.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/packaging/corvantis.desktop DESTINATION usr/share/applications)
foreach(size 32 128)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/${size}x${size}.png
    DESTINATION usr/share/icons/hicolor/${size}x${size}/apps RENAME corvantis.png)
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/128x128@2x.png
  DESTINATION usr/share/icons/hicolor/256x256/apps RENAME corvantis.png)
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/usr/bin\")
  file(CREATE_LINK /opt/corvantis/corvantis-desktop \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/usr/bin/corvantis-desktop\" SYMBOLIC)")

set(CPACK_PACKAGE_NAME corvantis)
set(CPACK_PACKAGE_VENDOR Corvantis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Corvantis desktop assistant")
set(CPACK_PACKAGE_CONTACT "Corvantis <support@corvantis.app>")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The dependencies come from the program's binary alone (package_depends.cmake.in).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CORVANTIS_PACKAGE_BINARY "$<TARGET_FILE:corvantis-desktop>")
configure_file(${CMAKE_CURRENT_LIST_DIR}/package_depends.cmake.in ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake.in @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake
  INPUT ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake.in)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)
# The MCP host script runs on Node.js, shipped beside the program or found on the PATH.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS nodejs)
set(CPACK_GENERATOR DEB)
include(CPack)
