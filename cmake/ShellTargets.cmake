# Helpers that keep every library and test binary built the same way.

set(SHELL_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(SHELL_WERROR)
  list(APPEND SHELL_WARNINGS -Werror)
endif()

# shell_library(<name> SOURCES ... DEPS ...)
# A static library; its headers are included as "<folder>/<file>.h" from src/.
function(shell_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${SHELL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# shell_test(<name> SOURCES ... DEPS ...)
# One GoogleTest binary. Suites whose name ends in "E2E" get the label e2e,
# suites ending in "Picture" the label picture, every other suite the label unit.
function(shell_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${SHELL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} shell_test_support GTest::gtest GTest::gmock)
  set(test_env "SHELL_SOURCE_DIR=${PROJECT_SOURCE_DIR};SHELL_BINARY_DIR=${PROJECT_BINARY_DIR}")
  # One CTest entry per label, made only for the labels the binary's suites have.
  set(labels "")
  foreach(source IN LISTS ARG_SOURCES)
    file(READ ${source} text)
    string(REGEX MATCHALL "TEST(_F|_P)?\\([A-Za-z0-9_]+," suites "${text}")
    foreach(suite IN LISTS suites)
      if(suite MATCHES "E2E,$")
        list(APPEND labels e2e)
      elseif(suite MATCHES "Picture,$")
        list(APPEND labels picture)
      else()
        list(APPEND labels unit)
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES labels)
  set(filter_unit "-*E2E.*:*Picture.*")
  set(filter_e2e "*E2E.*")
  set(filter_picture "*Picture.*")
  foreach(label IN LISTS labels)
    add_test(NAME ${name}.${label} COMMAND ${name} --gtest_filter=${filter_${label}})
    set_tests_properties(${name}.${label} PROPERTIES LABELS ${label} TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "${test_env}")
  endforeach()
endfunction()

# Adds add_subdirectory(<dir>) only when the folder has a CMakeLists.txt,
# so a subsystem that is not started yet does not break the configure step.
function(shell_optional_subdirectory dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# shell_folder_library(<name> [DEPS ...])
# A static library made of every .cpp file below the calling folder.
# New files join the build without touching the CMakeLists.
function(shell_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  shell_library(${name} SOURCES ${sources} DEPS ${ARG_DEPS})
endfunction()

# shell_folder_test(<name> [DEPS ...]): a test binary of every .cpp below the folder.
function(shell_folder_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    shell_test(${name} SOURCES ${sources} DEPS ${ARG_DEPS} TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()
