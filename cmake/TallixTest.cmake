# tallix_add_test(NAME name SOURCES ... LIBS ...)
# Every test runs without a display and under a German locale, so number and
# date texts are checked the way users see them. The time limit only catches
# a test that hangs: under the sanitizers on a busy two-core machine a test
# may take ten times as long as alone.
function(tallix_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test tallix_test_support ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES
        ENVIRONMENT_MODIFICATION
            "QT_QPA_PLATFORM=set:offscreen;LANG=set:de_DE.UTF-8;LC_ALL=unset:;LANGUAGE=unset:;TALLIX_BIN_DIR=set:${CMAKE_BINARY_DIR}/bin"
        TIMEOUT 900)
endfunction()
