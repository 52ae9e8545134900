include(GoogleTest)

# vostrel_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable whose cases are registered with CTest one by one,
# so a parallel CTest run spreads them over every core.
function(vostrel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 ENVIRONMENT "VOSTREL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# vostrel_folder_library(<target> <prefix> DEPENDS <targets...>)
# A folder's sources (recursively, tests/ folders excepted) become one static
# library; every <sub>/tests/<name>_test.cpp becomes a test program
# <prefix>_<name>_test. New files are picked up without editing CMake.
function(vostrel_folder_library target prefix)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
  endif()
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  list(FILTER tests INCLUDE REGEX "/tests/")
  foreach(test_file ${tests})
    get_filename_component(test_name ${test_file} NAME_WE)
    vostrel_test(${prefix}_${test_name} SOURCES ${test_file} LIBS ${target})
  endforeach()
endfunction()
