# Unity builds: the sources of every library and program are compiled in batches of a few files (one translation
# unit per batch), so the engine's headers, GoogleTest and the inline code they bring are parsed, instrumented and
# optimised once per batch instead of once per file. Under the sanitizers that is most of the build's time.
#
# A batch is one translation unit: names with internal linkage (anonymous namespaces, static functions and
# constants) and macros of one file are seen by the files after it in its batch. A file that clashes with another
# is either given distinct names or built on its own by a line in cmake/UnityOptOut.txt (a path relative to the
# repository, wildcards allowed, so a whole folder can be kept out).
#
# -DOXTARRA_UNITY=OFF builds every file on its own: the way to check that a file includes what it uses.
option(OXTARRA_UNITY "Compile sources in batches (unity build)" ON)
set(OXTARRA_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity batch")

set(OXTARRA_UNITY_OPT_OUT_FILE ${CMAKE_SOURCE_DIR}/cmake/UnityOptOut.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${OXTARRA_UNITY_OPT_OUT_FILE})

if(OXTARRA_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${OXTARRA_UNITY_BATCH_SIZE})
  # A class deriving from a type of an anonymous namespace is only suspicious in a header; in a batch every
  # source file is an included file, so GCC would flag every test fixture.
  add_compile_options($<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
endif()

# Turns the lines of the opt-out file into regular expressions over absolute paths.
function(_oxtarra_unity_opt_out_patterns OUT)
  set(_patterns)
  if(EXISTS ${OXTARRA_UNITY_OPT_OUT_FILE})
    file(STRINGS ${OXTARRA_UNITY_OPT_OUT_FILE} _lines)
    foreach(_line ${_lines})
      string(STRIP "${_line}" _line)
      if(_line STREQUAL "" OR _line MATCHES "^#")
        continue()
      endif()
      string(REPLACE "." "\\." _regex "${CMAKE_SOURCE_DIR}/${_line}")
      string(REPLACE "+" "\\+" _regex "${_regex}")
      string(REPLACE "**" "@ANY@" _regex "${_regex}")
      string(REPLACE "*" "[^/]*" _regex "${_regex}")
      string(REPLACE "@ANY@" ".*" _regex "${_regex}")
      list(APPEND _patterns "^${_regex}$")
    endforeach()
  endif()
  set(${OUT} ${_patterns} PARENT_SCOPE)
endfunction()

function(_oxtarra_unity_targets DIR OUT)
  get_property(_targets DIRECTORY ${DIR} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${DIR} PROPERTY SUBDIRECTORIES)
  foreach(_subdir ${_subdirs})
    _oxtarra_unity_targets(${_subdir} _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${OUT} ${_targets} PARENT_SCOPE)
endfunction()

# Runs once the whole tree is configured, so that it sees every target and every globbed source.
function(oxtarra_apply_unity_opt_outs)
  if(NOT OXTARRA_UNITY)
    return()
  endif()
  _oxtarra_unity_opt_out_patterns(_patterns)
  if(NOT _patterns)
    return()
  endif()
  _oxtarra_unity_targets(${CMAKE_SOURCE_DIR} _targets)
  foreach(_target ${_targets})
    get_target_property(_type ${_target} TYPE)
    if(NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(_sources ${_target} SOURCES)
    get_target_property(_source_dir ${_target} SOURCE_DIR)
    foreach(_source ${_sources})
      get_filename_component(_path "${_source}" ABSOLUTE BASE_DIR ${_source_dir})
      foreach(_pattern ${_patterns})
        if(_path MATCHES "${_pattern}")
          set_source_files_properties(${_path} TARGET_DIRECTORY ${_target}
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# Batches of TARGET never straddle a folder: the sources under BASE_DIR are grouped by their first folder below it
# (files directly in BASE_DIR form a group named after it), and each group is cut into batches of near-equal size, at most the
# batch size. Files of one folder share their headers, a batch then holds names from one area only, and a file
# added to or removed from one folder only reshuffles that folder's batches (the others stay ccache hits).
function(oxtarra_unity_batch_by_folder TARGET BASE_DIR)
  set_property(GLOBAL APPEND PROPERTY OXTARRA_UNITY_FOLDER_TARGETS "${TARGET}")
  set_property(TARGET ${TARGET} PROPERTY OXTARRA_UNITY_BASE_DIR "${BASE_DIR}")
endfunction()

function(_oxtarra_unity_group_sources TARGET)
  get_target_property(_base ${TARGET} OXTARRA_UNITY_BASE_DIR)
  get_target_property(_sources ${TARGET} SOURCES)
  get_target_property(_source_dir ${TARGET} SOURCE_DIR)
  set(_folders)
  foreach(_source ${_sources})
    get_filename_component(_path "${_source}" ABSOLUTE BASE_DIR ${_source_dir})
    get_source_file_property(_skip ${_path} TARGET_DIRECTORY ${TARGET} SKIP_UNITY_BUILD_INCLUSION)
    if(_skip OR NOT _path MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    file(RELATIVE_PATH _relative ${_base} ${_path})
    get_filename_component(_folder ${_base} NAME)
    if(_relative MATCHES "^([^/]+)/")
      set(_folder ${CMAKE_MATCH_1})
    endif()
    list(APPEND _folders ${_folder})
    list(APPEND _files_${_folder} ${_path})
  endforeach()
  list(REMOVE_DUPLICATES _folders)
  foreach(_folder ${_folders})
    list(LENGTH _files_${_folder} _count)
    math(EXPR _batches "(${_count} + ${OXTARRA_UNITY_BATCH_SIZE} - 1) / ${OXTARRA_UNITY_BATCH_SIZE}")
    math(EXPR _size "(${_count} + ${_batches} - 1) / ${_batches}")
    set(_index 0)
    foreach(_path ${_files_${_folder}})
      math(EXPR _batch "${_index} / ${_size}")
      set_source_files_properties(${_path} TARGET_DIRECTORY ${TARGET} PROPERTIES UNITY_GROUP ${_folder}_${_batch})
      math(EXPR _index "${_index} + 1")
    endforeach()
  endforeach()
  set_property(TARGET ${TARGET} PROPERTY UNITY_BUILD_MODE GROUP)
endfunction()

function(oxtarra_apply_unity_layout)
  if(NOT OXTARRA_UNITY)
    return()
  endif()
  oxtarra_apply_unity_opt_outs()
  get_property(_targets GLOBAL PROPERTY OXTARRA_UNITY_FOLDER_TARGETS)
  foreach(_target ${_targets})
    _oxtarra_unity_group_sources(${_target})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL oxtarra_apply_unity_layout)
