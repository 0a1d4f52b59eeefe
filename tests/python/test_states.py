"""A board's state saved between calls and put into another board: boot once, start from there."""

from __future__ import annotations

import subprocess
from pathlib import Path

import pytest

import opterm
from opterm.pytest_plugin import make_board

# The start-up, a screen drawn (the string writer left pointing at its last text), the serial
# memories set up and a byte written to the FRAM.
BOOT = [("start_up",), ("screen_3_display",), ("Init_SSI1",), ("write_memory_fram", 0x10, 0xA5)]


def boot(board: opterm.Board) -> None:
    for operation, *arguments in BOOT:
        board.call(operation, *arguments)


def test_a_board_from_a_state_goes_on_as_the_board_that_saved_it(
        request: pytest.FixtureRequest, runner: str, tmp_path: Path) -> None:
    with make_board(request.config, runner) as whole:
        boot(whole)
        whole.call("read_memory_fram", 0x10)
        whole.call("screen_4_display")
        whole_panel, whole_now = whole.panel.rgb(), whole.now
    state = tmp_path / "boot.bin"
    with make_board(request.config, runner) as first:
        boot(first)
        first.save_state(state)
        saved_at = first.now
    with make_board(request.config, runner) as later:
        later.load_state(state)
        assert later.now == saved_at
        assert later.fram.read(0x10, 1) == b"\xA5"
        assert later.call("read_memory_fram", 0x10) == 0xA5
        later.call("screen_4_display")
        assert later.now == whole_now
        assert later.panel.rgb() == whole_panel


def test_a_file_that_is_no_state_of_this_runner_is_refused_and_changes_nothing(
        request: pytest.FixtureRequest, runner: str, tmp_path: Path) -> None:
    other = "emu" if runner == "sim" else "sim"
    with make_board(request.config, other) as elsewhere:
        elsewhere.call("Init_SSI1")
        elsewhere.save_state(tmp_path / "other.bin")
    (tmp_path / "notes.txt").write_text("hi\n")
    refused = [(tmp_path / "notes.txt", "not a state file"),
               (tmp_path / "other.bin", f"a state of opterm-{other}, not of opterm-{runner}"),
               (tmp_path / "absent.bin", "cannot read")]
    with make_board(request.config, runner) as board:
        board.call("Init_SSI1")
        board.call("write_memory_fram", 0x10, 0x5A)
        before = board.now
        for path, words in refused:
            with pytest.raises(opterm.BoardFileError, match=words):
                board.load_state(path)
            assert board.now == before
        assert board.call("read_memory_fram", 0x10) == 0x5A


def test_the_host_built_firmware_is_saved_and_loaded_between_calls_only(tmp_path: Path) -> None:
    with opterm.Board.sim() as board:
        board.call("Init_SSI1")
        board.save_state(tmp_path / "calls.bin")
        board.run(0.1)  # the firmware's own run, from its reset entry, held at 0.1 s
        with pytest.raises(opterm.NotInThisRunner, match="held in the middle of its own run"):
            board.save_state(tmp_path / "mid-run.bin")
        with pytest.raises(opterm.NotInThisRunner, match="held in the middle of its own run"):
            board.load_state(tmp_path / "calls.bin")
        held_at = board.now
        board.run(0.1)  # unchanged and usable
        assert board.now == pytest.approx(held_at + 0.1, abs=1e-5)
    assert not (tmp_path / "mid-run.bin").exists()


def test_a_run_after_a_state_of_calls_starts_the_firmware_from_its_reset_entry(
        request: pytest.FixtureRequest, runner: str, tmp_path: Path) -> None:
    state = tmp_path / "calls.bin"
    with make_board(request.config, runner) as first:
        first.call("Init_SSI1")
        first.save_state(state)
        saved_at = first.now
    with make_board(request.config, runner) as later:
        later.load_state(state)
        later.run(0.5)  # the start-up's first wait: no fault, as after calls on any board
        assert later.now == pytest.approx(saved_at + 0.5, abs=1e-5)


def test_an_emu_board_saved_mid_run_goes_on_as_the_run_that_never_stopped(
        request: pytest.FixtureRequest, tmp_path: Path) -> None:
    with make_board(request.config, "emu") as whole:
        whole.run(19.5)
        whole_panel, whole_time = whole.panel.rgb(), whole.clock_time
    state = tmp_path / "mid-run.bin"
    with make_board(request.config, "emu") as first:
        first.run(19.0)
        first.save_state(state)
    with make_board(request.config, "emu") as later:
        later.load_state(state)
        later.run(0.5)
        assert later.now == pytest.approx(19.5, abs=1e-5)
        assert later.panel.rgb() == whole_panel
        assert later.clock_time == whole_time


def test_a_sim_state_is_read_only_by_the_module_that_wrote_it(tmp_path: Path) -> None:
    """The Python module and opterm-sim hold the same firmware in two files: neither takes the
    other's state (the firmware's addresses are each file's own)."""
    sim = Path(opterm.DEFAULT_ELF).parents[2] / "bin" / "opterm-sim"
    with opterm.Board.sim() as board:
        board.call("Init_SSI1")
        board.save_state(tmp_path / "module.state")
    refused = subprocess.run([str(sim), "call", "--load-state", str(tmp_path / "module.state"),
                              "bcd2bin", "0x12"], capture_output=True, text=True)
    assert refused.returncode == 2
    assert refused.stderr.startswith("opterm-sim call: --load-state: '")
    assert "': made for another image (fingerprint " in refused.stderr
    assert refused.stderr.count("\n") == 1 and refused.stdout == ""
    made = subprocess.run([str(sim), "call", "Init_SSI1", "--save-state",
                           str(tmp_path / "program.state")], capture_output=True, text=True)
    assert made.returncode == 0, made.stderr
    with opterm.Board.sim() as board:
        with pytest.raises(opterm.BoardFileError, match="made for another image"):
            board.load_state(tmp_path / "program.state")


def test_a_state_starts_a_board_whose_firmware_stopped_in_a_call_again(
        request: pytest.FixtureRequest, runner: str, tmp_path: Path) -> None:
    state = tmp_path / "calls.bin"
    with make_board(request.config, runner) as first:
        first.call("Init_SSI1")
        first.call("write_memory_fram", 0x10, 0xA5)
        first.save_state(state)
    with make_board(request.config, runner, faults=["power-cut@1"]) as board:
        with pytest.raises(opterm.FirmwareStopped, match="lost power"):
            board.call("delay_ms", 2000)  # stopped in the middle of the call
        board.load_state(state)  # the power as it was then: on
        assert board.call("read_memory_fram", 0x10) == 0xA5
        assert "firmware running" in board.summary()
