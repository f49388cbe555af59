# What "make install" puts beside the programs and libraries (each target
# installs itself where it is defined): the data files, the docs, the
# manual pages, the headers and pkg-config file for module authors, and the
# service's systemd, sysusers, tmpfiles and logrotate entries. Also the
# Debian package (CPack).

# The build tree mirrors the installed share/triviant, so that
# "nvhost init" finds the data files beside its own bin/ in both.
set(NV_DATA_FILES NVHOST.MCV NV_TRVNT.MCV NV_TRGAM.MCV NV_TRGAM.ALS BBSFSD.MDF questions.csv packs/SPACE.csv packs/SPACE.ini)
foreach(f ${NV_DATA_FILES})
  configure_file(${PROJECT_SOURCE_DIR}/data/${f} ${CMAKE_BINARY_DIR}/${NV_INSTALL_DATADIR}/${f} COPYONLY)
  get_filename_component(sub ${f} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/data/${f} DESTINATION ${NV_INSTALL_DATADIR}/${sub})
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${NV_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${NV_INSTALL_DOCDIR} FILES_MATCHING PATTERN "*.md")

# For authors of other modules: pkg-config --cflags --libs nvhost.
install(FILES ${PROJECT_SOURCE_DIR}/include/nv_trvnt.h DESTINATION ${NV_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/ DESTINATION ${NV_INSTALL_INCLUDEDIR}/host
  FILES_MATCHING PATTERN "*.h")
# The way up from the pkg-config directory to the prefix ("../../.." for
# lib/x86_64-linux-gnu/pkgconfig).
string(REGEX REPLACE "[^/]+" ".." NV_PC_TO_PREFIX ${NV_INSTALL_PCDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/nvhost.pc.in ${CMAKE_BINARY_DIR}/nvhost.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/nvhost.pc DESTINATION ${NV_INSTALL_PCDIR})

# The service. The unit names the installed nvhost, so it is written at
# install time, when the prefix is known (cmake --install --prefix, CPack).
# A prefix of /usr puts the unit where Debian keeps units (/lib/systemd).
set(NV_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
install(CODE "
  set(NV_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${NV_INSTALL_BINDIR}\")
  set(NV_DOCDIR \"\${CMAKE_INSTALL_PREFIX}/${NV_INSTALL_DOCDIR}\")
  configure_file(\"${NV_PACKAGING_DIR}/nvhost.service.in\" \"${CMAKE_BINARY_DIR}/unit/nvhost.service\" @ONLY)
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(NV_UNITDIR /lib/systemd/system)
  else()
    set(NV_UNITDIR \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
  endif()
  file(INSTALL DESTINATION \"\${NV_UNITDIR}\" TYPE FILE FILES \"${CMAKE_BINARY_DIR}/unit/nvhost.service\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/sysusers.d\" TYPE FILE
       RENAME nvhost.conf FILES \"${NV_PACKAGING_DIR}/nvhost.sysusers\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/tmpfiles.d\" TYPE FILE
       RENAME nvhost.conf FILES \"${NV_PACKAGING_DIR}/nvhost.tmpfiles\")
  # The service's logs for logrotate: /etc under /usr (the package), else
  # PREFIX/etc.
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(NV_ETCDIR /etc)
  else()
    set(NV_ETCDIR \"\${CMAKE_INSTALL_PREFIX}/etc\")
  endif()
  file(INSTALL DESTINATION \"\${NV_ETCDIR}/logrotate.d\" TYPE FILE
       RENAME nvhost FILES \"${NV_PACKAGING_DIR}/nvhost.logrotate\")
")

# The manual pages nvhost(8), nvhost-door(8) and nvqdb(1), made from the programs' own
# --help at build time (scripts/manpage.sh), so the two never differ.
set(NV_MAN_PAGES)
foreach(page nvhost:8 nvhost-door:8 nvqdb:1)
  string(REPLACE ":" ";" parts ${page})
  list(GET parts 0 prog)
  list(GET parts 1 section)
  set(out ${CMAKE_BINARY_DIR}/man/${prog}.${section}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/manpage.sh $<TARGET_FILE:${prog}> ${section} ${out}
    DEPENDS ${prog} ${PROJECT_SOURCE_DIR}/scripts/manpage.sh
    COMMENT "Manual page ${prog}(${section})" VERBATIM)
  install(FILES ${out} DESTINATION share/man/man${section})
  list(APPEND NV_MAN_PAGES ${out})
endforeach()
add_custom_target(manpages ALL DEPENDS ${NV_MAN_PAGES})

# make deb: a Debian package of the release build, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME triviant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Triviant")
set(CPACK_PACKAGE_CONTACT "Triviant maintainers <triviant@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "quiz-question module and telnet bulletin-board host")
set(CPACK_PACKAGE_DESCRIPTION "Triviant keeps quiz questions under named categories and hands them
to other modules of a bulletin-board host. The package holds nvhost, the
telnet host that runs it (as the systemd service nvhost), the nvqdb tool for
question data files, the trivia game for callers, and the headers and
pkg-config file for building other modules.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libwebsockets loads its libuv support at run time, unseen by shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libwebsockets-evlib-uv")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_LIST_DIR}/debian/postinst
  ${CMAKE_CURRENT_LIST_DIR}/debian/postrm
  ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles)
set(CPACK_STRIP_FILES ON)
# Debian wants the copyright and the (native package's) changelog, compressed
# without a time stamp, beside the docs.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)
execute_process(COMMAND gzip -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${NV_INSTALL_DOCDIR})
include(CPack)
