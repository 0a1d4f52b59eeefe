#include "tools/lib/board_setup/fault_options.hpp"
#include "tools/lib/board_state/state_options.hpp"
#include "tools/lib/command_line/command_table.hpp"
#include "tools/lib/command_line/shared_option_rules.hpp"
#include "tools/opterm-emu/call_command.hpp"
#include "tools/opterm-emu/commands.hpp"
#include "tools/opterm-emu/run_command.hpp"
#include "tools/opterm-emu/screens_command.hpp"

namespace opterm_emu {

namespace {

command_line::ExitStatus run_faults(const std::vector<std::string>& args, std::ostream& out,
                                    std::ostream& err) {
    return board_setup::faults_command("opterm-emu", args, out, err);
}

namespace rules = command_line::option_rules;

// The emulator's own: GDB, the busy waits' fast-forward, the lines the image executes and the
// board's saved states.
constexpr std::array<command_line::OptionRule, 4> kEmulatorRunOptions{
    {{"--gdb", command_line::OptionForm::Value},
     {"--gdb-allow-remote", command_line::OptionForm::Flag},
     {"--no-fast-forward", command_line::OptionForm::Flag},
     {"--coverage", command_line::OptionForm::File}}};
constexpr auto kEmulatorOwn =
    command_line::join_rules(kEmulatorRunOptions, board_state::kStateOptionRules);
constexpr auto kRunRules = command_line::join_rules(rules::kRun, kEmulatorOwn);
constexpr auto kScreensRules = command_line::join_rules(rules::kScreens, kEmulatorOwn);
constexpr std::array<command_line::OptionRule, 1> kFastForward{
    {{"--no-fast-forward", command_line::OptionForm::Flag}}};
constexpr auto kScreenRules = command_line::join_rules(rules::kScreen, kFastForward);
constexpr auto kCallRules = command_line::join_rules(rules::kCall, kEmulatorOwn);

// One line per command; `screens` and `call` join here with files of their own.
constexpr command_line::Command kCommands[] = {
    {"run",
     "run ELF [--seconds S] [--png FILE] [--scale 1..8] [--vcd FILE] [--trace GROUPS]\n"
     "      [--trace-from S] [--trace-to S] [--gtkw FILE] [--uart-in FILE|-] [--fram-image F]\n"
     "      [--flash-image F] [--image-snapshot] [--wait-for-images] [--progress]\n"
     "      [--gdb [HOST:]PORT "
     "[--gdb-allow-remote]]\n"
     "      [--frames DIR] [--gif FILE] [--fps 1..50] [--window [--hold]] [--speed X]\n"
     "      [--fault NAME[@S]]... [--strict-registers] [--no-fast-forward] [--coverage FILE]\n"
     "      [--save-state FILE[@S]] [--load-state FILE] [--record FILE | --replay FILE]",
     "boot the image ELF from its reset vector on a fresh simulated board and run it for S\n"
     "seconds of simulated time (default 20; each instruction the Cortex-M4's cycles); once the\n"
     "main loop repaints, stop at the start of the next repaint (a finished frame, at most\n"
     "1 s later); write the panel as a PNG (default out/emu/panel.png) and the other outputs,\n"
     "read --uart-in, record (--frames, --gif, --fps), show the panel in a window (--window,\n"
     "--hold), pace the run (--speed) and show the progress as opterm-sim run\n"
     "does. A fault (unmapped or\n"
     "unaligned access, undefined instruction, a\n"
     "jump outside flash, the stack below its 512 bytes, a fault handler reached) stops the\n"
     "run with a report and exit status 3. Image files, their locks, --image-snapshot,\n"
     "--wait-for-images, Ctrl-C and SIGTERM\n"
     "(stop before the next instruction, exit status 130) as for opterm-sim run. --gdb: listen\n"
     "for GDB on HOST:PORT (HOST 127.0.0.1 unless given; one outside the loopback network only\n"
     "with --gdb-allow-remote; PORT 0: any free port, printed), hold the image at its reset\n"
     "entry until gdb-multiarch connects (target remote HOST:PORT) and let it drive the run;\n"
     "see docs/debugging.md. --fault NAME[@S] and --strict-registers as for opterm-sim run\n"
     "(docs/faults.md). --no-fast-forward: execute every pass of the image's busy waits\n"
     "instead of jumping over them (the same outputs, slower; docs/emulator.md). --coverage:\n"
     "write the source lines the run executed and its conditional branches taken and not taken\n"
     "as LCOV data to FILE (the image needs its line table; docs/coverage.md).\n"
     "--save-state FILE[@S]: write the board's and the processor's whole state to FILE at\n"
     "simulated second S (default: at the end); --load-state FILE: start from such a state\n"
     "instead of the reset, S of --seconds still counted from power-up (docs/snapshots.md).\n"
     "--record FILE and --replay FILE as for opterm-sim run; with --gdb, --record also keeps\n"
     "what GDB wrote to memory and registers, its halts and its kill or detach at their cycle\n"
     "and instruction, and --replay (without --gdb) does the writes again there\n"
     "(docs/snapshots.md).",
     run_command, kRunRules},
    {"faults",
     "faults",
     "list the faults that --fault of run, call and screens puts on the board, one line each",
     run_faults,
     {}},
    {"screens",
     "screens ELF [--out DIR] [--scale 1..8] [--frames DIR] [--gif FILE] [--fps 1..50]\n"
     "      [--window [--hold]] [--speed X]\n"
     "      [--vcd FILE [--trace GROUPS] [--trace-from S] [--trace-to S] [--gtkw FILE]]\n"
     "      [--gdb [HOST:]PORT [--gdb-allow-remote]] [--fault NAME[@S]]... [--strict-registers]\n"
     "      [--no-fast-forward] [--coverage FILE] [--compare DIR [--update]]\n"
     "      [--save-state FILE] [--load-state FILE]",
     "boot the image ELF to main, run start_up, then enter the presentation's steps by their\n"
     "symbols; write the panel as it is when each screen function returns (DIR/screen-01.png ..\n"
     "screen-17.png, default out/emu/screens) and all of them on DIR/contact-sheet.png; print the\n"
     "figures of opterm-sim screens (times in the Cortex-M4's cycles). A fault stops the\n"
     "run with a report and exit status 3; Ctrl-C or SIGTERM stops it, no pictures written\n"
     "(exit status 130). --frames, --gif and --fps record the panel, --window, --hold and\n"
     "--speed show it and pace the run, --vcd and the trace options trace the board's wires as\n"
     "opterm-sim screens does. --gdb as for run: the image held at its reset entry for GDB, then\n"
     "every step GDB stops (a breakpoint, watchpoint, step or fault) held for it; a kill ends it\n"
     "as Ctrl-C does. --fault and --strict-registers as for opterm-sim screens;\n"
     "--no-fast-forward and --coverage as for run; --compare DIR and --update as for opterm-sim\n"
     "screens. --save-state FILE: the whole state after the presentation; --load-state FILE:\n"
     "the presentation starts where such a state left the image, without the reset and\n"
     "start_up (docs/snapshots.md)",
     screens_command, kScreensRules},
    {"screen",
     "screen ELF N [--png FILE] [--scale 1..8]\n"
     "      [--vcd FILE [--trace GROUPS] [--trace-from S] [--trace-to S] [--gtkw FILE]]\n"
     "      [--fault NAME[@S]]... [--strict-registers] [--no-fast-forward]",
     "boot the image ELF to main, run start_up and draw screen N (1..17) alone, screen 1 on the\n"
     "background fill that the presentation gives it; write the panel as a PNG (default\n"
     "out/emu/screens/screen-NN.png, where screens puts it); --vcd, the trace options, --fault\n"
     "and --strict-registers as for opterm-sim screen, --no-fast-forward as for run",
     screen_command, kScreenRules},
    {"call",
     "call ELF OP [ARG...] [, OP [ARG...]]... [--fram-image F] [--flash-image F]\n"
     "      [--image-snapshot] [--wait-for-images] [--png FILE] [--scale 1..8]\n"
     "      [--vcd FILE [--trace GROUPS]\n"
     "      [--trace-from S] [--trace-to S] [--gtkw FILE]] [--gdb [HOST:]PORT "
     "[--gdb-allow-remote]]\n"
     "      [--uart-in FILE|-] [--script FILE|-] [--fault NAME[@S]]... [--strict-registers]\n"
     "      [--no-fast-forward] [--coverage FILE] [--save-state FILE] [--load-state FILE]\n"
     "      | call [ELF] --list",
     "boot the image ELF to main, enter mcu_clock_init, then enter each firmware operation OP\n"
     "by its symbol with its numeric arguments (decimal or 0x hex); print what opterm-sim call\n"
     "prints (times in the Cortex-M4's cycles). A call that does not return within 120 s of\n"
     "simulated time, or a fault (with its report), stops the run with exit status 3; Ctrl-C or\n"
     "SIGTERM with exit status 130 (image files as for opterm-sim run). --list prints every\n"
     "operation with its argument ranges and what must be called first. --gdb as for screens,\n"
     "--fault, --strict-registers, --uart-in, --script and ISR_UART0 as for opterm-sim call,\n"
     "--no-fast-forward and --coverage as for run. --save-state FILE: the whole state after the\n"
     "last operation; --load-state FILE: the operations start where such a state left the\n"
     "image, without the reset (docs/snapshots.md)",
     call_command, kCallRules},
};

}  // namespace

int run_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return command_line::exit_code(
        command_line::run_command_table("opterm-emu", kCommands, args, out, err));
}

}  // namespace opterm_emu
