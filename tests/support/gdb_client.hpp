// The real GDB client against opterm-emu's GDB server: the emulator started as a process of its
// own with `--gdb 127.0.0.1:0` and held until GDB connects, and gdb-multiarch in batch mode given
// a list of commands. What GDB said is what the tests read their facts from.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/file_contents.hpp"
#include "tests/support/spawned_tool.hpp"

namespace test_support {

inline constexpr const char* kGdbClient = "/usr/bin/gdb-multiarch";

// An address as GDB's commands take it: "0x" and lower-case hex digits.
inline std::string hex_text(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    return text;
}

// opterm-emu started with `args` and `--gdb 127.0.0.1:0` in `folder`, and the port it announced
// (empty if it announced none within 30 s).
class HeldEmulator {
  public:
    HeldEmulator(const std::filesystem::path& folder, const std::vector<std::string>& args)
        : folder_(folder),
          tool_(std::filesystem::path(OPTERM_BIN_DIR) / "opterm-emu", with_gdb(args),
                folder / "emu.out", folder / "emu.err") {
        const std::regex listening("GDB server on 127\\.0\\.0\\.1:([0-9]+),");
        std::smatch found;
        tool_.wait_until(
            [&] {
                announced_ = file_text(folder_ / "emu.err");
                return std::regex_search(announced_, found, listening);
            },
            std::chrono::seconds(30));
        if (found.size() > 1) {
            port_ = found[1].str();
        }
    }
    const std::string& port() const { return port_; }
    const std::string& announced() const { return announced_; }
    int wait() { return tool_.wait(); }
    void signal(int number) const { tool_.signal(number); }
    std::string out() const { return file_text(folder_ / "emu.out"); }
    std::string err() const { return file_text(folder_ / "emu.err"); }

  private:
    static std::vector<std::string> with_gdb(std::vector<std::string> args) {
        args.insert(args.end(), {"--gdb", "127.0.0.1:0"});
        return args;
    }
    std::filesystem::path folder_;
    SpawnedTool tool_;
    std::string announced_;
    std::string port_;
};

// What a GDB session said on both its streams, and its wait status.
struct GdbTranscript {
    std::string said;
    int status = -1;
};

// gdb-multiarch in batch mode on `elf`, connected to `port`, then `commands`.
inline GdbTranscript drive_gdb(const std::filesystem::path& folder, const std::string& elf,
                               const std::string& port, const std::vector<std::string>& commands) {
    // timeout(1) ends a session that hangs instead of the test.
    std::vector<std::string> args = {"60",
                                     kGdbClient,
                                     "--batch",
                                     "-nx",
                                     elf,
                                     "-ex",
                                     "set confirm off",
                                     "-ex",
                                     "target remote 127.0.0.1:" + port};
    for (const std::string& command : commands) {
        args.insert(args.end(), {"-ex", command});
    }
    SpawnedTool gdb("/usr/bin/timeout", args, folder / "gdb.out", folder / "gdb.err");
    GdbTranscript transcript;
    transcript.status = gdb.wait();
    transcript.said = file_text(folder / "gdb.out") + "\n" + file_text(folder / "gdb.err");
    return transcript;
}

}  // namespace test_support
