"""The image's coverage through the bench: a session's emu boards counted into one LCOV file."""

from __future__ import annotations

import os
import re
import shutil
import subprocess

import pytest

import opterm

CALLS_BCD2BIN = '''
def test_converts(board):
    assert board.call("bcd2bin", 0x25) == 25
'''


@pytest.fixture
def inner(pytester: pytest.Pytester, monkeypatch: pytest.MonkeyPatch) -> pytest.Pytester:
    monkeypatch.setenv("PYTHONPATH", os.path.dirname(os.path.dirname(opterm.__file__)))
    return pytester


def _line_counts(lcov: str, source: str) -> dict:
    """{line: count} of the DA records of `source`, added up over the file's records."""
    counts: dict = {}
    for record in lcov.split("end_of_record"):
        if re.search(rf"^SF:.*{re.escape(source)}$", record, re.M):
            for line, count in re.findall(r"^DA:(\d+),(\d+)", record, re.M):
                counts[int(line)] = counts.get(int(line), 0) + int(count)
    return counts


def test_a_session_writes_the_lines_its_emu_boards_executed(inner: pytest.Pytester) -> None:
    inner.makepyfile(test_bcd=CALLS_BCD2BIN)
    result = inner.runpytest_subprocess("-p", "opterm.pytest_plugin", "-p", "no:cacheprovider",
                                        "--runner", "both", "--opterm-coverage", "session.info")
    result.assert_outcomes(passed=2)
    lcov = (inner.path / "session.info").read_text()
    # One test's records, the emu board's (the host-built firmware counts none), named after it
    # as LCOV names take it (word characters only).
    names = set(re.findall(r"^TN:(.*)$", lcov, re.M))
    assert len(names) == 1 and names.pop().startswith("test_converts_emu"), lcov[:200]
    bcd = _line_counts(lcov, "firmware/base/bcd.cpp")
    assert bcd.get(4, 0) > 0, bcd  # the body of bcd2bin ran once
    if shutil.which("lcov"):
        summary = subprocess.run(["lcov", "--summary", str(inner.path / "session.info")],
                                 capture_output=True, text=True, check=True)
        said = summary.stdout + summary.stderr
        assert re.search(r"lines\.*: \d+\.\d+% \(\d+ of \d+ lines\)", said), said


def test_coverage_is_the_images_alone() -> None:
    board = opterm.Board.sim()
    try:
        with pytest.raises(opterm.NotInThisRunner):
            board.start_coverage()
    finally:
        board.close()


def test_coverage_never_started_is_refused(tmp_path) -> None:
    board = opterm.Board.emu()
    try:
        with pytest.raises(opterm.BoardFileError, match="not counted"):
            board.write_coverage(tmp_path / "c.info")
        assert not (tmp_path / "c.info").exists()
    finally:
        board.close()
