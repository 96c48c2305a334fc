# Helpers shared by every folder of the build.

include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
set(LUMO_LAYERS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

# lumo_layer_check_folder(<name> <folder> [TOP_LEVEL_ONLY])
# Holds a folder (or only the files directly in it) to the layer rule (cmake/layers.cmake): now, so that an
# upward include fails the configure, and in the build target <name>_layers (part of every build), so that
# an upward include added later fails the build.
function(lumo_layer_check_folder name folder)
  lumo_layer_of(${PROJECT_SOURCE_DIR} ${folder} layer)
  if(NOT layer)
    return()
  endif()
  set(depth "")
  if("TOP_LEVEL_ONLY" IN_LIST ARGN)
    set(depth TOP_LEVEL_ONLY)
  endif()
  lumo_layer_sources(${folder} files ${depth})
  lumo_layer_violations(${PROJECT_SOURCE_DIR} violations ${files})
  lumo_report_layer_violations("${violations}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.layers)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLUMO_ROOT=${PROJECT_SOURCE_DIR} -DLUMO_DIR=${folder}
            -DLUMO_TOP_LEVEL_ONLY=$<BOOL:${depth}> -P ${LUMO_LAYERS_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${LUMO_LAYERS_SCRIPT}
    COMMENT "Layer check of ${name}" VERBATIM)
  add_custom_target(${name}_layers ALL DEPENDS ${stamp})
endfunction()

# lumo_layer_check(<target>)
# The layer check of the calling folder, done before <target> compiles. lumo_module() calls it; a target
# made another way (the program in app/) calls it itself.
function(lumo_layer_check target)
  lumo_layer_check_folder(${target} ${CMAKE_CURRENT_SOURCE_DIR})
  get_target_property(type ${target} TYPE)
  if(TARGET ${target}_layers AND NOT type STREQUAL "INTERFACE_LIBRARY")
    add_dependencies(${target} ${target}_layers)
  endif()
endfunction()

# lumo_module(<target> LAYER <platform|framework|game> [DEPS <targets...>])
# A static library made of every .cpp file in the calling folder (recursively), public include root at the
# project root (so code includes "platform/engine.h", "framework/foundation/safe_event.h", ...).
function(lumo_module target)
  cmake_parse_arguments(M "" "LAYER" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
  if(M_LAYER)
    target_link_libraries(lumo_${M_LAYER} INTERFACE ${target})
  endif()
  lumo_layer_check(${target})
endfunction()

# Adds every sub-folder of <dir> that has a CMakeLists.txt, and checks the layer's own files in <dir> (the
# public headers of platform/, for one).
function(lumo_add_module_dirs dir)
  lumo_layer_check_folder(${dir} ${PROJECT_SOURCE_DIR}/${dir} TOP_LEVEL_ONLY)
  file(GLOB children LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/${dir}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# lumo_test(<target> [LIBS <targets...>])
# A GoogleTest program made of every .cpp file in the calling folder; its cases are found by ctest. It links
# lumo_test_support, what the shared set-up in tests/support/ stands on.
# Tests run with the project root as working folder and LUMO_SOURCE_DIR / LUMO_BINARY_DIR set.
function(lumo_test target)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    message(STATUS "${target}: no test sources yet")
    return()
  endif()
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE ${T_LIBS} lumo_test_support GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    LUMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" LUMO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${target} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "LUMO_SOURCE_DIR=${PROJECT_SOURCE_DIR};LUMO_BINARY_DIR=${PROJECT_BINARY_DIR};SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endfunction()
