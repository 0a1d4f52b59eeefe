# The host build builds the firmware image for the chip too, so that the tests that run the real image
# always find it: `ctest --preset host` runs them all with nothing to set. Each build tree configures
# the `target` preset into a folder of its own (BUILD/target, so build/host/target/target/opterm.elf
# for the host preset), so that two presets built at once never write the same image. The image's
# own build decides whether anything is out of date.
#
# OPTERM_CHIP_IMAGE_TREE names a configured host build tree whose image this tree builds and uses
# instead of one of its own: the image does not depend on the host build's flags, so the sanitizer,
# coverage and fuzz trees of scripts/test take the one of its host build (up to date, that tree's
# build deciding) rather than build the same image three times more. The coverage build's parity
# test then also runs that tree's opterm-emu (tests/CMakeLists.txt). Two builds that share a tree
# this way must not run at once: it is for a script that builds one tree after another.
set(OPTERM_CHIP_IMAGE_TREE "" CACHE PATH
    "A configured host build tree whose chip image (and opterm-emu, for the coverage parity test) this tree builds and uses")
if(OPTERM_CHIP_IMAGE_TREE)
    if(NOT EXISTS ${OPTERM_CHIP_IMAGE_TREE}/CMakeCache.txt)
        message(FATAL_ERROR "OPTERM_CHIP_IMAGE_TREE: '${OPTERM_CHIP_IMAGE_TREE}' is not a configured "
                            "build tree (configure the host preset there first)")
    endif()
    set(OPTERM_TARGET_BUILD_DIR ${OPTERM_CHIP_IMAGE_TREE}/target)
    set(OPTERM_TARGET_ELF ${OPTERM_TARGET_BUILD_DIR}/target/opterm.elf)
    add_custom_target(target_image ALL
        COMMAND ${CMAKE_COMMAND} --build ${OPTERM_CHIP_IMAGE_TREE} --target target_image
        COMMENT "Firmware image for the chip (that of ${OPTERM_CHIP_IMAGE_TREE})")
    return()
endif()

set(OPTERM_TARGET_BUILD_DIR ${CMAKE_BINARY_DIR}/target)
set(OPTERM_TARGET_ELF ${OPTERM_TARGET_BUILD_DIR}/target/opterm.elf)

add_custom_target(target_image ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBINARY_DIR=${OPTERM_TARGET_BUILD_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/build_target_image.cmake
    BYPRODUCTS ${OPTERM_TARGET_ELF}
    COMMENT "Firmware image for the chip (preset target, in ${OPTERM_TARGET_BUILD_DIR})")
