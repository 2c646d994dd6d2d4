# Helpers that keep every library and test binary built the same way.
include(GoogleTest)

# Warnings are errors in the presets and in CI; a plain configure only warns,
# so a newer compiler's new warning does not stop someone from building.
option(SHELL_WERROR "Treat warnings as errors" OFF)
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

# shell_folder_library(<name> [FOLDERS dir ...] [EXCLUDE regex ...] [DEPS ...])
# A static library of the .cpp files directly in the calling folder, or in
# each of FOLDERS (relative to it). Sub-folders are not searched: a backend
# folder (null/, sdl/, posix/, ...) is a target of its own, so a phone
# backend never compiles into the desktop build by accident. New files in a
# listed folder join the build without touching the CMakeLists.
function(shell_folder_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS;EXCLUDE" ${ARGN})
  if(NOT ARG_FOLDERS)
    set(ARG_FOLDERS .)
  endif()
  set(sources "")
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  shell_library(${name} SOURCES ${sources} DEPS ${ARG_DEPS})
endfunction()

# The process-state parts (tests/support/state) of the layers above the
# engine, by the library that brings the layer in.
set(SHELL_TEST_STATE_PARTS kelvo_toolkit:shell_state_toolkit shell_sdk:shell_state_sdk shell_res:shell_state_res
  shell_ui:shell_state_ui shell_log:shell_state_log shell_boot:shell_state_boot shell_core:shell_state_core)

# shell_test_state_parts(<binary> <libraries>...)
# Links the parts of every layer the libraries reach (through their link
# interfaces), so testing_support::ResetProcessState() puts back all the
# state the binary can touch and a lower layer's tests link no higher one.
function(shell_test_state_parts name)
  set(pending ${ARGN})
  set(reached "")
  while(pending)
    list(POP_FRONT pending lib)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(lib MATCHES "::|^\\$<" OR NOT TARGET ${lib} OR lib IN_LIST reached)
      continue()
    endif()
    list(APPEND reached ${lib})
    get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  foreach(pair IN LISTS SHELL_TEST_STATE_PARTS)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 layer_library)
    list(GET pair 1 part)
    if(layer_library IN_LIST reached)
      target_link_libraries(${name} PRIVATE ${part})
    endif()
  endforeach()
endfunction()

# shell_test(<name> SOURCES ... DEPS ... [NO_ENGINE] [TIMEOUT s])
# One GoogleTest binary; NO_ENGINE leaves out the engine test fixture (and so
# the engine) for binaries that test code standing on the log alone. The
# others get the process-state parts of the layers they link.
# Its CTest entries are listed from the built binary after every build, one
# per test case, so a new case or suite runs without re-configuring. Suites
# whose name ends in "E2E" get the label e2e, suites ending in "Picture" the
# label picture, every other suite the label unit.
function(shell_test name)
  cmake_parse_arguments(ARG "NO_ENGINE" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${SHELL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} shell_test_support GTest::gtest GTest::gmock)
  if(NOT ARG_NO_ENGINE)
    target_link_libraries(${name} PRIVATE shell_engine_fixture shell_state_engine)
    shell_test_state_parts(${name} ${ARG_DEPS})
  endif()
  # Tests find the source tree (game/, fixtures) and the build tree (tools)
  # without environment, so a binary also runs on its own.
  target_compile_definitions(${name} PRIVATE SHELL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    SHELL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  foreach(label unit e2e picture)
    if(label STREQUAL "unit")
      set(filter "-*E2E.*:*Picture.*")
    elseif(label STREQUAL "e2e")
      set(filter "*E2E.*")
    else()
      set(filter "*Picture.*")
    endif()
    gtest_discover_tests(${name}
      TEST_PREFIX "${name}."
      TEST_FILTER "${filter}"
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label} TIMEOUT ${ARG_TIMEOUT})
  endforeach()
endfunction()

# shell_folder_test(<name> [DEPS ...] [NO_ENGINE] [TIMEOUT s]): a test binary
# of every .cpp below the calling folder, leaving out sub-folders with a
# CMakeLists.txt of their own (they are binaries of their own; add them with
# shell_test_subdirectories()).
function(shell_folder_test name)
  cmake_parse_arguments(ARG "NO_ENGINE" "TIMEOUT" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list_file IN LISTS own_lists)
    get_filename_component(own_folder ${list_file} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${own_folder}/")
  endforeach()
  set(no_engine "")
  if(ARG_NO_ENGINE)
    set(no_engine NO_ENGINE)
  endif()
  if(sources)
    shell_test(${name} SOURCES ${sources} DEPS ${ARG_DEPS} TIMEOUT ${ARG_TIMEOUT} ${no_engine})
  endif()
endfunction()

# shell_test_subdirectories()
# Adds every sub-folder of the calling folder that has a CMakeLists.txt; a
# sub-folder with C++ sources but no CMakeLists.txt stops the configure step,
# so no test folder can sit unbuilt. A new folder re-runs the configure step
# by itself (the globs are checked at every build).
function(shell_test_subdirectories)
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(NOT IS_DIRECTORY ${child})
      continue()
    endif()
    file(GLOB_RECURSE child_sources CONFIGURE_DEPENDS ${child}/*.cpp ${child}/*.cc ${child}/*.h)
    if(EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    elseif(child_sources)
      file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${child})
      message(FATAL_ERROR "${shown} has sources but no CMakeLists.txt: its tests would never be built. "
        "Add one (shell_folder_test(...) or shell_test_subdirectories()).")
    endif()
  endforeach()
endfunction()

# Adds add_subdirectory(<dir>) only when the folder has a CMakeLists.txt,
# so a subsystem that is not started yet does not break the configure step.
function(shell_optional_subdirectory dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()
