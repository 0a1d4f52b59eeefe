"""pytest plugin of the opterm bench: a ready board in each runner, evidence on failure.

Load it with ``-p opterm.pytest_plugin`` or ``pytest_plugins = ["opterm.pytest_plugin"]``.
Options: ``--runner sim|emu|both`` (the runners the ``board`` fixture is made in; default sim)
and ``--opterm-elf PATH`` (the image for emu; default the build tree's).
"""

from __future__ import annotations

import os
from typing import Iterator, List

import pytest

import opterm

_RUNNERS = {"sim": ["sim"], "emu": ["emu"], "both": ["sim", "emu"]}


def pytest_addoption(parser: pytest.Parser) -> None:
    group = parser.getgroup("opterm")
    group.addoption("--runner", choices=sorted(_RUNNERS), default="sim",
                    help="runner of the board fixture: sim, emu or both (default sim)")
    group.addoption("--opterm-elf", default=None,
                    help="the image for the emu runner (default: the build tree's opterm.elf)")


def _runners(config: pytest.Config) -> List[str]:
    return _RUNNERS[config.getoption("--runner")]


def pytest_generate_tests(metafunc: pytest.Metafunc) -> None:
    if "runner" in metafunc.fixturenames:
        metafunc.parametrize("runner", _runners(metafunc.config))


def make_board(config: pytest.Config, runner: str, **setup) -> opterm.Board:
    """A fresh board in `runner` ("sim" or "emu") with the setup of Board.sim / Board.emu."""
    if runner == "emu":
        return opterm.Board.emu(config.getoption("--opterm-elf"), **setup)
    return opterm.Board.sim(**setup)


@pytest.fixture
def board(request: pytest.FixtureRequest, runner: str) -> Iterator[opterm.Board]:
    """A fresh board in the runner of this test's parameter, closed after the test."""
    made = make_board(request.config, runner)
    request.node._opterm_board = made
    try:
        yield made
    finally:
        request.node._opterm_board = None
        made.close()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item: pytest.Item, call: pytest.CallInfo):
    outcome = yield
    report = outcome.get_result()
    made = getattr(item, "_opterm_board", None)
    if report.when != "call" or not report.failed or made is None:
        return
    try:
        evidence = [made.summary()]
        cache = getattr(item.config, "cache", None)
        folder = cache.mkdir("opterm-failures") if cache is not None else None
        if folder is not None:
            png = os.path.join(str(folder), item.nodeid.replace("/", "_").replace("::", "-") +
                               ".png")
            made.panel.png(png)
            evidence.append(f"panel: {png}")
    except opterm.OptermError as error:  # a closed or broken board leaves what it can
        evidence = [f"no evidence: {error}"]
    report.sections.append(("opterm board", "\n".join(evidence)))
