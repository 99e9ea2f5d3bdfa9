include(GoogleTest)

# quenor_add_test(<name> SOURCES <files...> [LIBS <targets...>])
# One GoogleTest executable, its cases discovered into CTest.
function(quenor_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE quenor_test_main ${ARG_LIBS} quenor_warnings)
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        NO_PRETTY_VALUES
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUENOR_SHARED_DIR=${QUENOR_SHARED_DIR}")
endfunction()
