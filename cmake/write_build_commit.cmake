# Writes OUTPUT, a source file that defines the commit the build is made from (the tree's HEAD,
# "-modified" when tracked files differ from it, "unknown" outside a git checkout) and the project's
# VERSION. The file is rewritten only when its text changes, so that a build after a new commit
# compiles this one file and links the tools again, and nothing else.
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE no_commit ERROR_QUIET)
if(no_commit OR commit STREQUAL "")
    set(commit "unknown")
else()
    # Tracked files that differ from the commit, by content (a file merely touched does not count);
    # GIT_OPTIONAL_LOCKS=0 keeps git from writing its index while it looks.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env GIT_OPTIONAL_LOCKS=0
                            git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes ERROR_QUIET)
    if(NOT changes STREQUAL "")
        string(APPEND commit "-modified")
    endif()
endif()
set(text "// Written by cmake/write_build_commit.cmake at build time.
#include \"tools/lib/command_line/version.hpp\"

namespace command_line {

const char* const kProjectVersion = \"${VERSION}\";
const char* const kBuildCommit = \"${commit}\";

}  // namespace command_line
")
set(old "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
