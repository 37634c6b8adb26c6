# qcfee_library(name dir deps...): a static library of every source in dir
# (not recursing into folders that are libraries of their own).
function(qcfee_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h ${CMAKE_SOURCE_DIR}/${dir}/*.qrc)
  set(target qcfee_${name})
  qcfee_record_layer(${name} ${dir} ${ARGN})
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARGN})
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARGN})
  endif()
endfunction()

# Tests and benchmarks keep line tables only (-g1: backtraces and sanitizer
# reports still name files and lines): full debug information costs about a
# quarter of their compile time and most of their link time.
set(QCFEE_TEST_DEBUG_INFO $<$<CONFIG:RelWithDebInfo>:-g1>)

# qcfee_test(name dir deps...): one test executable of every test source in dir.
function(qcfee_test name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  if(NOT srcs)
    return()
  endif()
  set(target test_${name})
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE qcfee_testsupport ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wno-unused-parameter ${QCFEE_TEST_DEBUG_INFO})
  add_test(NAME ${name} COMMAND ${target})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QCFEE_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/fixtures"
    TIMEOUT 900)
endfunction()

# The layers: every qcfee_library records its folder and the libraries it
# links; qcfee_check_layers() (called once, after the last library) adds a
# step to every build that refuses an #include "folder/..." of a project
# folder the including folder does not link, directly or through another.
function(qcfee_record_layer name dir)
  set(deps "")
  foreach(dep ${ARGN})
    if(dep MATCHES "^qcfee_(.+)$")
      list(APPEND deps ${CMAKE_MATCH_1})
    endif()
  endforeach()
  string(REPLACE ";" "," deps "${deps}")
  set_property(GLOBAL APPEND PROPERTY QCFEE_LAYERS "${name}|${dir}|${deps}")
endfunction()

function(qcfee_check_layers)
  get_property(layers GLOBAL PROPERTY QCFEE_LAYERS)
  set(out "${CMAKE_BINARY_DIR}/qcfee_layers.txt")
  string(REPLACE ";" "\n" text "${layers}")
  file(WRITE "${out}" "${text}\n")
  add_custom_target(qcfee_layers ALL
    COMMAND ${CMAKE_COMMAND} -DLAYERS=${out} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/checklayers.cmake
    COMMENT "Checking the layers' includes"
    VERBATIM)
endfunction()
