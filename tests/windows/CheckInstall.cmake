# Installs the build into a fresh prefix and checks that the program, its desktop entry and its
# three icons land where a desktop looks for them, the PNGs in their sizes.
# Run as: cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake
# Each run installs into a prefix of its own under PREFIX, so that runs side by side on one
# build do not remove one another's files.
string(RANDOM LENGTH 12 run)
set(PREFIX "${PREFIX}/${run}")
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(icons "${PREFIX}/share/icons/hicolor")
foreach(path bin/kalmeno share/applications/kalmeno.desktop share/kalmeno/pomoc.txt)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
execute_process(COMMAND test -x "${PREFIX}/bin/kalmeno" RESULT_VARIABLE not_executable)
if(NOT not_executable EQUAL 0)
    message(FATAL_ERROR "bin/kalmeno is not executable")
endif()
if(NOT EXISTS "${icons}/scalable/apps/kalmeno.svg")
    message(FATAL_ERROR "not installed: the scalable icon")
endif()

# A PNG's width and height are the two big-endian words after "IHDR", at bytes 16 to 23.
foreach(size 16 32)
    set(png "${icons}/${size}x${size}/apps/kalmeno.png")
    if(NOT EXISTS "${png}")
        message(FATAL_ERROR "not installed: ${png}")
    endif()
    file(READ "${png}" header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    string(SUBSTRING "${header}" 32 16 dimensions)
    math(EXPR hex_size "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(REPLACE "0x" "" hex_size "${hex_size}")
    string(LENGTH "${hex_size}" digits)
    math(EXPR padding "8 - ${digits}")
    string(REPEAT "0" ${padding} pad)
    set(expected "${pad}${hex_size}${pad}${hex_size}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT dimensions STREQUAL expected)
        message(FATAL_ERROR "${png}: not a ${size}x${size} PNG (${signature} ${dimensions})")
    endif()
endforeach()

# The desktop entry names the program, its icon and its menu categories.
file(READ "${PREFIX}/share/applications/kalmeno.desktop" entry)
foreach(line "Name=Kalmeno" "Exec=kalmeno" "Icon=kalmeno" "Categories=Office;Finance;"
        "Comment=Program do wystawiania faktur dla systemu BeOS")
    string(FIND "${entry}" "\n${line}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "desktop entry lacks '${line}'")
    endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
