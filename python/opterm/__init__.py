"""The opterm bench: the terminal's firmware on its simulated board, driven from Python.

A board runs the firmware compiled for the host (``Board.sim()``) or the real image in the
emulator (``Board.emu(elf)``) behind one API; see docs/python.md.
"""

from __future__ import annotations

import datetime
import os
from contextlib import contextmanager
from typing import Callable, Iterator, NamedTuple, Optional, Sequence, Tuple, Union

from ._bench import (BenchBoard as _BenchBoard, BoardFileError, BoardInUse,
                     BusTransactions, ConditionTimeout, FirmwareStopped, NotInThisRunner,
                     OptermError, OutOfRange, PanelMismatch, UnknownName, DEFAULT_ELF,
                     MAX_SECONDS, operations, write_vcd_window)

try:
    import numpy as _numpy
except ImportError:  # the panel is then bytes
    _numpy = None

__all__ = [
    "Board", "Panel", "PanelText", "Memory", "BusTransactions", "OptermError", "UnknownName",
    "OutOfRange", "ConditionTimeout", "FirmwareStopped", "BoardInUse", "BoardFileError",
    "NotInThisRunner",
    "PanelMismatch", "assert_panel_matches", "operations", "DEFAULT_ELF", "MAX_SECONDS",
    "PANEL_WIDTH", "PANEL_HEIGHT",
]

PANEL_WIDTH = 240
PANEL_HEIGHT = 320

PathLike = Union[str, os.PathLike]


def _path(path: Optional[PathLike]) -> Optional[str]:
    return None if path is None else os.fspath(path)


Colour = Tuple[int, int, int]


class PanelText(NamedTuple):
    """Text read off the panel: "" with no colours when there is none."""

    text: str
    foreground: Optional[Colour]
    background: Optional[Colour]
    font: int  # 1 (14 px), 2 (18 px bold), 3 (42 px bold); 0 with no text
    x: int
    y: int
    width: int
    height: int

    def __str__(self) -> str:
        return self.text


class Panel:
    """The panel as the display controller shows it: 240 x 320 pixels."""

    def __init__(self, board: _BenchBoard) -> None:
        self._board = board

    def rgb(self) -> bytes:
        """R, G, B of each pixel, rows top to bottom."""
        return self._board.panel_rgb()

    def pixels(self):
        """A numpy array of shape (320, 240, 3), uint8; bytes without numpy."""
        data = self.rgb()
        if _numpy is None:
            return data
        return _numpy.frombuffer(data, dtype=_numpy.uint8).reshape(
            PANEL_HEIGHT, PANEL_WIDTH, 3)

    def pixel(self, x: int, y: int) -> Tuple[int, int, int]:
        """The colour at column x, row y."""
        if not (0 <= x < PANEL_WIDTH and 0 <= y < PANEL_HEIGHT):
            raise OutOfRange(f"pixel ({x}, {y}) is outside the panel's "
                             f"{PANEL_WIDTH} x {PANEL_HEIGHT}")
        i = (y * PANEL_WIDTH + x) * 3
        data = self.rgb()
        return data[i], data[i + 1], data[i + 2]

    def text(self, x: int, y: int, width: int, height: int) -> PanelText:
        """The text drawn in that rectangle, read by exact match with the firmware's fonts."""
        run = self._board.panel_text(x, y, width, height)
        if run is None:
            return PanelText("", None, None, 0, x, y, 0, 0)
        return PanelText(run.text, run.foreground, run.background, run.font, run.x, run.y,
                         run.width, run.height)

    def png(self, path: PathLike, scale: int = 1) -> None:
        """Writes the panel as a PNG, each pixel scale x scale (1 .. 8)."""
        self._board.write_panel_png(os.fspath(path), scale)


class Memory:
    """One of the serial memories (FRAM or flash) as its chip holds it."""

    def __init__(self, board: _BenchBoard, name: str) -> None:
        self._board = board
        self._name = name

    @property
    def size(self) -> int:
        return self._board.memory_size(self._name)

    def read(self, address: int, length: int) -> bytes:
        return self._board.read_memory(self._name, address, length)

    def write(self, address: int, data: bytes) -> None:
        self._board.write_memory(self._name, address, bytes(data))

    def save(self, path: PathLike) -> None:
        """Writes the whole contents to an image file (file offset = address)."""
        self._board.save_image(self._name, os.fspath(path))

    def load(self, path: PathLike) -> None:
        """Loads the whole contents from an image file of the chip's size."""
        self._board.load_image(self._name, os.fspath(path))


