#include "tools/lib/board_state/state_file.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>

#include "sim/board/board.hpp"
#include "sim/core/replacement_file.hpp"
#include "sim/core/state_archive.hpp"

namespace board_state {

namespace {

constexpr std::array<std::uint8_t, 16> kMagic = {'O', 'P', 'T', 'E', 'R', 'M', '-', 'S',
                                                 'T', 'A', 'T', 'E', 0,   0,   0,   0};
constexpr std::size_t kLengthAt = kMagic.size() + 4;
constexpr std::size_t kFixedHead = kLengthAt + 8;
constexpr std::size_t kChecksumBytes = 4;
// A state of the real image is some 4.7 MB (the 4 MB flash, display memory, FRAM, SRAM); far
// beyond that is no state file.
constexpr std::uint64_t kLargestFile = 64ull << 20;

constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ull;

void fnv_add(std::uint64_t& hash, std::span<const std::uint8_t> bytes) {
    hash = std::accumulate(bytes.begin(), bytes.end(), hash,
                           [](std::uint64_t h, std::uint8_t b) { return (h ^ b) * kFnvPrime; });
}

std::string hex64(std::uint64_t v) {
    char text[19];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// The fields after the fixed head, as one listing for both ways.
struct Body {
    std::string runner;
    std::uint64_t image = 0;
    std::uint64_t board = 0;
    SavedState state;
    void visit_state(sim::StateArchive& archive) {
        archive.values(runner, image, board, state.cycle, state.processor, state.board);
    }
};

}  // namespace

std::uint64_t image_fingerprint(std::span<const LoadablePiece> pieces) {
    std::uint64_t hash = kFnvOffset;
    for (const LoadablePiece& piece : pieces) {
        const std::array<std::uint8_t, 8> head = {
            static_cast<std::uint8_t>(piece.address),
            static_cast<std::uint8_t>(piece.address >> 8),
            static_cast<std::uint8_t>(piece.address >> 16),
            static_cast<std::uint8_t>(piece.address >> 24),
            static_cast<std::uint8_t>(piece.bytes.size()),
            static_cast<std::uint8_t>(piece.bytes.size() >> 8),
            static_cast<std::uint8_t>(piece.bytes.size() >> 16),
            static_cast<std::uint8_t>(piece.bytes.size() >> 24)};
        fnv_add(hash, head);
        fnv_add(hash, piece.bytes);
    }
    return hash;
}

std::uint64_t board_fingerprint() {
    static const std::uint64_t fingerprint = [] {
        auto fresh = std::make_unique<sim::Board>();
        std::uint64_t hash = kFnvOffset;
        fnv_add(hash, fresh->save_state());
        return hash;
    }();
    return fingerprint;
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    const std::uint32_t crc = std::accumulate(
        bytes.begin(), bytes.end(), 0xFFFFFFFFu,
        [](std::uint32_t c, std::uint8_t b) { return table[(c ^ b) & 0xFFu] ^ (c >> 8); });
    return crc ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> encode_state(const StateIdentity& identity, const SavedState& state) {
    std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
    auto archive = sim::StateArchive::writer(out);
    std::uint32_t version = kFormatVersion;
    std::uint64_t length = 0;  // filled in below
    archive.values(version, length);
    Body body{identity.runner, identity.image, identity.board, state};
    body.visit_state(archive);
    length = out.size() + kChecksumBytes;
    for (std::size_t i = 0; i < 8; ++i) {
        out[kLengthAt + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    std::uint32_t checksum = crc32(out);
    archive.value(checksum);
    return out;
}

std::optional<SavedState> decode_state(std::span<const std::uint8_t> bytes,
                                       const StateIdentity& expected, std::string& error) {
    if (bytes.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
        error = "not a state file";
        return std::nullopt;
    }
    if (bytes.size() < kFixedHead + kChecksumBytes) {
        error = "cut short: " + std::to_string(bytes.size()) + " bytes, less than a state's head";
        return std::nullopt;
    }
    auto head = sim::StateArchive::reader(bytes.subspan(kMagic.size()));
    std::uint32_t version = 0;
    std::uint64_t length = 0;
    head.values(version, length);
    if (version != kFormatVersion) {
        error = "a state of format version " + std::to_string(version) + "; this " +
                expected.runner + " reads version " + std::to_string(kFormatVersion);
        return std::nullopt;
    }
    if (bytes.size() < length) {
        error = "cut short: " + std::to_string(bytes.size()) + " of its " + std::to_string(length) +
                " bytes";
        return std::nullopt;
    }
    if (bytes.size() > length) {
        error = "damaged: " + std::to_string(bytes.size() - length) +
                " bytes after the end its head gives";
        return std::nullopt;
    }
    const auto covered = bytes.first(bytes.size() - kChecksumBytes);
    auto tail = sim::StateArchive::reader(bytes.last(kChecksumBytes));
    std::uint32_t checksum = 0;
    tail.value(checksum);
    if (crc32(covered) != checksum) {
        error = "damaged: its checksum does not match its contents";
        return std::nullopt;
    }
    Body body;
    auto archive = sim::StateArchive::reader(covered.subspan(kFixedHead));
    body.visit_state(archive);
    if (!archive.ok() || archive.remaining() != 0) {
        error = "damaged: its parts do not fill it";
        return std::nullopt;
    }
    if (body.runner != expected.runner) {
        error = "a state of " + body.runner + ", not of " + expected.runner;
        return std::nullopt;
    }
    if (body.image != expected.image) {
        error = "made for another image (fingerprint " + hex64(body.image) + ", this image's " +
                hex64(expected.image) + ")";
        return std::nullopt;
    }
    if (body.board != expected.board) {
        error = "made for another board (its models keep other state than this " + expected.runner +
                "'s)";
        return std::nullopt;
    }
    return std::move(body.state);
}

std::string write_state_file(const std::string& path, const StateIdentity& identity,
                             const SavedState& state) {
    const std::vector<std::uint8_t> bytes = encode_state(identity, state);
    if (const auto parent = std::filesystem::path(path).parent_path(); !parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) {
            return "cannot create folder " + parent.string() + ": " + ec.message();
        }
    }
    sim::ReplacementFile file;
    if (std::string failed = file.open(path); !failed.empty()) {
        return failed;
    }
    std::FILE* stream = file.stream();
    if (stream == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
        return "cannot write '" + path + "': " + std::strerror(errno);
    }
    return file.commit();
}

bool is_state_file(const std::string& path) {
    std::array<char, kMagic.size()> start{};
    std::ifstream in(path, std::ios::binary);
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    return in.gcount() == static_cast<std::streamsize>(start.size()) &&
           std::equal(kMagic.begin(), kMagic.end(), start.begin(),
                      [](std::uint8_t m, char c) { return m == static_cast<std::uint8_t>(c); });
}

std::optional<SavedState> read_state_file(const std::string& path, const StateIdentity& expected,
                                          std::string& error, Refusal& refusal) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        refusal = Refusal::Unreadable;
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        if (bytes.size() > kLargestFile) {
            refusal = Refusal::NotThisState;
            error = "'" + path + "': not a state file (larger than any state)";
            return std::nullopt;
        }
    }
    if (in.bad()) {
        refusal = Refusal::Unreadable;
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    auto state = decode_state(bytes, expected, error);
    if (!state) {
        refusal = Refusal::NotThisState;
        error = "'" + path + "': " + error;
    }
    return state;
}

}  // namespace board_state
