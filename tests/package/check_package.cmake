# The steps of the package tests, run with `cmake -DSTEP=... -P`:
#   install       installs the build with DESTDIR=STAGE and --prefix PREFIX,
#                 so that nothing lands outside STAGE, and checks the layout
#                 under STAGE/PREFIX: the one header, the one library, the
#                 CMake package, the pkg-config file, with TOOL the tool and
#                 its manual page, with PYTHON_DIR the Python package, and
#                 nothing else.
#                 The tree is used from there, not from where it was
#                 installed for, so every step below also shows that it can
#                 be moved.
#   cmake_consumer        configures, builds and runs consumer/ through
#                         find_package(QuintaraText VERSION), with Qt Core
#                         linked, and checks that another minor version is
#                         refused.
#   pkg_config_consumer   compiles consumer/main.cpp as C++17 with the flags
#                         of `pkg-config --cflags --libs quintara-text` and
#                         runs it, then links it as a shared object.
#   installed_tool        runs the installed quintara-clean on a small file.
cmake_minimum_required(VERSION 3.25)

set(root ${STAGE}${PREFIX})

function(run_checked what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_files what dir pattern)
  file(GLOB_RECURSE found RELATIVE ${dir} LIST_DIRECTORIES false ${dir}/${pattern})
  list(SORT found)
  if(NOT found STREQUAL ARGN)
    message(FATAL_ERROR "${what} under ${dir}: found [${found}], expected [${ARGN}]")
  endif()
