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
# The desktop and the program's data folders are no shared resources: a test
# that asks for either lock runs in a sandbox of its own instead (a display,
# a prefix and a wineserver, see cmake/wine-run.sh), beside the others.
function(vantrel_test_folder folder)
    get_filename_component(label ${folder} NAME)
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/test_*.cpp)
    foreach(src ${sources})
        get_filename_component(stem ${src} NAME_WE)
        set(target ${label}_${stem})
        add_executable(${target} ${src} $<TARGET_OBJECTS:vantrel_resources>)
        target_link_libraries(${target} PRIVATE vantrel_testsupport ${ARGN})
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
        vantrel_test_command(${src} ${target} command)
        # A test that plays every game of a list may run as one test per
        # game ("// ctest: EACH_GAME List.h", the list beside it): each gets
        # VANTREL_TEST_GAME=<name>, so that no one run grows with the games.
        file(STRINGS ${src} each REGEX "^// ctest: EACH_GAME ")
        set(tests ${label}.${stem})
        set(games "")
        if(each)
            list(GET each 0 each)
            string(REGEX REPLACE "^// ctest: EACH_GAME (.*)$" "\\1" list_file "${each}")
            get_filename_component(list_file ${folder}/${list_file} ABSOLUTE)
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
            file(READ ${list_file} list_text)
            string(REGEX MATCHALL "GameEntry [A-Za-z0-9_]+[ \t\r\n]*{[ \t\r\n]*\"[^\"]+\"" entries "${list_text}")
            set(tests "")
            foreach(entry ${entries})
                string(REGEX REPLACE ".*\"([^\"]+)\"$" "\\1" game "${entry}")
                # A name such as "Oh Hell!" gives the test name ...Oh_Hell_; the
                # variable carries the name itself.
                string(MAKE_C_IDENTIFIER "${game}" id)
                list(APPEND games "${game}")
                list(APPEND tests ${label}.${stem}.${id})
            endforeach()
            if(NOT entries)
                message(FATAL_ERROR "${src}: no game entries found in ${list_file}")
            endif()
        endif()
        foreach(test ${tests})
            add_test(NAME ${test} COMMAND ${command})
            set_tests_properties(${test} PROPERTIES
                LABELS ${label}
                TIMEOUT 300
                ENVIRONMENT "VANTREL_BUILD_DIR=${CMAKE_BINARY_DIR}")
        endforeach()
        foreach(game ${games})
            string(MAKE_C_IDENTIFIER "${game}" id)
            set_property(TEST ${label}.${stem}.${id} APPEND PROPERTY ENVIRONMENT "VANTREL_TEST_GAME=${game}")
        endforeach()
        # Such a test beside the game server plays on its game's port only
        # ("// ctest: SERVER game --games env:VANTREL_TEST_GAME_INDEX"): each
        # gets the game's index from the server's table and that port's lock.
        file(STRINGS ${src} server_ask REGEX "^// ctest: SERVER game ")
        if(games AND server_ask)
            vantrel_server_games(rows)
            foreach(game ${games})
                string(MAKE_C_IDENTIFIER "${game}" id)
                string(REGEX REPLACE "[^A-Za-z0-9]" "" key "${game}")
                string(TOLOWER "${key}" key)
                # The row of that name, else the one it starts with ("Scotch"
                # is Scotch Whist's), else the one it ends with ("Jass" is
                # Klabberjass's).
                set(exact "")
                set(prefix "")
                set(suffix "")
                string(LENGTH "${key}" key_length)
                foreach(row ${rows})
                    string(REPLACE ":" ";" row "${row}")
                    list(GET row 0 row_name)
                    list(GET row 1 row_index)
                    string(TOLOWER "${row_name}" row_key)
                    string(LENGTH "${row_key}" row_length)
                    string(FIND "${key}" "${row_key}" at REVERSE)
                    math(EXPR tail "${key_length} - ${row_length}")
                    if(row_key STREQUAL key)
                        set(exact ${row_index})
                    elseif(at EQUAL 0 AND prefix STREQUAL "")
                        set(prefix ${row_index})
                    elseif(at GREATER 0 AND at EQUAL tail AND suffix STREQUAL "")
                        set(suffix ${row_index})
                    endif()
                endforeach()
                # Index 0 is a game too (Arlington): only "" is none.
                set(found "${exact}")
                if(found STREQUAL "")
                    set(found "${prefix}")
                endif()
                if(found STREQUAL "")
                    set(found "${suffix}")
                endif()
                if(NOT found STREQUAL "")
                    math(EXPR word "56000 + ${found}")
                    math(EXPR port "((${word} & 255) << 8) | (${word} >> 8)")
                    set_property(TEST ${label}.${stem}.${id} APPEND PROPERTY ENVIRONMENT
                                 "VANTREL_TEST_GAME_INDEX=${found}")
                    set_property(TEST ${label}.${stem}.${id} APPEND PROPERTY RESOURCE_LOCK "port${port}")
                endif()
            endforeach()
        endif()
        # Edits of these lines must reach CTest without a manual reconfigure.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
        file(STRINGS ${src} asks REGEX "^// ctest: ")
        set(sandbox OFF)
        foreach(ask ${asks})
            string(REGEX REPLACE "^// ctest: ([A-Z_]+) (.*)$" "\\1;\\2" pair "${ask}")
            list(GET pair 0 prop)
            list(GET pair 1 value)
            if(prop STREQUAL "EACH_GAME")
                continue()
            elseif(prop STREQUAL "TIMEOUT")
                set_property(TEST ${tests} PROPERTY ${prop} "${value}")
            elseif(prop STREQUAL "RESOURCE_LOCK" AND value MATCHES "^(desktop|appdata)$")
                set(sandbox ON)
            else()
                set_property(TEST ${tests} APPEND PROPERTY ${prop} "${value}")
            endif()
        endforeach()
        # Sandboxed tests take longest (a display and a Wine of their own to
        # start): they start first, so that the others fill the time beside them.
        if(sandbox)
            foreach(test ${tests})
                set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "VANTREL_SANDBOX=1")
                get_property(cost TEST ${test} PROPERTY COST)
                if(NOT cost)
                    set_property(TEST ${test} PROPERTY COST 100)
                endif()
            endforeach()
        endif()
    endforeach()
    vantrel_python_tests(${folder} ${label})
