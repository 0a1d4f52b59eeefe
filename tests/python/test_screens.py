"""Each of the seventeen screens against its golden picture, and the text they show."""

from __future__ import annotations

import os
import shutil
from pathlib import Path
from typing import Callable, Iterator

import pytest

import opterm
from opterm.pytest_plugin import make_board

SCREENS = range(1, 18)
NAME = Path(__file__).name
PLUGIN = ("-p", "opterm.pytest_plugin", "-p", "no:cacheprovider")
WHITE = (255, 255, 255)
BLUE = (0, 0, 255)


class Presentation:
    """The screens drawn in the presentation's order on one board, as `screens` draws them."""

    def __init__(self, make: Callable[[], opterm.Board]) -> None:
        self._make = make
        self.board = make()
        self._next = 1
        self.board.call("start_up")
        self.board.call("background_colour")

    def show(self, number: int) -> opterm.Board:
        if number < self._next:  # a screen before the last one shown: start again
            self.board.close()
            self.__init__(self._make)
        while self._next <= number:
            self.board.call(f"screen_{self._next}_display")
            self._next += 1
        return self.board


@pytest.fixture(scope="module")
def presentation(request: pytest.FixtureRequest, runner: str) -> Iterator[Presentation]:
    shown = Presentation(lambda: make_board(request.config, runner))
    yield shown
    shown.board.close()


@pytest.mark.parametrize("number", SCREENS)
def test_the_screen_matches_its_golden(presentation: Presentation, number: int,
                                       assert_panel_matches) -> None:
    assert_panel_matches(f"screen-{number:02d}", board=presentation.show(number))


def test_the_mix_screen_shows_its_labels(presentation: Presentation) -> None:
    board = presentation.show(1)
    # "MIX" at 32,6 in font 1: cells 11, 6 and 10 wide, white on blue, rows 6 to 19.
    assert board.panel.text(20, 0, 50, 25) == ("MIX", WHITE, BLUE, 1, 32, 6, 27, 14)
    assert board.panel.text(10, 26, 80, 22).text == "RECIPE 1"


@pytest.fixture
def inner(pytester: pytest.Pytester, monkeypatch: pytest.MonkeyPatch) -> pytest.Pytester:
    """A pytest run of this file in a process of its own, which finds this opterm package."""
    monkeypatch.setenv("PYTHONPATH", os.path.dirname(os.path.dirname(opterm.__file__)))
    shutil.copy(__file__, pytester.path / NAME)
    return pytester


def test_a_changed_pixel_fails_exactly_that_screen(inner: pytest.Pytester,
                                                   tmp_path: Path) -> None:
    golden = tmp_path / "golden"
    with opterm.Board.sim() as board:
        board.call("start_up")
        board.call("background_colour")
        for number in SCREENS:
            board.call(f"screen_{number}_display")
            if number == 5:
                board.call("TFT_IMAGE_WRITE", 100, 200, 1, 1, 4)  # light blue at 100,200
            board.panel.png(golden / f"screen-{number:02d}.png")
    result = inner.runpytest_subprocess(f"{NAME}::test_the_screen_matches_its_golden",
                                        "--golden-dir", str(golden), *PLUGIN)
    result.assert_outcomes(passed=16, failed=1)
    result.stdout.fnmatch_lines(["*1 pixel differs, within 100,200 .. 100,200*",
                                 "FAILED *test_the_screen_matches_its_golden?sim-5?*"])
    diffs = list(inner.path.glob("**/screen-05.diff.png"))
    assert len(diffs) == 1


def test_a_missing_golden_fails(inner: pytest.Pytester, tmp_path: Path) -> None:
    result = inner.runpytest_subprocess(f"{NAME}::test_the_screen_matches_its_golden[sim-3]",
                                        "--golden-dir", str(tmp_path), *PLUGIN)
    result.assert_outcomes(failed=1)
    result.stdout.fnmatch_lines(["*no golden*screen-03.png (--update-golden writes it)*"])
