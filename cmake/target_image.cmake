# The host build builds the firmware image for the chip too, through the `target` preset, so that the
# tests that run the real image always find it at the same place: `ctest --preset host` runs them all
# with nothing to set. The image's own build decides whether anything is out of date.
set(OPTERM_TARGET_ELF ${CMAKE_SOURCE_DIR}/build/target/target/opterm.elf)

add_custom_target(target_image ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/build_target_image.cmake
    BYPRODUCTS ${OPTERM_TARGET_ELF}
    COMMENT "Firmware image for the chip (preset target)")
