# Import and export formats of nvqdb: readers, writers, checking and
# conversion, in a library that the tests link as well.
add_library(nvqdb_formats STATIC
  ${CMAKE_CURRENT_LIST_DIR}/formats/convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/csv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/csv_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/duplicates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/encodings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/html_entities.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/json_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/opentdb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/own_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/prepare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats/translit.cpp)
target_link_libraries(nvqdb_formats PUBLIC nvqdb_pack nv_store nv_core nvhost_runtime
  nlohmann_json::nlohmann_json)

# The verbs join the nvqdb executable (they register themselves).
if(TARGET nvqdb)
  target_sources(nvqdb PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/verb_import_common.cpp
    ${CMAKE_CURRENT_LIST_DIR}/verb_import.cpp
    ${CMAKE_CURRENT_LIST_DIR}/verb_export.cpp
    ${CMAKE_CURRENT_LIST_DIR}/verb_pack.cpp
    ${CMAKE_CURRENT_LIST_DIR}/verb_import_main.cpp)
  target_link_libraries(nvqdb PRIVATE nvqdb_formats)
endif()
