# qon_add_mex(<name> SOURCES <src>... [LIBRARIES <lib>...] [OCTAVE_SOURCES <src>...])
# qon_add_mex_library(<name> SOURCES <src>... [LIBRARIES <lib>...] [OCTAVE_SOURCES <src>...])
#
# Builds one command as an Octave MEX module, build/toolbox/<name>.mex, with
# the flags mkoctfile reports, and copies <name>.m of the calling folder
# beside it so that `help <name>` works. When CMake finds a MATLAB, the same sources are also
# built as a MATLAB module in build/toolbox/matlab/. OCTAVE_SOURCES are files
# that call Octave's own C++ API; they go into the Octave module only.
# Every module links what the gateways share (mex/common, the static
# library qon_mex_common, which qon_add_mex_library makes: compiled as a
# module's sources are, once per host).

find_program(QON_MKOCTFILE mkoctfile)

function(_qon_mkoctfile_var out var)
  execute_process(COMMAND ${QON_MKOCTFILE} -p ${var}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "mkoctfile -p ${var} failed")
  endif()
  separate_arguments(value UNIX_COMMAND "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

if(QON_MKOCTFILE)
  _qon_mkoctfile_var(QON_OCT_INCFLAGS INCFLAGS)
  _qon_mkoctfile_var(QON_OCT_CXXFLAGS CXXFLAGS)
  _qon_mkoctfile_var(QON_OCT_PICFLAG CXXPICFLAG)
  _qon_mkoctfile_var(QON_OCT_LDFLAGS LDFLAGS)
  _qon_mkoctfile_var(QON_OCT_LIBDIR OCTLIBDIR)
  _qon_mkoctfile_var(QON_OCT_LIBS OCTAVE_LIBS)
  # -g/-O levels come from the build type; the file-prefix map names the
  # Debian build tree and means nothing here.
  list(FILTER QON_OCT_CXXFLAGS EXCLUDE REGEX "^-g$|^-O[0-9s]?$|^-ffile-prefix-map=")
  set(QON_HAVE_OCTAVE ON CACHE INTERNAL "")
  find_program(QON_OCTAVE octave)
else()
  set(QON_HAVE_OCTAVE OFF CACHE INTERNAL "")
endif()

if(QON_BUILD_MODULES)
  find_package(Matlab QUIET COMPONENTS MX_LIBRARY)
endif()

function(qon_add_mex name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;OCTAVE_SOURCES" ${ARGN})
  if(NOT QON_BUILD_MODULES)
    return()
  endif()
  set(help ${CMAKE_CURRENT_SOURCE_DIR}/${name}.m)

  if(QON_HAVE_OCTAVE)
    add_library(${name} MODULE ${ARG_SOURCES} ${ARG_OCTAVE_SOURCES})
    target_compile_options(${name} PRIVATE ${QON_OCT_INCFLAGS} ${QON_OCT_CXXFLAGS} ${QON_OCT_PICFLAG})
    target_compile_definitions(${name} PRIVATE MEX_DEBUG QON_HOST_OCTAVE)
    target_link_directories(${name} PRIVATE ${QON_OCT_LIBDIR})
    # --exclude-libs keeps the static libraries' symbols private to each
    # module, so two loaded modules never share a logger or a table.
    target_link_options(${name} PRIVATE ${QON_OCT_LDFLAGS} -Wl,--exclude-libs,ALL -Wl,--no-undefined)
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} qon_mex_common ${QON_OCT_LIBS})
    set_target_properties(${name} PROPERTIES
      PREFIX "" SUFFIX ".mex"
      LIBRARY_OUTPUT_DIRECTORY ${QON_TOOLBOX_DIR})
    if(EXISTS ${help})
      configure_file(${help} ${QON_TOOLBOX_DIR}/${name}.m COPYONLY)
    endif()
  endif()

  if(Matlab_FOUND)
    matlab_add_mex(NAME ${name}_matlab SRC ${ARG_SOURCES}
                   OUTPUT_NAME ${name} LINK_TO ${ARG_LIBRARIES} qon_mex_common_matlab)
    set_target_properties(${name}_matlab PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${QON_TOOLBOX_DIR}/matlab
      RUNTIME_OUTPUT_DIRECTORY ${QON_TOOLBOX_DIR}/matlab)
    if(EXISTS ${help})
      configure_file(${help} ${QON_TOOLBOX_DIR}/matlab/${name}.m COPYONLY)
    endif()
  endif()
endfunction()

function(qon_add_mex_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;OCTAVE_SOURCES" ${ARGN})
  if(NOT QON_BUILD_MODULES)
    return()
  endif()
  if(QON_HAVE_OCTAVE)
    add_library(${name} STATIC ${ARG_SOURCES} ${ARG_OCTAVE_SOURCES})
    target_compile_options(${name} PRIVATE ${QON_OCT_INCFLAGS} ${QON_OCT_CXXFLAGS} ${QON_OCT_PICFLAG})
    target_compile_definitions(${name} PRIVATE MEX_DEBUG QON_HOST_OCTAVE)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBRARIES})
  endif()
  if(Matlab_FOUND)
    add_library(${name}_matlab STATIC ${ARG_SOURCES})
    target_include_directories(${name}_matlab PRIVATE ${Matlab_INCLUDE_DIRS})
    target_compile_definitions(${name}_matlab PRIVATE MATLAB_MEX_FILE)
    target_include_directories(${name}_matlab PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name}_matlab PUBLIC ${ARG_LIBRARIES})
  endif()
endfunction()