endfunction()

# ---- Servers beside a test
# A test file asks for a server, named here, with arguments of its own:
#   // ctest: SERVER game --games 18
# It then runs under tests/online/with_server.py, which starts the server,
# waits for its READY line and hands the test what that line names, as the
# argument given here ({} is the value).
function(vantrel_server name ready pass)
    set_property(GLOBAL PROPERTY vantrel_server_${name} "${ARGN}")
    set_property(GLOBAL PROPERTY vantrel_server_${name}_ready "${ready}")
    set_property(GLOBAL PROPERTY vantrel_server_${name}_pass "${pass}")
endfunction()

vantrel_server(game "^READY control=([0-9]+)" "--control-port={}"
               ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gameserver.py --control 0 --max-seconds 600
               --trace --accounts ${PROJECT_SOURCE_DIR}/tests/online/accounts.json)
# The web server of tests/web, passed as "--web=port=<n> log=<request log>":
# `web` on a free port, `loopback-web` where the loopback build looks for its
# web folder (cmake/VantrelSettings.cmake; tests of it lock `loopback-web`).
vantrel_server(web "^READY (port=[0-9]+ log=.+)$" "--web={}"
               ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/web/webserver.py --max-seconds 300)
vantrel_server(loopback-web "^READY (port=[0-9]+ log=.+)$" "--web={}"
               ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/web/webserver.py --max-seconds 300
               --port ${VANTREL_LOOPBACK_PORT})

