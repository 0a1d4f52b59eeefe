"""The plugin's own behaviour: what a failing test leaves, and the options it adds."""

from __future__ import annotations

import os
import re
import subprocess
from pathlib import Path

import pytest

import opterm

FAILING = '''
def test_fails(board):
    board.run(19.3)
    with board.trace("own.vcd", "i2c2"):
        board.run(0.05)
    board.run(0.3)
    assert board.variable("rtc_sec") == 99
'''


@pytest.fixture
def inner(pytester: pytest.Pytester, monkeypatch: pytest.MonkeyPatch) -> pytest.Pytester:
    monkeypatch.setenv("PYTHONPATH", os.path.dirname(os.path.dirname(opterm.__file__)))
    return pytester


def test_a_failing_test_keeps_the_board_summary_panel_and_last_100_ms(
        inner: pytest.Pytester) -> None:
    inner.makepyfile(test_failing=FAILING)
    result = inner.runpytest_subprocess("-p", "opterm.pytest_plugin", "-p", "no:cacheprovider",
                                        "--runner", "both", "--junitxml", "report.xml")
    result.assert_outcomes(failed=2)
    result.stdout.fnmatch_lines(["*opterm board*", "sim board at 19.650 s simulated*",
                                 "panel: *failure-panel.png",
                                 "last 100 ms of the wires: *failure-last-100ms.vcd"])
    traces = sorted(inner.path.glob("**/failure-last-100ms.vcd"))
    assert len(traces) == 2  # one per runner
    text = traces[0].read_text()
    # The window opens 100 ms before the end, with every recorded wire's level.
    assert re.search(r"\n#195[45]\d{7}\n\$dumpvars\n", text)
    assert "PD1_CS_FRAM" in text and "PG0" not in text
    assert (inner.path / "report.xml").read_text().count("<failure") == 2
    # The emu board's failure keeps its whole state too; the host-built one has none to keep.
    states = sorted(inner.path.glob("**/failure-state.bin"))
    assert len(states) == 1
    emu = Path(opterm.DEFAULT_ELF).parents[2] / "bin" / "opterm-emu"
    resumed = subprocess.run([str(emu), "run", opterm.DEFAULT_ELF, "--load-state", str(states[0]),
                              "--seconds", "20", "--png", str(inner.path / "resumed.png")],
                             capture_output=True, text=True)
    assert resumed.returncode == 0, resumed.stderr
    result.stdout.fnmatch_lines(["state: *failure-state.bin (opterm-emu run ELF --load-state*"])
    result.stdout.fnmatch_lines(["no state: *held in the middle of its own run*"])


BETWEEN_CALLS = '''
def test_fails_between_calls(board):
    board.call("Init_SSI1")
    board.call("write_memory_fram", 0x10, 0xA5)
    assert board.call("read_memory_fram", 0x10) == 0x5A
'''


def test_a_test_failing_between_calls_keeps_the_state_in_either_runner(
        inner: pytest.Pytester) -> None:
    inner.makepyfile(test_between=BETWEEN_CALLS)
    result = inner.runpytest_subprocess("-p", "opterm.pytest_plugin", "-p", "no:cacheprovider",
                                        "--runner", "both")
    result.assert_outcomes(failed=2)
    result.stdout.fnmatch_lines(["state: *failure-state.bin (Board.sim().load_state(FILE)*"])
    # pytest's folders of the runs, each also under a link named *_current
    states = {path.resolve() for path in inner.path.glob("**/failure-state.bin")}
    sim_states = [path for path in states if "_sim_" in path.parent.name]
    assert len(states) == 2 and len(sim_states) == 1
    with opterm.Board.sim() as again:
        again.load_state(sim_states[0])
        assert again.call("read_memory_fram", 0x10) == 0xA5


def test_an_unknown_runner_is_refused(inner: pytest.Pytester) -> None:
    inner.makepyfile(test_any="def test_any(board):\n    pass\n")
    result = inner.runpytest_subprocess("-p", "opterm.pytest_plugin", "--runner", "simm")
    assert result.ret == pytest.ExitCode.USAGE_ERROR
    result.stderr.fnmatch_lines(["*--runner*invalid choice*simm*"])
