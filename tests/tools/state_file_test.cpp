// The state file's format: what it reads back, and that a file cut short, changed in any one
// byte, or made for another image, runner, board or format version is refused with a line that
// says which.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/board_state/state_file.hpp"

namespace {
namespace state_file_case {

const board_state::StateIdentity kIdentity{"opterm-emu", 0x1122334455667788ull, 0x99AABBCCull};

board_state::SavedState sample_state() {
    return board_state::SavedState{123'456'789, {1, 2, 3}, {4, 5, 6, 7, 8}};
}

TEST(StateFile, ReadsBackWhatItWrote) {
    const std::vector<std::uint8_t> bytes = board_state::encode_state(kIdentity, sample_state());
    const std::string magic(bytes.begin(), bytes.begin() + 12);
    EXPECT_EQ(magic, "OPTERM-STATE");
    EXPECT_EQ(bytes[16], board_state::kFormatVersion) << "the version follows the magic";
    std::string error;
    const auto state = board_state::decode_state(bytes, kIdentity, error);
    ASSERT_TRUE(state) << error;
    EXPECT_EQ(state->cycle, 123'456'789u);
    EXPECT_EQ(state->processor, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(state->board, (std::vector<std::uint8_t>{4, 5, 6, 7, 8}));
}

TEST(StateFile, ChecksumIsTheStandardCrc32) {
    const std::string check = "123456789";  // the CRC-32 check value of this text is 0xCBF43926
    EXPECT_EQ(board_state::crc32(std::vector<std::uint8_t>(check.begin(), check.end())),
              0xCBF43926u);
}

// Every shorter file, and every file with one byte changed, is refused.
TEST(StateFile, RefusesAFileCutShortOrChangedInAnyByte) {
    const std::vector<std::uint8_t> bytes = board_state::encode_state(kIdentity, sample_state());
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
        std::string error;
        const std::vector<std::uint8_t> cut(bytes.begin(),
                                            bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(board_state::decode_state(cut, kIdentity, error));
        EXPECT_TRUE(error.starts_with(length < 16 ? "not a state file" : "cut short")) << error;
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        SCOPED_TRACE("byte " + std::to_string(at) + " changed");
        std::vector<std::uint8_t> changed = bytes;
        changed[at] ^= 0x01;
        std::string error;
        EXPECT_FALSE(board_state::decode_state(changed, kIdentity, error));
        EXPECT_FALSE(error.empty());
        if (at >= 28) {
            EXPECT_EQ(error, "damaged: its checksum does not match its contents");
        }
    }
}

TEST(StateFile, RefusesAStateOfAnotherImageRunnerBoardOrVersion) {
    struct Case {
        const char* name;
        board_state::StateIdentity made_for;
        const char* error;
    };
    const Case cases[] = {
        {"another image",
         {"opterm-emu", 0x1122334455667789ull, kIdentity.board},
         "made for another image (fingerprint 1122334455667789, this image's 1122334455667788)"},
        {"another runner",
         {"opterm-sim", kIdentity.image, kIdentity.board},
         "a state of opterm-sim, not of opterm-emu"},
        {"another board",
         {"opterm-emu", kIdentity.image, 0x99AABBCDull},
         "made for another board (its models keep other state than this opterm-emu's)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(board_state::decode_state(
            board_state::encode_state(c.made_for, sample_state()), kIdentity, error));
        EXPECT_EQ(error, c.error);
    }

    // A later format: the version word changed and the checksum made good again.
    std::vector<std::uint8_t> later = board_state::encode_state(kIdentity, sample_state());
    later[16] = 2;
    const std::uint32_t crc = board_state::crc32(std::span(later).first(later.size() - 4));
    for (std::size_t i = 0; i < 4; ++i) {
        later[later.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    std::string error;
    EXPECT_FALSE(board_state::decode_state(later, kIdentity, error));
    EXPECT_EQ(error, "a state of format version 2; this opterm-emu reads version 1");
}

}  // namespace state_file_case
}  // namespace
