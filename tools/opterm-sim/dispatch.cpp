#include <ostream>

#include "tools/lib/board_setup/fault_options.hpp"
#include "tools/lib/board_state/state_options.hpp"
#include "tools/lib/command_line/shared_option_rules.hpp"
#include "tools/lib/run_options/run_options.hpp"
#include "tools/opterm-sim/call_command.hpp"
#include "tools/opterm-sim/commands.hpp"
#include "tools/opterm-sim/fonts_command.hpp"
#include "tools/opterm-sim/read_text_command.hpp"
#include "tools/opterm-sim/run_command.hpp"
#include "tools/opterm-sim/screens_command.hpp"
#include "tools/opterm-sim/text_command.hpp"

namespace opterm_sim {

namespace {

command_line::ExitStatus run_run(const command_line::Args& args, std::ostream& out,
                                 std::ostream& err) {
    std::string error;
    const auto options = run_options::parse_run(args, error);
    if (!options) {
        return command_line::fail(err, "opterm-sim run", error,
                                  command_line::ExitStatus::BadArguments);
    }
    return run_command(*options, out, err);
}

command_line::ExitStatus run_faults(const command_line::Args& args, std::ostream& out,
                                    std::ostream& err) {
    return board_setup::faults_command("opterm-sim", args, out, err);
}

namespace rules = command_line::option_rules;

constexpr std::array<command_line::OptionRule, 3> kTextOwn{
    {{"--at", command_line::OptionForm::Value},
     {"--colour", command_line::OptionForm::Value},
     {"--font", command_line::OptionForm::Value}}};
constexpr auto kTextRules = command_line::join_rules(kTextOwn, rules::kPicture);
constexpr std::array<command_line::OptionRule, 1> kReadTextRules{
    {{"--region", command_line::OptionForm::Value}}};
constexpr auto kCallRules = command_line::join_rules(rules::kCall, board_state::kStateOptionRules);

// One line per command; add a command here and in its own file.
constexpr command_line::Command kCommands[] = {
    {"run",
     "run [--seconds S] [--png FILE] [--scale 1..8] [--vcd FILE] [--trace GROUPS]\n"
     "      [--trace-from S] [--trace-to S] [--gtkw FILE] [--uart-in FILE|-] [--fram-image F]\n"
     "      [--flash-image F]\n"
     "      [--image-snapshot] [--wait-for-images] [--progress]\n"
     "      [--frames DIR] [--gif FILE] [--fps 1..50] [--window [--hold]] [--speed X]\n"
     "      [--fault NAME[@S]]... [--strict-registers] [--record FILE | --replay FILE]",
     "reset the simulated board and run the firmware for S seconds of simulated time (default "
     "20),\n"
     "stopping at the first rest of the display bus after that (a finished frame, at most 1 s "
     "later);\n"
     "write the panel as a PNG (default out/sim/panel.png; --scale N makes each pixel N x N)\n"
     "and, with --vcd, every level change of the board's bus pins as a Value Change Dump, written\n"
     "as the run goes (--trace chooses groups display, i2c2, i2c0, ssi1, uart0, timers or pins\n"
     "such as PE4, comma-separated, default all; --trace-from / --trace-to a window in simulated\n"
     "seconds; --gtkw FILE a GTKWave save file that opens it, one group per bus); with\n"
     "--uart-in, send the bytes of FILE (- for\n"
     "standard input; a FIFO or a terminal too) to UART0's receive line at 9600 baud, read as\n"
     "simulated time passes, one byte per frame when one is ready (the line idles otherwise, and\n"
     "the run never waits for the source); with --fram-image / --flash-image, keep the FRAM's /\n"
     "flash's contents in that file (created when absent, with a line saying so; a symbolic link\n"
     "is followed; written only when the contents changed, each time as a whole new file renamed\n"
     "over the old one). A file of the wrong size, a folder, one file for both chips or a\n"
     "read-only image is refused before the run and left as it is; with --image-snapshot the run\n"
     "uses copies and the files are only read (changes discarded). A run keeps its images locked\n"
     "to its end: another run or call on one of them is refused (exit status 1), or waits for it\n"
     "with --wait-for-images; a snapshot takes no lock. On a terminal, standard error\n"
     "shows the progress (simulated time, speed, time left) on one line; --progress shows it on a\n"
     "pipe or file too. Ctrl-C or SIGTERM stops the run at the next register access: the summary\n"
     "(marked interrupted), the picture, the trace and the images are written, exit status 130.\n"
     "--frames DIR / --gif FILE: record the panel at every 1/N of a simulated second (--fps N,\n"
     "default 10) and at the run's end, as DIR/frame-00001.png ... and as an animated GIF, each\n"
     "picture shown 1/N s; the last is the --png picture (docs/debugging.md, Recording).\n"
     "--window: show the panel in a window as it is drawn (--scale N times), its title the\n"
     "simulated time and the speed against the chip; closing it stops the run as Ctrl-C does;\n"
     "--hold keeps it open after the end until it is closed. --speed X: pace the run at X times\n"
     "the chip's own time (1: real time, 0.01..1000; default as fast as it runs). Without a\n"
     "display --window is refused before the run (exit status 2; docs/debugging.md, Window).\n"
     "--record FILE: write what reached the board from outside (--uart-in's bytes, a stop by\n"
     "Ctrl-C, SIGTERM or the window) with its simulated cycles; --replay FILE: give the board\n"
     "those again, for the same outputs byte for byte (docs/snapshots.md, Exact replay).\n"
     "In every command, a register access to a module whose clock is off, or where the board\n"
     "has no register, stops the firmware with a fault report and exit status 3, as on the chip.\n"
     "--fault NAME[@S] (repeatable) puts a fault on the board from reset or from simulated second\n"
     "S (the faults command lists them; docs/faults.md); power-cut@S ends the run at S with\n"
     "exit status 3, the images holding what the chips keep. A register of a module that the\n"
     "board does not model reads 0 and takes no write, and the summary names it;\n"
     "--strict-registers makes such an access a fault too (exit status 3)",
     run_run, rules::kRun},
    {"faults",
     "faults",
     "list the faults that --fault of run, call and screens puts on the board, one line each",
     run_faults,
     {}},
    {"fonts", "fonts [--png FILE] [--scale 1..8]",
     "after the start-up, draw the 95 characters of each font with the firmware's string writer;\n"
     "write the panels side by side as a PNG (default out/sim/fonts.png)",
     run_fonts, rules::kPicture},
    {"text", "text TEXT [--at X,Y] [--colour 1..5] [--font 1..3] [--png FILE] [--scale 1..8]",
     "after the start-up and the grey background, draw TEXT with the firmware's string writer at\n"
     "X,Y (default 4,103) in text colour index 1..5 (default 3) and font 1..3 (default 1); write\n"
     "the panel as a PNG (default out/sim/text.png). Text that would leave the panel is refused",
     run_text, kTextRules},
    {"read-text", "read-text PNG [--region X,Y,W,H]",
     "print the text a panel picture shows, read by exact match with the firmware's three fonts\n"
     "(a picture written with --scale N is read at its panel size): one line per run of text,\n"
     "its top-left corner, size, font, colours and text; with --region the run that covers the\n"
     "most glyph pixels inside that rectangle, nothing when there is none",
     read_text_command, kReadTextRules},
    {"screens",
     "screens [--out DIR] [--scale 1..8] [--frames DIR] [--gif FILE] [--fps 1..50]\n"
     "      [--window [--hold]] [--speed X]\n"
     "      [--vcd FILE [--trace GROUPS] [--trace-from S] [--trace-to S] [--gtkw FILE]]\n"
     "      [--fault NAME[@S]]... [--strict-registers] [--compare DIR [--update]]",
     "after the start-up, run the presentation of the seventeen screens; write the panel as it is\n"
     "when each screen function returns (DIR/screen-01.png .. screen-17.png, default\n"
     "out/sim/screens)\n"
     "and all of them on DIR/contact-sheet.png; print per screen the rectangles drawn, the pixels\n"
     "written and the simulated time; --frames, --gif and --fps record the panel, --window,\n"
     "--hold and --speed show it and pace the run, --vcd and the trace options trace the board's\n"
     "wires as run does.\n"
     "Ctrl-C or SIGTERM stops it, no pictures written (the frames so far stay; exit status 130).\n"
     "--fault as for run, power-cut excepted; --strict-registers as for run.\n"
     "--compare DIR: compare each picture with its golden DIR/screen-NN.png, print a line for\n"
     "each that differs (count and bounding box of the differing pixels) or has no golden, write\n"
     "screen-NN.actual.png, .expected.png and .diff.png of each difference and all differences\n"
     "on one sheet (differences.png) into the --out folder; exit status 1 on any difference or\n"
     "missing golden. --update writes the goldens from the pictures instead",
     screens_command, rules::kScreens},
    {"screen",
     "screen N [--png FILE] [--scale 1..8]\n"
     "      [--vcd FILE [--trace GROUPS] [--trace-from S] [--trace-to S] [--gtkw FILE]]\n"
     "      [--fault NAME[@S]]... [--strict-registers]",
     "after the start-up, draw screen N (1..17) alone, screen 1 on the background fill that the\n"
     "presentation gives it; write the panel as a PNG (default out/sim/screens/screen-NN.png,\n"
     "where screens puts it); --vcd and the trace options trace the board's wires from reset to\n"
     "the screen's end as run does; --fault and --strict-registers as for screens",
     screen_command, rules::kScreen},
    {"call",
     "call [--fram-image F] [--flash-image F] [--image-snapshot] [--wait-for-images]\n"
     "      [--png FILE] [--scale 1..8]\n"
     "      [--vcd FILE [--trace GROUPS] [--trace-from S] [--trace-to S] [--gtkw FILE]]\n"
     "      [--uart-in FILE|-] [--fault NAME[@S]]... [--strict-registers]\n"
     "      [--save-state FILE] [--load-state FILE]\n"
     "      {OP [ARG...] [, OP [ARG...]]... | --script FILE|-} | call --list",
     "reset the simulated board, run mcu_clock_init, then call each firmware operation OP with\n"
     "its numeric arguments (decimal or 0x hex); print per call its result in hex and the\n"
     "simulated time it took; with --png, write the panel as a PNG at the end; --vcd and the\n"
     "trace options as for run. The image files are used and locked as by run\n"
     "(--wait-for-images too). Ctrl-C or SIGTERM stops the call under way (exit status 130), the\n"
     "images and the picture are written. --list prints every operation with its argument\n"
     "ranges and what must be called first. --fault as for run: a power cut ends the call under\n"
     "way (exit status 3). --strict-registers and --uart-in as for run. --script FILE (- for\n"
     "standard input) reads the operations one per line instead, # beginning a comment; a line\n"
     "that is no call is refused with its number before anything runs. ISR_UART0 is refused\n"
     "(exit status 2) unless UART0's receive interrupt is pending: after Init_UART0 the board\n"
     "enters it by itself when a byte from --uart-in arrives. --save-state FILE: the firmware's\n"
     "variables and the board's whole state after the last operation; --load-state FILE: the\n"
     "operations start where such a state left the firmware, without the reset; a state is read\n"
     "back only by this build of opterm-sim (docs/snapshots.md)",
     call_command, kCallRules},
};

}  // namespace

int run_main(const command_line::Args& args, std::ostream& out, std::ostream& err) {
    return command_line::exit_code(
        command_line::run_command_table("opterm-sim", kCommands, args, out, err));
}

}  // namespace opterm_sim