class Board:
    """A simulated board with its firmware; make one with Board.sim() or Board.emu()."""

    # The wires a failing test's trace keeps (the display bus would be large and is on the panel).
    EVIDENCE_GROUPS = "i2c2,i2c0,ssi1,uart0,timers"

    def __init__(self, bench: _BenchBoard) -> None:
        self._bench: Optional[_BenchBoard] = bench
        self._evidence: Optional[str] = None  # the trace recorded for a failing test
        self._evidence_running = False
        self.panel = Panel(bench)
        self.fram = Memory(bench, "fram")
        self.flash = Memory(bench, "flash")

    @classmethod
    def sim(cls, fram_image: Optional[PathLike] = None,
            flash_image: Optional[PathLike] = None, image_snapshot: bool = False,
            faults: Sequence[str] = ()) -> "Board":
        """The firmware compiled for the host; one such board per process at a time."""
        return cls(_BenchBoard.sim(_path(fram_image), _path(flash_image),
                                   image_snapshot, list(faults)))

    @classmethod
    def emu(cls, elf: Optional[PathLike] = None, fram_image: Optional[PathLike] = None,
            flash_image: Optional[PathLike] = None, image_snapshot: bool = False,
            faults: Sequence[str] = ()) -> "Board":
        """The image (default: the build tree's opterm.elf) in the emulator."""
        return cls(_BenchBoard.emu(_path(elf) or DEFAULT_ELF, _path(fram_image),
                                   _path(flash_image), image_snapshot, list(faults)))

    @property
    def _b(self) -> _BenchBoard:
        if self._bench is None:
            raise OptermError("the board is closed")
        return self._bench

    def close(self) -> None:
        """Ends the firmware's run and saves the memory images; the board is then unusable."""
        if self._bench is not None:
            self.stop_evidence()
        self._bench = None
        self.panel._board = None
        self.fram._board = None
        self.flash._board = None

    def __enter__(self) -> "Board":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    @property
    def runner(self) -> str:
        """"sim" or "emu"."""
        return self._b.runner

    @property
    def now(self) -> float:
        """Simulated seconds since power-up."""
        return self._b.now

    def run(self, seconds: float) -> None:
        """Runs the firmware for that long (from its reset entry the first time)."""
        self._b.run_for(seconds)

    def run_until(self, condition: Callable[[], bool], timeout: float,
                  every: float = 0.001, what: str = "the condition") -> float:
        """Runs until condition() is true, asked every `every` simulated seconds; returns the
        simulated time then. ConditionTimeout after `timeout` seconds without it."""
        return self._b.run_until(condition, timeout, every, what)

    def settle(self, timeout: float = 1.0) -> float:
        """Runs until the display bus has rested 100 us: the panel holds a finished frame."""
        return self._b.settle(timeout)

    def wait_pin(self, name: str, level: int, timeout: float) -> float:
        self._b.pin(name)  # an unknown pin is refused before the run
        return self.run_until(lambda: self._b.pin(name) == level, timeout, 0.0001,
                              f"pin {name} at {level}")

    def wait_edges(self, name: str, count: int, timeout: float, edge: str = "both") -> float:
        """Runs until the pin has made `count` more edges of that kind."""
        start = self._b.edges(name, edge)
        return self.run_until(lambda: self._b.edges(name, edge) - start >= count, timeout,
                              0.0001, f"{count} {edge} edges of {name}")

    def wait_uart(self, data: bytes, timeout: float) -> float:
        """Runs until the firmware has sent `data` on UART0 (after what it sent before)."""
        start = len(self._b.uart_sent())
        return self.run_until(lambda: bytes(data) in self._b.uart_sent()[start:], timeout,
                              0.001, f"UART bytes {bytes(data)!r}")

    def wait_variable(self, name: str, value: int, timeout: float) -> float:
        self._b.variable(name)
        return self.run_until(lambda: self._b.variable(name) == value, timeout, 0.001,
                              f"{name} == {value}")

    def call(self, operation: str, *args: int) -> int:
        """Calls a firmware operation of the call monitor's list; its result (0 when none)."""
        return self._b.call(operation, list(args))

    def send_uart(self, data: bytes, at: Optional[float] = None) -> None:
        """The host's terminal sends the bytes at 9600 baud, from simulated second `at`."""
        self._b.send_uart(bytes(data), at)

    @property
    def uart_sent(self) -> bytes:
        return self._b.uart_sent()

    @property
    def clock_time(self) -> datetime.datetime:
        """The time and date the clock chip holds now."""
        return datetime.datetime(*self._b.clock_time())

    @clock_time.setter
    def clock_time(self, when: datetime.datetime) -> None:
        self._b.set_clock_time(when.year, when.month, when.day, when.hour, when.minute,
                               when.second)

    def pin(self, name: str) -> int:
        return self._b.pin(name)

    def edges(self, name: str, edge: str = "both") -> int:
        """Edges ("rising", "falling", "both") of the pin since the board was made."""
        return self._b.edges(name, edge)

    def fault(self, name: str, at: Optional[float] = None) -> None:
        """Puts a fault (as `opterm-sim faults` lists them) on the board, now or from `at`."""
        self._b.fault(name, at)

    def mark(self):
        """A mark of the buses' logs for transactions()."""
        return self._b.mark()

    def transactions(self, mark) -> BusTransactions:
        """The decoded I2C, SPI, UART and display writes since the mark."""
        return self._b.since(mark)

    @contextmanager
    def trace(self, path: PathLike, groups: str = "") -> Iterator[None]:
        """A VCD trace of the wires (groups as --trace takes them) while the block runs."""
        resume = self._evidence_running
        self.stop_evidence()  # one trace at a time: the evidence starts again afterwards
        try:
            self._b.start_trace(os.fspath(path), groups)
        except OptermError:
            if resume:
                self.record_evidence(self._evidence)
            raise
        try:
            yield
        finally:
            self._b.stop_trace()
            if resume:
                self.record_evidence(self._evidence)

    def record_evidence(self, path: PathLike) -> None:
        """Records the wires of EVIDENCE_GROUPS into `path` (a trace() pauses it) for
        evidence_trace(); the pytest plugin's board fixture does this for every test."""
        self._evidence = os.fspath(path)
        self._b.start_trace(self._evidence, self.EVIDENCE_GROUPS)
        self._evidence_running = True

    def stop_evidence(self) -> None:
        if self._evidence_running:
            self._evidence_running = False
            self._b.stop_trace()

    def evidence_trace(self, path: PathLike, seconds: float = 0.1) -> None:
        """Writes the last `seconds` of the recorded evidence to `path` as a VCD."""
        if self._evidence is None:
            raise OptermError("no evidence is being recorded")
        self.stop_evidence()
        write_vcd_window(self._evidence, os.fspath(path), max(0.0, self.now - seconds))

    def variable(self, name: str) -> int:
        """A firmware variable's value, little-endian (emu: any symbol of the image)."""
        return self._b.variable(name)

    def variable_bytes(self, name: str) -> bytes:
        return self._b.variable_bytes(name)

    def save_state(self, path: PathLike) -> None:
        """Writes the board's and the processor's whole state to `path`: emu at any instant (and
        `opterm-emu run ELF --load-state FILE --gdb PORT` opens it in GDB), sim between calls
        only (NotInThisRunner while a run holds the firmware mid-step)."""
        self._b.save_state(os.fspath(path))

    def load_state(self, path: PathLike) -> None:
        """Puts a state that save_state of this runner and build wrote back: the firmware goes on
        from there (sim: with calls; a run then starts from the reset entry, as after calls).
        BoardFileError for a file that is no such state, NotInThisRunner while a run holds the
        host-built firmware."""
        self._b.load_state(os.fspath(path))

    def start_coverage(self) -> None:
        """Counts the image's executed instructions from now on (emu only: NotInThisRunner on
        the host-built firmware)."""
        self._b.start_coverage()

    def write_coverage(self, path: PathLike, test_name: str = "") -> None:
        """Writes what start_coverage counted as LCOV line and branch data to `path`, as
        opterm-emu --coverage does; BoardFileError for an image without a line table."""
        self._b.write_coverage(os.fspath(path), test_name)

    def summary(self) -> str:
        return self._b.summary()


def assert_panel_matches(board: Board, golden: PathLike,
                         region: Optional[Tuple[int, int, int, int]] = None,
                         tolerance: int = 0, update: bool = False,
                         evidence: Optional[PathLike] = None,
                         update_hint: str = "update=True writes it") -> None:
    """Compares the panel with the golden PNG `golden` (inside region (x, y, width, height),
    a colour channel may differ by `tolerance`).

    PanelMismatch when it differs, naming the count and bounding box of differing pixels, with
    EVIDENCE.actual.png, .expected.png and .diff.png written; PanelMismatch too when the golden
    is missing, unless `update` writes it (then also when it differs).
    """
    verdict, message, _, _ = board._b.check_panel(
        os.fspath(golden), region, tolerance, update,
        "" if evidence is None else os.fspath(evidence))
    if verdict == "missing":
        raise PanelMismatch(f"{message} ({update_hint})")
    if verdict == "differs":
        raise PanelMismatch(message)