# The simulated card reader of tests/fixtures/ReaderSim.cpp on a pty, linked
# as COM1: (the test prefix maps COM1: to COM4: to <build>/serial/com1 ...),
# passed as "--control-port=<n>"; tests of it lock `serialports`.
vantrel_server(reader "^READY control=([0-9]+)" "--control-port={}"
               ${CMAKE_BINARY_DIR}/tests/readersim --links ${CMAKE_BINARY_DIR}/serial --max-seconds 300)

# The game server's table of games, as "Name:index" items.
function(vantrel_server_games out)
    file(STRINGS ${PROJECT_SOURCE_DIR}/tools/gameserver.py lines REGEX "^    Game\\(\"[A-Za-z0-9]+\", [0-9]+,")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/gameserver.py)
    set(rows "")
    foreach(line ${lines})
        string(REGEX REPLACE "^    Game\\(\"([A-Za-z0-9]+)\", ([0-9]+),.*$" "\\1:\\2" row "${line}")
        list(APPEND rows ${row})
    endforeach()
    set(${out} ${rows} PARENT_SCOPE)
endfunction()

# The test's command: its program, or the program beside the server it asks for.
function(vantrel_test_command src target out)
    file(STRINGS ${src} asks REGEX "^// ctest: SERVER ")
    if(NOT asks)
        set(${out} ${target} PARENT_SCOPE)
        return()
    endif()
    list(GET asks 0 ask)
    string(REGEX REPLACE "^// ctest: SERVER " "" ask "${ask}")
    separate_arguments(words UNIX_COMMAND "${ask}")
    list(POP_FRONT words name)
    get_property(server GLOBAL PROPERTY vantrel_server_${name})
    if(NOT server)
        message(FATAL_ERROR "${src} asks for a server named ${name}, which is not defined")
    endif()
    get_property(ready GLOBAL PROPERTY vantrel_server_${name}_ready)
    get_property(pass GLOBAL PROPERTY vantrel_server_${name}_pass)
    # A test given a longer time of its own ("// ctest: TIMEOUT 600") gets it
    # from the runner too (280 s by default), less the server's start and stop.
    set(runner_time "")
    file(STRINGS ${src} timeout REGEX "^// ctest: TIMEOUT [0-9]+")
    if(timeout)
        list(GET timeout 0 timeout)
        string(REGEX REPLACE "^// ctest: TIMEOUT ([0-9]+).*$" "\\1" timeout "${timeout}")
        math(EXPR seconds "${timeout} - 20")
        if(seconds GREATER 280)
            set(runner_time --test-seconds ${seconds})
        endif()
    endif()
    set(${out} ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/online/with_server.py --ready ${ready}
        --pass ${pass} ${runner_time} --server ${server} ${words} -- ${CMAKE_CROSSCOMPILING_EMULATOR}
        $<TARGET_FILE:${target}> PARENT_SCOPE)
endfunction()

# Python tests of a test folder (test_*.py, run natively), with the folder's
# label and the CTest properties their "# ctest: " lines ask for.
function(vantrel_python_tests folder label)
    file(GLOB scripts CONFIGURE_DEPENDS ${folder}/test_*.py)
    foreach(script ${scripts})
        get_filename_component(stem ${script} NAME_WE)
        add_test(NAME ${label}.${stem} COMMAND ${Python3_EXECUTABLE} ${script})
        set_tests_properties(${label}.${stem} PROPERTIES LABELS ${label} TIMEOUT 300
                             ENVIRONMENT "VANTREL_BUILD_DIR=${CMAKE_BINARY_DIR}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
        file(STRINGS ${script} asks REGEX "^# ctest: ")
        foreach(ask ${asks})
            string(REGEX REPLACE "^# ctest: ([A-Z_]+) (.*)$" "\\1;\\2" pair "${ask}")
            list(GET pair 0 prop)
            list(GET pair 1 value)
            set_property(TEST ${label}.${stem} APPEND PROPERTY ${prop} "${value}")
        endforeach()
    endforeach()
endfunction()
