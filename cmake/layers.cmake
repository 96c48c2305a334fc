# The layer rule, checked rather than trusted: platform/ <- framework/ <- game/ <- app/.
#
# A file of one layer may include headers of its own layer and of the layers below it, never of a layer
# above. Every include names its header from the project root ("framework/foundation/utils.h"), so include
# roots alone cannot stop an upward include; the check reads the includes instead. It runs twice for each
# module: when the build is configured (a module with an upward include fails to configure) and before the
# module compiles (an upward include added to an existing file fails the next build). A new file is picked
# up by the modules' CONFIGURE_DEPENDS globs, which configure again.
#
# Folders outside the layers (tests/, bench/, tools/) may include anything.
#
# Script mode, the form the build runs:
#   cmake -DLUMO_ROOT=<project root> [-DLUMO_DIR=<folder under it> [-DLUMO_TOP_LEVEL_ONLY=ON]]
#         -P cmake/layers.cmake
# checks every source under LUMO_DIR (or only in it; default: every layer of LUMO_ROOT) and fails naming
# each file and line with an upward include.

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

set(LUMO_LAYERS platform framework game app)
set(LUMO_LAYER_SOURCE_GLOBS *.h *.hh *.hpp *.inl *.ipp *.c *.cc *.cpp *.cxx)

# lumo_layer_of(<root> <path> <out>): the layer a path (absolute, or relative to root) lies in, or "".
function(lumo_layer_of root path out)
  cmake_path(IS_ABSOLUTE path absolute)
  if(NOT absolute)
    set(path "${root}/${path}")
  endif()
  cmake_path(NORMAL_PATH path)
  cmake_path(IS_PREFIX root "${path}" NORMALIZE inside)
  set(layer "")
  if(inside)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${root}" OUTPUT_VARIABLE rel)
    string(REGEX MATCH "^[^/]+" first "${rel}")
    if(first IN_LIST LUMO_LAYERS)
      set(layer "${first}")
    endif()
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

# lumo_layer_violations(<root> <out> <files...>): one message per upward include in the given files.
function(lumo_layer_violations root out)
  cmake_path(NORMAL_PATH root)
  string(REGEX REPLACE "/$" "" root "${root}")
  set(found "")
  foreach(file ${ARGN})
    lumo_layer_of("${root}" "${file}" own)
    if(NOT own)
      continue()
    endif()
    list(FIND LUMO_LAYERS ${own} own_rank)
    # Only the include lines are read here; a line number is worked out only for a line that breaks the rule.
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    set(content_read FALSE)
    set(search_from 0)
    foreach(line ${includes})
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
        continue()
      endif()
      set(header "${CMAKE_MATCH_1}")
      string(REGEX MATCH "^[^/]+" first "${header}")
      if(first IN_LIST LUMO_LAYERS)
        set(target "${first}")
      elseif(header MATCHES "(^|/)\\.\\./")
        # A relative climb out of the file's folder ("../../framework/x.h") is judged by where it lands.
        cmake_path(GET file PARENT_PATH folder)
        lumo_layer_of("${root}" "${folder}/${header}" target)
      else()
        continue()
      endif()
      if(NOT target)
        continue()
      endif()
      list(FIND LUMO_LAYERS ${target} target_rank)
      if(target_rank LESS_EQUAL own_rank)
        continue()
      endif()
      if(NOT content_read)
        file(READ "${file}" content)
        set(content_read TRUE)
      endif()
      string(SUBSTRING "${content}" ${search_from} -1 rest)
      string(FIND "${rest}" "${line}" at)
      math(EXPR at "${at} + ${search_from}")
      string(SUBSTRING "${content}" 0 ${at} before)
      string(REGEX MATCHALL "\n" newlines "${before}")
      list(LENGTH newlines line_number)
      math(EXPR line_number "${line_number} + 1")
      string(LENGTH "${line}" line_length)
      math(EXPR search_from "${at} + ${line_length}")
      # "game/ may include only game/, framework/, platform/": its own layer first, then downwards.
      list(SUBLIST LUMO_LAYERS 0 ${own_rank} below)
      list(REVERSE below)
      set(allowed ${own} ${below})
      list(TRANSFORM allowed APPEND "/")
      list(JOIN allowed ", " allowed)
      cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${root}" OUTPUT_VARIABLE rel)
      list(APPEND found "${rel}:${line_number}: includes \"${header}\" of ${target}/, but ${own}/ may include only ${allowed}")
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# lumo_layer_sources(<folder> <out> [TOP_LEVEL_ONLY]): every source and header under a folder (or only in
# it), new files included.
function(lumo_layer_sources folder out)
  set(patterns "")
  foreach(glob ${LUMO_LAYER_SOURCE_GLOBS})
    list(APPEND patterns "${folder}/${glob}")
  endforeach()
  set(mode GLOB_RECURSE)
  if("TOP_LEVEL_ONLY" IN_LIST ARGN)
    set(mode GLOB)
  endif()
  if(CMAKE_SCRIPT_MODE_FILE)
    file(${mode} files ${patterns})
  else()
    file(${mode} files CONFIGURE_DEPENDS ${patterns})
  endif()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# lumo_report_layer_violations(<violations>): fails with every message, or does nothing.
function(lumo_report_layer_violations violations)
  if(violations)
    list(LENGTH violations count)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "layer check: ${count} upward include(s); arrows point down only "
                        "(app/ -> game/ -> framework/ -> platform/):\n  ${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT LUMO_ROOT)
    message(FATAL_ERROR "layer check: pass -DLUMO_ROOT=<project root> [-DLUMO_DIR=<folder>]")
  endif()
  get_filename_component(LUMO_ROOT "${LUMO_ROOT}" ABSOLUTE)
  if(LUMO_DIR)
    get_filename_component(dirs "${LUMO_DIR}" ABSOLUTE BASE_DIR "${LUMO_ROOT}")
  else()
    set(dirs "")
    foreach(layer ${LUMO_LAYERS})
      list(APPEND dirs "${LUMO_ROOT}/${layer}")
    endforeach()
  endif()
  set(all "")
  set(depth "")
  if(LUMO_TOP_LEVEL_ONLY)
    set(depth TOP_LEVEL_ONLY)
  endif()
  foreach(dir ${dirs})
    lumo_layer_sources("${dir}" files ${depth})
    lumo_layer_violations("${LUMO_ROOT}" violations ${files})
    list(APPEND all ${violations})
  endforeach()
  lumo_report_layer_violations("${all}")
endif()
