// The state file: a board's whole state and its processor's (the real image's or the host-built
// firmware's), with what they belong to. Layout (little-endian):
//
//   magic "OPTERM-STATE\0\0\0\0" (16 bytes), format version (u32), the file's length (u64),
//   the runner that wrote it (u64 length, then its name), the image's fingerprint (u64),
//   the board's fingerprint (u64), the simulated cycle (u64),
//   the processor's part (u64 length, bytes), the board's part (u64 length, bytes),
//   CRC-32 of everything before it (u32).
//
// A file is read back only whole, unchanged (its length and checksum), of this format version,
// by the same runner, for the same image and the same board; anything else is refused with one
// line naming what differs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace board_state {

inline constexpr std::uint32_t kFormatVersion = 1;

// What a state belongs to.
struct StateIdentity {
    std::string runner;   // "opterm-emu" or "opterm-sim"
    std::uint64_t image;  // image_fingerprint of the loaded image
    std::uint64_t board;  // board_fingerprint()
};

struct SavedState {
    std::uint64_t cycle = 0;
    std::vector<std::uint8_t> processor;
    std::vector<std::uint8_t> board;
};

// FNV-1a (64 bits) of each loadable piece's address and bytes, in order: what the processor runs.
struct LoadablePiece {
    std::uint32_t address;
    std::span<const std::uint8_t> bytes;
};
std::uint64_t image_fingerprint(std::span<const LoadablePiece> pieces);
// The shape of the board's state: the fingerprint of a fresh board's, which changes whenever a
// model keeps other fields.
std::uint64_t board_fingerprint();

std::uint32_t crc32(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> encode_state(const StateIdentity& identity, const SavedState& state);
// The state in `bytes`, or nullopt with the reason in `error` (one line, without the file's name).
std::optional<SavedState> decode_state(std::span<const std::uint8_t> bytes,
                                       const StateIdentity& expected, std::string& error);

// Writes the file whole or not at all (sim::ReplacementFile); "" or why not.
std::string write_state_file(const std::string& path, const StateIdentity& identity,
                             const SavedState& state);

// Whether the file at `path` starts as a state file does (its magic), whatever the rest holds.
bool is_state_file(const std::string& path);

// Why a file was not read back: it could not be read (the user's file system), or it is not a
// state this run can take.
enum class Refusal { Unreadable, NotThisState };
std::optional<SavedState> read_state_file(const std::string& path, const StateIdentity& expected,
                                          std::string& error, Refusal& refusal);

}  // namespace board_state
