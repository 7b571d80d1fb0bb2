# Helpers shared by every folder of the tree.

set(PELQUIN_WARNINGS -Wall -Wextra)
# The class library's window classes each take their own Create arguments,
# hiding the base's on purpose (clang warns of that under -Wall).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND PELQUIN_WARNINGS -Wno-overloaded-virtual)
endif()

# pelquin_library(<target> [SOURCES_GLOB <dir>...] LINKS <libs...>)
# A static library from every .cpp under the folder's src/ (or the folder
# itself), with include/ (or the folder) as its public include directory.
function(pelquin_library target)
  cmake_parse_arguments(P "" "" "LINKS;SOURCES" ${ARGN})
  if(P_SOURCES)
    set(srcs ${P_SOURCES})
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    list(FILTER srcs EXCLUDE REGEX "/fuzz/")  # the fuzz targets are programs of their own
  endif()
  add_library(${target} STATIC ${srcs})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  else()
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_compile_options(${target} PRIVATE ${PELQUIN_WARNINGS})
  if(P_LINKS)
    target_link_libraries(${target} PUBLIC ${P_LINKS})
  endif()
endfunction()

# pelquin_test(<name> SOURCES <files...> LINKS <libs...>)
# One GoogleTest binary registered with CTest.  Every test case runs with the
# offscreen Qt platform; the test fixtures give each case its own suite folder
# and session directory (tests/fixtures/testenv.h).
function(pelquin_test name)
  cmake_parse_arguments(P "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT P_SOURCES)
    file(GLOB P_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${P_SOURCES})
  target_compile_options(${name} PRIVATE ${PELQUIN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${P_LINKS} pelquin_testenv GTest::gtest GTest::gmock Threads::Threads)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PELQUIN_BIN=${CMAKE_BINARY_DIR}/bin"
               TIMEOUT 300)
endfunction()

# pelquin_resources(<target> <script.rc> [INCLUDES <dirs...>])
# Compiles a resource script with pqrc into a C++ file of data added to the
# target, which must be the deliverable itself (a program or a shared
# library): its resources register with that module.  The script's folder
# and INCLUDES are searched for #include files; a wrong script fails the
# build with a file:line message.
function(pelquin_resources target script)
  cmake_parse_arguments(P "" "" "INCLUDES" ${ARGN})
  get_filename_component(abs ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(stem ${script} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_rc.cpp)
  set(incs)
  foreach(dir IN LISTS P_INCLUDES)
    get_filename_component(d ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND incs -I ${d})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND pqrc ${incs} -d ${out}.d -o ${out} ${abs}
    DEPENDS pqrc ${abs}
    DEPFILE ${out}.d
    COMMENT "Compiling resource script ${script}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

# pelquin_fuzz_target(<name> SOURCES <files...> LINKS <libs...>)
# A libFuzzer target of a fuzzing build (clang, -DPELQUIN_FUZZ=ON), one of
# those the pelquin_fuzz target builds; it lands in the build's fuzz/ folder.
function(pelquin_fuzz_target name)
  cmake_parse_arguments(P "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_compile_options(${name} PRIVATE ${PELQUIN_WARNINGS} -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${P_LINKS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/platform/win/fuzz)  # scratch.h
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(pelquin_fuzz ${name})
endfunction()
