# The program's three AES-256 keys are build settings. Each is given as 32
# ASCII characters (the character codes are the key bytes) or as 64
# hexadecimal digits, and lands in one generated header; no key is written
# anywhere in the sources.
set(VANTREL_SAVE_KEY "9m8QKsbRC1Mw5qz4H2kLsomgCdql7iT4" CACHE STRING
    "Key of saved games: 32 ASCII characters or 64 hexadecimal digits")
set(VANTREL_HOF_KEY "7tuk^m^wpz3Hy5ncXA61rKaFMMbxodS(" CACHE STRING
    "Key of halls of fame: 32 ASCII characters or 64 hexadecimal digits")
set(VANTREL_PASSWORD_KEY "Wq7Tz!Lm3Hx#Ro8Vp!Ys2Gd@Kf5Nc!Ub" CACHE STRING
    "Key of the stored online password: 32 ASCII characters or 64 hexadecimal digits")

# Turns the setting named `setting` into a C++ list of 32 byte values.
function(vantrel_key_bytes setting out)
    set(value "${${setting}}")
    string(LENGTH "${value}" length)
    if(length EQUAL 64 AND value MATCHES "^[0-9A-Fa-f]+$")
        string(TOLOWER "${value}" hex)
    elseif(length EQUAL 32)
        string(HEX "${value}" hex)
        if(NOT hex MATCHES "^([0-7][0-9a-f])+$")
            message(FATAL_ERROR "${setting}: only ASCII characters can stand for key bytes; give 64 hexadecimal digits instead")
        endif()
    else()
        message(FATAL_ERROR "${setting} must be 32 ASCII characters or 64 hexadecimal digits (it has ${length})")
    endif()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
    string(REGEX REPLACE ", $" "" bytes "${bytes}")
    set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

vantrel_key_bytes(VANTREL_SAVE_KEY VANTREL_SAVE_KEY_BYTES)
vantrel_key_bytes(VANTREL_HOF_KEY VANTREL_HOF_KEY_BYTES)
vantrel_key_bytes(VANTREL_PASSWORD_KEY VANTREL_PASSWORD_KEY_BYTES)

set(VANTREL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/VantrelKeys.h.in ${VANTREL_GENERATED_DIR}/VantrelKeys.h @ONLY)

add_library(vantrel_keys INTERFACE)
target_include_directories(vantrel_keys INTERFACE ${VANTREL_GENERATED_DIR})
