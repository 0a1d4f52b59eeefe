#include "tools/lib/gdb_server/monitor.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/lib/board_state/image_state.hpp"
#include "tools/lib/emulator/word_text.hpp"
#include "tools/lib/pictures/picture_scale.hpp"

namespace gdb_server {

namespace {

constexpr const char* kHelp =
    "monitor panel FILE.png  write the panel as it stands now: a new file, or over a PNG\n"
    "                        picture, in a folder that exists\n"
    "monitor time            the simulated time (the processor's cycles)\n"
    "monitor reset           the processor's reset: registers and SRAM as at power-on, PC at the\n"
    "                        reset entry; the board's modules and chips keep their state and the\n"
    "                        clock goes on (run `maintenance flush register-cache` afterwards)\n"
    "monitor save FILE       write the board's and the processor's whole state now: a new file,\n"
    "                        or over a state file, in a folder that exists\n"
    "monitor load FILE       put a state of this image back (run `maintenance flush\n"
    "                        register-cache` afterwards); the debugger's points stay\n"
    "monitor history         the states kept for reverse execution and their memory\n";

std::string seconds_text(std::uint64_t cycles) {
    char text[48];
    std::snprintf(text, sizeof text, "%.6f s", sim::Clock::seconds(cycles));
    return text;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// "" when the monitor may write `path`: its folder exists, and it is new or already a file
// `is_kind` accepts (a `kind`: the monitor overwrites nothing else); else why not.
std::string monitor_output_problem(const std::string& path, const char* kind,
                                   bool (*is_kind)(const std::string&)) {
    namespace fs = std::filesystem;
    const fs::path file(path);
    std::error_code error;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error)) {
        return "no folder '" + folder.string() + "' (the monitor makes none)";
    }
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status)) {
        return "";
    }
    if (!fs::is_regular_file(status)) {
        return "'" + path + "' is not a plain file";
    }
    if (!is_kind(path)) {
        return "'" + path + "' exists and is no " + kind + ": not overwritten";
    }
    return "";
}

bool is_png_picture(const std::string& path) {
    constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char start[8] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(start), sizeof start);
    return in.gcount() == sizeof start && std::equal(start, start + 8, kSignature);
}

// "" when `path` may take the panel's picture: it ends in .png, and its folder exists, and it is
// new or a PNG picture already; else why not.
std::string panel_file_problem(const std::string& path) {
    if (std::filesystem::path(path).extension() != ".png") {
        return "'" + path + "' does not end in .png";
    }
    return monitor_output_problem(path, "PNG picture", is_png_picture);
}

// "" when `path` may take a state file: its folder exists, and it is new or a state file already;
// else why not.
std::string state_file_problem(const std::string& path) {
    return monitor_output_problem(path, "state file", board_state::is_state_file);
}

}  // namespace

MonitorReply run_monitor_command(std::string_view command, emulator::Emulator& emulator,
                                 sim::Board& board) {
    command = trimmed(command);
    const std::string_view word = command.substr(0, command.find(' '));
    const std::string_view rest = trimmed(command.substr(word.size()));
    if (word == "panel") {
        if (rest.empty()) {
            return {"monitor panel: name the picture file (monitor panel FILE.png)\n", false};
        }
        // The client names the file: only a picture is written, over nothing but a picture, and
        // no folder is made for it.
        std::string error = panel_file_problem(std::string(rest));
        if (!error.empty()) {
            return {"monitor panel: " + error + "\n", false};
        }
        if (!pictures::write_scaled_png(std::string(rest), sim::DisplayController::kWidth,
                                        sim::DisplayController::kHeight, board.display.panel_rgb(),
                                        1, &error)) {
            return {"monitor panel: " + error + "\n", false};
        }
        return {"panel (" + std::to_string(sim::DisplayController::kWidth) + "x" +
                std::to_string(sim::DisplayController::kHeight) + ") written to " +
                std::string(rest) + "\n"};
    }
    if (word == "time" && rest.empty()) {
        const std::uint64_t cycles = board.clock.now();
        char line[160];
        std::snprintf(line, sizeof line,
                      "simulated time %.6f s (%llu cycles at %llu Hz), %llu instructions\n",
                      static_cast<double>(cycles) / static_cast<double>(sim::Clock::kHz),
                      static_cast<unsigned long long>(cycles),
                      static_cast<unsigned long long>(sim::Clock::kHz),
                      static_cast<unsigned long long>(emulator.instructions()));
        return {line};
    }
    if (word == "reset" && rest.empty()) {
        emulator.reset();
        return {"processor reset: PC " + emulator::hex_word(emulator.pc()) +
                    " (the reset entry); the board's modules keep their state\n",
                true, true};
    }
    if (word == "save" || word == "load") {
        const std::string usage = word == "save" ? "monitor save FILE" : "monitor load FILE";
        if (rest.empty()) {
            return {"monitor " + std::string(word) + ": name the state file (" + usage + ")\n",
                    false};
        }
        const std::string path(rest);
        if (word == "save") {
            std::string error = state_file_problem(path);
            if (error.empty()) {
                error = board_state::save_image_state(path, emulator, board);
            }
            if (!error.empty()) {
                return {"monitor save: " + error + "\n", false};
            }
            return {"state at " + seconds_text(board.clock.now()) + " written to " + path + "\n"};
        }
        board_state::Refusal refusal = board_state::Refusal::Unreadable;
        // The state now, put back if the file's is one the session cannot go on from.
        const std::vector<std::uint8_t> processor_before = emulator.save_state();
        const std::vector<std::uint8_t> board_before = board.save_state();
        if (const std::string error = board_state::load_image_state(path, emulator, board, refusal);
            !error.empty()) {
            return {"monitor load: " + error + "\n", false};
        }
        if (emulator.rests_after_call()) {
            board.load_state(board_before);
            emulator.load_state(processor_before);
            return {"monitor load: '" + path + "' " + board_state::kSavedBetweenCalls + "\n",
                    false};
        }
        return {"state of " + path + " loaded: " + seconds_text(board.clock.now()) + ", PC " +
                emulator::hex_word(emulator.pc()) + "\n"};
    }
    if (word == "help" && rest.empty()) {
        return {kHelp};
    }
    return {"unknown monitor command '" + std::string(command) + "'; the commands:\n" + kHelp,
            false};
}

}  // namespace gdb_server
