# Source lists are gathered per folder so that adding a file needs no edit
# of the build files.

# sv_glob_sources(<out-var> <dir>...): every .cpp under the folders.
function(sv_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Test files are compiled in batches: one translation unit includes
# SV_TEST_BATCH test files, so the GoogleTest, Qt and standard headers and
# the templates every test instantiates are compiled once a batch instead
# of once a file, about a third of the compile time. A batch names its
# files by their path in the tree (found through the source folder on the
# include path), so compiler caches keep hitting across checkouts. The
# files of tests/unbatched.txt compile alone: their file-local helpers
# share names with another file's.
set(SV_TEST_BATCH 8)
file(STRINGS "${CMAKE_SOURCE_DIR}/tests/unbatched.txt" SV_UNBATCHED_TESTS REGEX "^[^#]")
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_SOURCE_DIR}/tests/unbatched.txt")

# sv_batch_tests(<out-var> <exe> <files...>): the sources that build <exe>
# from the test files: batch files written under the build folder, and the
# unbatched files themselves.
function(sv_batch_tests out exe)
  set(result)
  set(batch)
  set(count 0)
  set(index 0)
  list(LENGTH ARGN left)
  foreach(f IN LISTS ARGN)
    math(EXPR left "${left} - 1")
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${f}")
    if(rel IN_LIST SV_UNBATCHED_TESTS)
      list(APPEND result "${f}")
    else()
      string(APPEND batch "#include \"${rel}\"\n")
      math(EXPR count "${count} + 1")
    endif()
    if(batch AND (count EQUAL SV_TEST_BATCH OR left EQUAL 0))
      set(path "${CMAKE_CURRENT_BINARY_DIR}/batches/${exe}_${index}.cpp")
      math(EXPR index "${index} + 1")
      # Written only when its text changes, so that a new configure
      # recompiles nothing that did not change.
      file(CONFIGURE OUTPUT "${path}" CONTENT "// Test files compiled together (see SvSources.cmake).\n${batch}" @ONLY)
      list(APPEND result "${path}")
      set(batch)
      set(count 0)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# sv_add_gtest(<name> DIR <dir> LIBS <libs...>)
# Builds the GoogleTest executables of one library from the *_test.cpp files
# under DIR: <name> (label "unit"), <name>_corpus from *_corpus_test.cpp
# (label "corpus"), <name>_gui from *_gui_test.cpp (label "gui") and
# <name>_slow from *_slow_test.cpp (label "slow"). Other .cpp files under
# DIR are shared test helpers linked into each of them.
function(sv_add_gtest name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  set(unit) 
  set(corpus)
  set(gui)
  set(slow)
  set(helpers)
  foreach(f IN LISTS all)
    if(f MATCHES "_corpus_test\\.cpp$")
      list(APPEND corpus ${f})
    elseif(f MATCHES "_gui_test\\.cpp$")
      list(APPEND gui ${f})
    elseif(f MATCHES "_slow_test\\.cpp$")
      list(APPEND slow ${f})
    elseif(f MATCHES "_test\\.cpp$")
      list(APPEND unit ${f})
    elseif(NOT f MATCHES "/fuzz/")
      list(APPEND helpers ${f})
    endif()
  endforeach()
  # The helpers are compiled once and linked into each kind's executable.
  set(support)
  if(helpers)
    set(support ${name}_support)
    add_library(${support} OBJECT ${helpers})
    target_link_libraries(${support} PUBLIC ${ARG_LIBS} GTest::gtest GTest::gmock Threads::Threads)
    target_include_directories(${support} PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
    target_compile_definitions(${support} PUBLIC
      SV_FIXTURES_DIR="${SV_FIXTURES_DIR}"
      SV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      SV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endif()
  foreach(kind unit corpus gui slow)
    if(NOT ${kind})
      continue()
    endif()
    if(kind STREQUAL "unit")
      set(exe ${name})
    else()
      set(exe ${name}_${kind})
    endif()
    sv_batch_tests(sources ${exe} ${${kind}})
    add_executable(${exe} ${sources})
    # GCC takes a test file included by a batch for a header and warns of
    # every fixture that lives in its anonymous namespace; in a batch that
    # namespace is the batch's own, as it is the file's alone.
    target_compile_options(${exe} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    target_link_libraries(${exe} PRIVATE ${support} ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    target_include_directories(${exe} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
    target_compile_definitions(${exe} PRIVATE
      SV_FIXTURES_DIR="${SV_FIXTURES_DIR}"
      SV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      SV_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${kind} TIMEOUT 120
                 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
