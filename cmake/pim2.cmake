# Helpers shared by the subsystem, test and benchmark folders.

# Every engine subsystem is an OBJECT library: classes register themselves from
# static initialisers, and an object the linker drops is a class missing at run time.
set_property(GLOBAL PROPERTY PIM2_SUBSYSTEMS "")

function(pim2_subsystem name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_library(pim2_${name} OBJECT ${srcs})
  target_include_directories(pim2_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(pim2_${name} PUBLIC sdk)
  set_property(GLOBAL APPEND PROPERTY PIM2_SUBSYSTEMS pim2_${name})
endfunction()

# The built-in font archive: made by the font tool (tools/), embedded by
# pim2_font (src/).
set(PIM2_FONT_ARCHIVE ${PROJECT_BINARY_DIR}/fonts/font.ar)

# Links every engine subsystem (all objects kept), the built-in font archive
# and the console stand-in into target. NO_FONT links an empty font image
# instead (for the tool that makes the font).
function(pim2_link_engine target)
  cmake_parse_arguments(arg "NO_FONT" "" "" ${ARGN})
  get_property(subs GLOBAL PROPERTY PIM2_SUBSYSTEMS)
  foreach(s IN LISTS subs)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${s}>)
    target_link_libraries(${target} PRIVATE ${s})
  endforeach()
  if(arg_NO_FONT)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:pim2_nofont>)
  else()
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:pim2_font>)
  endif()
  target_link_libraries(${target} PRIVATE sdk)
endfunction()

# One GoogleTest binary per folder of tests/.
function(pim2_test name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  # Relative to the folder every test binary runs in (testCwd.cpp): the same
  # command line in every checkout, so the compiler cache shares the objects.
  file(RELATIVE_PATH data_dir ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/data)
  file(RELATIVE_PATH binary_dir ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_BINARY_DIR})
  target_compile_definitions(test_${name} PRIVATE
    PIM2_TEST_DATA="${data_dir}"
    PIM2_BINARY_DIR="${binary_dir}")
  target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/testCwd.cpp)
  target_link_libraries(test_${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  if(PIM2_SANITIZE)
    target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/deathChildLeaks.cpp)
  endif()
  if(ARGN)
    target_link_libraries(test_${name} PRIVATE ${ARGN})
  else()
    pim2_link_engine(test_${name})
    target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/soundOffBetweenApplications.cpp)
  endif()
  if(PIM2_SANITIZE)
    # Under the sanitizers a test process spends about a second starting and
    # checking for leaks at exit, longer than most tests run: there each
    # binary runs its tests in shards (the test framework's own sharding), a
    # process a shard of about four sources' tests. A failing shard's output
    # names its failing tests.
    list(LENGTH srcs nsrc)
    math(EXPR shards "(${nsrc} + 3) / 4")
    math(EXPR last "${shards} - 1")
    foreach(i RANGE ${last})
      add_test(NAME test_${name}_shard${i} COMMAND test_${name})
      set_tests_properties(test_${name}_shard${i} PROPERTIES TIMEOUT 1500
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
    endforeach()
  else()
    gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