endfunction()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE ${STAGE})
  set(ENV{DESTDIR} ${STAGE})
  run_checked("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --config ${CONFIG}
    --prefix ${PREFIX})
  unset(ENV{DESTDIR})
  expect_files("the headers" ${root}/${INCLUDEDIR} "*" quintara/hangul_repeat_filter.h)
  # The library alone: not the internals, the counted build, the Qt form or
  # the tool's parts.
  file(GLOB libraries RELATIVE ${root}/${LIBDIR} ${root}/${LIBDIR}/*${LIBRARY_SUFFIX})
  if(NOT libraries STREQUAL LIBRARY_NAME)
    message(FATAL_ERROR "the libraries in ${root}/${LIBDIR}: [${libraries}], expected ${LIBRARY_NAME}")
  endif()
  if(CONFIG)
    string(TOLOWER ${CONFIG} config_file)
  else()
    set(config_file noconfig)
  endif()
  expect_files("the CMake package" ${root}/${LIBDIR}/cmake "*"
    QuintaraText/QuintaraTextConfig.cmake QuintaraText/QuintaraTextConfigVersion.cmake
    QuintaraText/QuintaraTextTargets-${config_file}.cmake QuintaraText/QuintaraTextTargets.cmake)
  expect_files("the pkg-config file" ${root}/${LIBDIR}/pkgconfig "*" quintara-text.pc)
  if(TOOL)
    if(NOT EXISTS ${root}/${BINDIR}/quintara-clean)
      message(FATAL_ERROR "quintara-clean is not installed in ${root}/${BINDIR}")
    endif()
  endif()
  # Every file installed is one that the README's table of installed files
  # names.
  set(listed ${INCLUDEDIR}/quintara/hangul_repeat_filter.h ${LIBDIR}/${LIBRARY_NAME}
    ${LIBDIR}/cmake/QuintaraText/QuintaraTextConfig.cmake
    ${LIBDIR}/cmake/QuintaraText/QuintaraTextConfigVersion.cmake
    ${LIBDIR}/cmake/QuintaraText/QuintaraTextTargets-${config_file}.cmake
    ${LIBDIR}/cmake/QuintaraText/QuintaraTextTargets.cmake ${LIBDIR}/pkgconfig/quintara-text.pc)
  if(TOOL)
    list(APPEND listed ${BINDIR}/quintara-clean ${MANDIR}/man1/quintara-clean.1)
  endif()
  if(PYTHON_DIR)
    foreach(file __init__.py _core.pyi py.typed dask_clean.py ${PYTHON_CORE})
      list(APPEND listed ${PYTHON_DIR}/quintara_text/${file})
    endforeach()
  endif()
  list(SORT listed)
  expect_files("the installed files" ${root} "*" ${listed})
  # No installed file names the build or source tree.
  file(GLOB_RECURSE package_files ${root}/${LIBDIR}/cmake/* ${root}/${LIBDIR}/pkgconfig/*)
  foreach(package_file IN LISTS package_files)
    file(READ ${package_file} text)
    foreach(tree ${BUILD_DIR} ${SOURCE_DIR} ${STAGE})
      string(FIND "${text}" "${tree}" at)
      if(NOT at EQUAL -1)
        message(FATAL_ERROR "${package_file} names ${tree}")
      endif()
    endforeach()
  endforeach()

elseif(STEP STREQUAL "cmake_consumer")
  set(consumer_args -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${CONFIG}
    -DCMAKE_PREFIX_PATH=${root} -DQt6_DIR=${QT6_DIR})
  file(REMOVE_RECURSE ${WORK})
  run_checked("configuring the consumer" ${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/consumer
    ${consumer_args} -DQUINTARA_TEXT_VERSION=${VERSION} -DCONSUMER_WITH_QT=ON)
  file(STRINGS ${WORK}/consumer/CMakeCache.txt found_dir REGEX "^QuintaraText_DIR:")
  if(NOT found_dir STREQUAL "QuintaraText_DIR:PATH=${root}/${LIBDIR}/cmake/QuintaraText")
    message(FATAL_ERROR "find_package found another package: ${found_dir}")
  endif()
  run_checked("building the consumer" ${CMAKE_COMMAND} --build ${WORK}/consumer --config ${CONFIG})
  file(GLOB_RECURSE consumer LIST_DIRECTORIES false ${WORK}/consumer/consumer${EXE_SUFFIX})
  run_checked("the consumer" ${consumer})
  message(STATUS "${run_output}")

  # Only the installed major and minor version meet a request: the next
  # minor version is refused, and so is the one before.
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+).*" "\\1" major ${VERSION})
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+).*" "\\2" minor ${VERSION})
  math(EXPR next "${minor} + 1")
  set(refused ${major}.${next})
  if(minor GREATER 0)
    math(EXPR previous "${minor} - 1")
    list(APPEND refused ${major}.${previous})
  endif()
  foreach(asked IN LISTS refused)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/asks-${asked}
      ${consumer_args} -DQUINTARA_TEXT_VERSION=${asked}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(status EQUAL 0 OR NOT err MATCHES "version: ${VERSION}")
      message(FATAL_ERROR "asking for QuintaraText ${asked} did not fail on the installed "
        "${VERSION} (status ${status}):\n${out}\n${err}")
    endif()
  endforeach()

elseif(STEP STREQUAL "pkg_config_consumer")
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  set(ENV{PKG_CONFIG_PATH} ${root}/${LIBDIR}/pkgconfig)
  run_checked("pkg-config --modversion" ${PKG_CONFIG} --modversion quintara-text)
  string(STRIP "${run_output}" found_version)
  if(NOT found_version STREQUAL VERSION)
    message(FATAL_ERROR "pkg-config gives version ${found_version}, the build is ${VERSION}")
  endif()
  run_checked("pkg-config --cflags --libs" ${PKG_CONFIG} --cflags --libs quintara-text)
  string(STRIP "${run_output}" flags)
  message(STATUS "pkg-config --cflags --libs quintara-text: ${flags}")
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run_checked("compiling the consumer" ${CXX} -std=c++17 ${CONSUMER}/main.cpp ${flags}
    -o ${WORK}/consumer${EXE_SUFFIX})
  run_checked("the consumer" ${WORK}/consumer${EXE_SUFFIX})
  message(STATUS "${run_output}")
  # The library's code is position-independent: it links into a shared
  # object.
  run_checked("linking the library into a shared object" ${CXX} -std=c++17 -shared -fPIC
    ${CONSUMER}/main.cpp ${flags} -o ${WORK}/${SHARED_PREFIX}consumer${SHARED_SUFFIX})

elseif(STEP STREQUAL "installed_tool")
  file(REMOVE_RECURSE ${WORK})
  file(WRITE ${WORK}/input.txt "안녕 안녕 안녕 하세요. 정말정말 좋아요\n")
  run_checked("the installed quintara-clean" ${root}/${BINDIR}/quintara-clean ${WORK}/input.txt)
  if(NOT run_output STREQUAL "안녕 하세요. 정말 좋아요\n")
    message(FATAL_ERROR "the installed quintara-clean wrote \"${run_output}\"")
  endif()

else()
  message(FATAL_ERROR "unknown STEP \"${STEP}\"")
endif()
