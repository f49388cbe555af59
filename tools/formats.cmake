# The import and export verbs of nvqdb (the formats are in formats/).
# The verbs join the nvqdb executable (they register themselves).
if(TARGET nvqdb)
  target_sources(nvqdb PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/verb_import_common.cpp
    ${CMAKE_CURRENT_LIST_DIR}/question_pipe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/verb_import.cpp
    ${CMAKE_CURRENT_LIST_DIR}/verb_export.cpp
    ${CMAKE_CURRENT_LIST_DIR}/verb_pack.cpp
    ${CMAKE_CURRENT_LIST_DIR}/verb_import_main.cpp)
  target_link_libraries(nvqdb PRIVATE nvqdb_formats Threads::Threads)
endif()
