"""pytest plugin of the opterm bench: a ready board in each runner, evidence on failure.

Load it with ``-p opterm.pytest_plugin`` or ``pytest_plugins = ["opterm.pytest_plugin"]``.
Options: ``--runner sim|emu|both`` (the runners the ``board`` fixture is made in; default sim),
``--opterm-elf PATH`` (the image for emu; default the build tree's), ``--golden-dir DIR`` (the
golden pictures; default the folder ``golden`` beside the test's file), ``--update-golden``
(write the goldens from the panels instead of failing on a missing or different one) and
``--opterm-coverage FILE`` (the image's lines and branches that the session's emu boards executed,
as one LCOV file: each test's records named after it).
"""

from __future__ import annotations

import os
import tempfile
from pathlib import Path
from typing import Callable, Iterator, List, Optional, Tuple

import pytest

import opterm

_RUNNERS = {"sim": ["sim"], "emu": ["emu"], "both": ["sim", "emu"]}


def pytest_addoption(parser: pytest.Parser) -> None:
    group = parser.getgroup("opterm")
    group.addoption("--runner", choices=sorted(_RUNNERS), default="sim",
                    help="runner of the board fixture: sim, emu or both (default sim)")
    group.addoption("--opterm-elf", default=None,
                    help="the image for the emu runner (default: the build tree's opterm.elf)")
    group.addoption("--golden-dir", default=None,
                    help="folder of the golden pictures (default: golden/ beside the test file)")
    group.addoption("--update-golden", action="store_true", default=False,
                    help="write the golden pictures from the panels instead of comparing")
    group.addoption("--opterm-coverage", default=None, metavar="FILE",
                    help="write the image's coverage of the session's emu boards to FILE (LCOV)")


def _runners(config: pytest.Config) -> List[str]:
    return _RUNNERS[config.getoption("--runner")]


def pytest_generate_tests(metafunc: pytest.Metafunc) -> None:
    if "runner" in metafunc.fixturenames:
        metafunc.parametrize("runner", _runners(metafunc.config), scope="module")


def make_board(config: pytest.Config, runner: str, **setup) -> opterm.Board:
    """A fresh board in `runner` ("sim" or "emu") with the setup of Board.sim / Board.emu; with
    --opterm-coverage an emu board counts its coverage from the start."""
    if runner == "emu":
        made = opterm.Board.emu(config.getoption("--opterm-elf"), **setup)
        if config.getoption("--opterm-coverage"):
            made.start_coverage()
        return made
    return opterm.Board.sim(**setup)


def _collect_coverage(config: pytest.Config, made: opterm.Board, test_name: str) -> None:
    """The board's coverage, when counted, added to the session's file (LCOV records of one test
    after another; lcov and genhtml add up the counts of a file named twice)."""
    target = config.getoption("--opterm-coverage")
    if not target or made.runner != "emu":
        return
    with tempfile.TemporaryDirectory(prefix="opterm-coverage-") as folder:
        part = Path(folder) / "board.info"
        made.write_coverage(part, test_name)
        with open(target, "a", encoding="utf-8") as whole:
            whole.write(part.read_text(encoding="utf-8"))


def pytest_sessionstart(session: pytest.Session) -> None:
    target = session.config.getoption("--opterm-coverage")
    if target:
        Path(target).write_text("", encoding="utf-8")  # the session's records only


@pytest.fixture
def board(request: pytest.FixtureRequest, runner: str,
          tmp_path: Path) -> Iterator[opterm.Board]:
    """A fresh board in the runner of this test's parameter, closed after the test; its wires
    are recorded so that a failing test keeps their last 100 ms."""
    made = make_board(request.config, runner)
    made.record_evidence(tmp_path / "opterm-wires.vcd")
    request.node._opterm_board = made
    request.node._opterm_folder = tmp_path
    try:
        yield made
        _collect_coverage(request.config, made, request.node.name)
    finally:
        request.node._opterm_board = None
        made.close()


@pytest.fixture
def assert_panel_matches(request: pytest.FixtureRequest,
                         tmp_path: Path) -> Callable[..., None]:
    """check(name, region=None, tolerance=0, board=None): the panel of `board` (default: the
    test's board fixture) against GOLDEN_DIR/name.png; PanelMismatch (an AssertionError) with
    the count and bounding box of differing pixels and the actual, expected and diff pictures
    in the test's temporary folder; a missing golden fails unless --update-golden is given."""
    def check(name: str, region: Optional[Tuple[int, int, int, int]] = None,
              tolerance: int = 0, board: Optional[opterm.Board] = None) -> None:
        target = board if board is not None else getattr(request.node, "_opterm_board", None)
        if target is None:
            raise opterm.OptermError("assert_panel_matches needs a board: use the board fixture "
                                     "or pass board=")
        folder = request.config.getoption("--golden-dir")
        golden_dir = Path(folder) if folder else Path(str(request.node.fspath)).parent / "golden"
        opterm.assert_panel_matches(target, golden_dir / f"{name}.png", region, tolerance,
                                    request.config.getoption("--update-golden"),
                                    tmp_path / name, "--update-golden writes it")
    return check


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item: pytest.Item, call: pytest.CallInfo):
    outcome = yield
    report = outcome.get_result()
    made = getattr(item, "_opterm_board", None)
    if report.when != "call" or not report.failed or made is None:
        return
    folder = Path(item._opterm_folder)
    try:
        evidence = [made.summary()]
        made.panel.png(folder / "failure-panel.png")
        evidence.append(f"panel: {folder / 'failure-panel.png'}")
        made.evidence_trace(folder / "failure-last-100ms.vcd", 0.1)
        evidence.append(f"last 100 ms of the wires: {folder / 'failure-last-100ms.vcd'}")
        state = folder / "failure-state.bin"
        try:
            made.save_state(state)
            evidence.append(f"state: {state} (" + (
                "opterm-emu run ELF --load-state FILE --gdb PORT opens this instant in GDB)"
                if made.runner == "emu" else
                "Board.sim().load_state(FILE) of this build goes on from there)"))
        except opterm.NotInThisRunner as why:  # the host-built firmware held mid-run
            evidence.append(f"no state: {why}")
    except opterm.OptermError as error:  # a closed or broken board leaves what it can
        evidence.append(f"no more evidence: {error}")
    report.sections.append(("opterm board", "\n".join(evidence)))
