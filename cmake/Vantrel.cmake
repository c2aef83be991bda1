# Helpers shared by the subsystem folders.

# A static library of every .cpp in the calling folder (not its sub-folders).
function(vantrel_layer name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        add_library(${name} STATIC ${sources})
    else()
        add_library(${name} INTERFACE)
    endif()
    get_target_property(kind ${name} TYPE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARGN})
    else()
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARGN})
    endif()
endfunction()

# One test executable per source file; the folder name is the CTest label.
# A test file may ask for CTest properties with lines such as
#   // ctest: RESOURCE_LOCK desktop
#   // ctest: ENVIRONMENT WINEDLLOVERRIDES=cards=n
#   // ctest: TIMEOUT 900
function(vantrel_test_folder folder)
    get_filename_component(label ${folder} NAME)
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/test_*.cpp)
    foreach(src ${sources})
        get_filename_component(stem ${src} NAME_WE)
        set(target ${label}_${stem})
        add_executable(${target} ${src} $<TARGET_OBJECTS:vantrel_resources>)
        target_link_libraries(${target} PRIVATE vantrel_testsupport ${ARGN})
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
        add_test(NAME ${label}.${stem} COMMAND ${target})
        set_tests_properties(${label}.${stem} PROPERTIES
            LABELS ${label}
            TIMEOUT 300
            ENVIRONMENT "VANTREL_BUILD_DIR=${CMAKE_BINARY_DIR}")
        # Edits of these lines must reach CTest without a manual reconfigure.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
        file(STRINGS ${src} asks REGEX "^// ctest: ")
        foreach(ask ${asks})
            string(REGEX REPLACE "^// ctest: ([A-Z_]+) (.*)$" "\\1;\\2" pair "${ask}")
            list(GET pair 0 prop)
            list(GET pair 1 value)
            if(prop STREQUAL "TIMEOUT")
                set_property(TEST ${label}.${stem} PROPERTY ${prop} "${value}")
            else()
                set_property(TEST ${label}.${stem} APPEND PROPERTY ${prop} "${value}")
            endif()
        endforeach()
        # Tests that hold the display run one after another: start them
        # before the rest, so that the others fill the time beside them.
        if(asks MATCHES "RESOURCE_LOCK desktop")
            get_property(cost TEST ${label}.${stem} PROPERTY COST)
            if(NOT cost)
                set_property(TEST ${label}.${stem} PROPERTY COST 100)
            endif()
        endif()
    endforeach()
endfunction()
