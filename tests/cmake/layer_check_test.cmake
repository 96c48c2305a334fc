# One case of the layer check per MODE; see CMakeLists.txt here.
cmake_minimum_required(VERSION 3.25)
set(check ${ROOT}/cmake/layers.cmake)

function(expect_output output)
  foreach(text ${ARGN})
    string(FIND "${output}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "expected \"${text}\" in the output:\n${output}")
    endif()
  endforeach()
endfunction()
function(expect_no_output output)
  foreach(text ${ARGN})
    string(FIND "${output}" "${text}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "did not expect \"${text}\" in the output:\n${output}")
    endif()
  endforeach()
endfunction()
# Runs a command; fails unless it ends as `expected` says (0 or FAIL). Its output goes to `out`.
function(run expected out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  list(JOIN ARGN " " command)
  if(expected STREQUAL "0" AND NOT rc EQUAL 0)
    message(FATAL_ERROR "expected success of ${command}, got ${rc}:\n${o}${e}")
  elseif(expected STREQUAL "FAIL" AND rc EQUAL 0)
    message(FATAL_ERROR "expected failure of ${command}:\n${o}${e}")
  endif()
  set(${out} "${o}${e}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "RealTreeHasNoUpwardInclude")
  run(0 out ${CMAKE_COMMAND} -DLUMO_ROOT=${ROOT} -P ${check})

elseif(MODE STREQUAL "UpwardIncludesAreNamedByFileAndLine")
  run(FAIL out ${CMAKE_COMMAND} -DLUMO_ROOT=${FIXTURES}/upward -P ${check})
  expect_output("${out}" "6 upward include"
    "platform/kind/kind.cpp:4: includes \"framework/foundation/utils.h\" of framework/, but platform/ may include only platform/"
    "platform/kind/kind.cpp:6: includes \"game/place/place.h\" of game/"
    "platform/kind/kind.cpp:8: includes \"../../app/options.h\" of app/"
    "framework/part/part.h:5: includes \"game/place/place.h\" of game/, but framework/ may include only framework/, platform/"
    "framework/part/part.h:6: includes \"app/driver.h\" of app/"
    "game/place/place.cpp:5: includes \"app/runner.h\" of app/, but game/ may include only game/, framework/, platform/")
  expect_no_output("${out}" "commented_out" "app/main.cpp" "kind_test.cpp")
  # One folder alone, as each module's build step checks it.
  run(FAIL out ${CMAKE_COMMAND} -DLUMO_ROOT=${FIXTURES}/upward -DLUMO_DIR=game/place -P ${check})
  expect_output("${out}" "1 upward include" "game/place/place.cpp:5:")
  run(0 out ${CMAKE_COMMAND} -DLUMO_ROOT=${FIXTURES}/upward -DLUMO_DIR=app -P ${check})

elseif(MODE STREQUAL "UpwardIncludeBreaksTheBuild")
  set(src ${WORK}/src)
  file(REMOVE_RECURSE ${WORK})
  file(COPY ${FIXTURES}/project/ DESTINATION ${src})
  set(configure ${CMAKE_COMMAND} -G ${GENERATOR} -S ${src} -DLUMO_CMAKE_DIR=${ROOT}/cmake
                -DCMAKE_CXX_COMPILER=${CXX})
  run(0 out ${configure} -B ${WORK}/build)
  run(0 out ${CMAKE_COMMAND} --build ${WORK}/build)

  # An upward include added to a file the build already knows fails the next build.
  file(APPEND ${src}/platform/kind/kind.cpp "#include \"framework/part/part.h\"\n")
  run(FAIL out ${CMAKE_COMMAND} --build ${WORK}/build)
  expect_output("${out}" "platform/kind/kind.cpp:4: includes \"framework/part/part.h\" of framework/")

  # So does one in a header directly in a layer's folder, outside every module.
  file(COPY ${FIXTURES}/project/platform/kind/kind.cpp DESTINATION ${src}/platform/kind)
  file(APPEND ${src}/platform/kind.h "#include \"framework/part/part.h\"\n")
  run(FAIL out ${CMAKE_COMMAND} --build ${WORK}/build)
  expect_output("${out}" "platform/kind.h:3: includes \"framework/part/part.h\" of framework/")
  file(COPY ${FIXTURES}/project/platform/kind.h DESTINATION ${src}/platform)

  # So does a new file with one, and a fresh configure of that tree fails at once.
  run(0 out ${CMAKE_COMMAND} --build ${WORK}/build)
  file(WRITE ${src}/platform/kind/extra.h "#pragma once\n#include \"framework/part/part.h\"\n")
  run(FAIL out ${CMAKE_COMMAND} --build ${WORK}/build)
  expect_output("${out}" "platform/kind/extra.h:2: includes \"framework/part/part.h\" of framework/")
  run(FAIL out ${configure} -B ${WORK}/fresh)
  expect_output("${out}" "platform/kind/extra.h:2:")
  file(REMOVE_RECURSE ${WORK})

else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
