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
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL oxtarra_apply_unity_opt_outs)
