# Test fixtures of the installed forms: cmake -DBUILD=... -DOUT=... -DWHAT=tree|deb -P make_trees.cmake
#   tree: installs the build into OUT/prefix and copies it to OUT/moved,
#         the tree that the tests run with the first place out of sight;
#   deb:  the Debian package, as make deb builds it, into OUT/deb (not
#         stripped and zstd-compressed, which is quicker for the big test build);
#   release_deb: the package packed exactly as make deb packs it, into
#         OUT/release-deb, for lintian.
if(WHAT STREQUAL "tree")
  file(REMOVE_RECURSE ${OUT}/prefix ${OUT}/moved)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${OUT}/prefix
                  OUTPUT_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${rc}")
  endif()
  file(COPY ${OUT}/prefix/ DESTINATION ${OUT}/moved)
elseif(WHAT STREQUAL "deb")
  file(REMOVE_RECURSE ${OUT}/deb)
  execute_process(COMMAND cpack --config ${BUILD}/CPackConfig.cmake -B ${OUT}/deb
                    -D CPACK_DEBIAN_COMPRESSION_TYPE=zstd -D CPACK_STRIP_FILES=OFF
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${rc}\n${out}")
  endif()
elseif(WHAT STREQUAL "release_deb")
  # Packed as make deb packs it (stripped, the default compression), for
  # lintian, which refuses the quicker form above.
  file(REMOVE_RECURSE ${OUT}/release-deb)
  execute_process(COMMAND cpack --config ${BUILD}/CPackConfig.cmake -B ${OUT}/release-deb
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${rc}\n${out}")
  endif()
else()
  message(FATAL_ERROR "WHAT is tree, deb or release_deb")
endif()
