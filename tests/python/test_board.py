"""Behaviour of the firmware on the bench board, in the runners that --runner names."""

from __future__ import annotations

import datetime
import signal
import time
from pathlib import Path

import pytest

import opterm
from opterm.pytest_plugin import make_board

# The start-up waits 10 s, then 1 s, then the display's steps: the main loop runs from about 18 s.
MAIN_LOOP = 18.5
# The start-up sets the clock chip to this instant; the firmware counts from there.
START_UP_TIME = datetime.datetime(2013, 5, 7, 11, 1, 0)
# WREN, then WRITE with a 2-byte address, as the FRAM's data sheet gives them.
FRAM_WREN = 0x06
FRAM_WRITE = 0x02


# The main loop draws the seconds at 4,103 in font 1, text colour 3: black on the grey screen.
SECONDS_PLACE = (0, 95, 60, 30)
BLACK = (0, 0, 0)
GREY = (144, 144, 144)


def seconds_on_panel(board: opterm.Board) -> str:
    """The seconds as the panel shows them, read off its pixels."""
    return board.panel.text(*SECONDS_PLACE).text


def test_reaches_the_main_loop_and_answers_within_a_second(board: opterm.Board) -> None:
    start = time.monotonic()
    board.run(MAIN_LOOP)
    board.settle()
    assert board.clock_time.replace(second=0) == START_UP_TIME
    shown = board.panel.text(*SECONDS_PLACE)
    assert (shown.text, shown.x, shown.y) == ("%02d" % board.clock_time.second, 4, 103)
    assert (shown.foreground, shown.background) == (BLACK, GREY)
    assert board.variable_bytes("temp_char")[:2] == shown.text.encode()
    if board.runner == "sim":
        assert time.monotonic() - start < 1.0


def test_the_seconds_advance_and_wrap_at_midnight(board: opterm.Board) -> None:
    board.run(MAIN_LOOP)
    board.clock_time = datetime.datetime(2024, 2, 29, 23, 59, 58)
    board.run_until(lambda: seconds_on_panel(board) == "59", timeout=2, every=0.005,
                    what="59 on the panel")
    board.run_until(lambda: seconds_on_panel(board) == "00", timeout=2, every=0.005,
                    what="00 on the panel")
    assert board.clock_time.date() == datetime.date(2024, 3, 1)


def test_without_the_clock_chip_the_panel_shows_00(request: pytest.FixtureRequest,
                                                   runner: str) -> None:
    with make_board(request.config, runner, faults=["rtc-absent"]) as b:
        b.run(MAIN_LOOP)
        for _ in range(3):  # whenever a frame shows the seconds, over more than a second
            b.run(0.4)
            b.run_until(lambda: len(seconds_on_panel(b)) == 2, timeout=1, every=0.002)
            assert seconds_on_panel(b) == "00"


def test_fram_contents_survive_into_a_new_board(request: pytest.FixtureRequest, runner: str,
                                                tmp_path: Path) -> None:
    image = tmp_path / "fram.img"
    with make_board(request.config, runner, fram_image=image) as first:
        first.call("Init_SSI1")
        mark = first.mark()
        first.call("write_memory_fram", 0x10, 0xA5)
        sent = [t.sent for t in first.transactions(mark).spi if t.chip == "FRAM"]
        assert bytes([FRAM_WREN]) in sent
        assert bytes([FRAM_WRITE, 0x00, 0x10, 0xA5]) in sent
    assert image.read_bytes()[0x10] == 0xA5
    with make_board(request.config, runner, fram_image=image) as second:
        assert second.fram.read(0x10, 1) == b"\xA5"
        second.call("Init_SSI1")
        assert second.call("read_memory_fram", 0x10) == 0xA5


def test_memories_read_and_write_through_the_chips(board: opterm.Board,
                                                   tmp_path: Path) -> None:
    board.fram.write(0x100, b"\x01\x02\x03")
    board.call("Init_SSI1")
    assert [board.call("read_memory_fram", a) for a in (0x100, 0x101, 0x102)] == [1, 2, 3]
    assert board.flash.read(0, 4) == b"\xFF" * 4  # an erased NOR flash reads all ones
    board.fram.save(tmp_path / "saved.img")
    assert (tmp_path / "saved.img").read_bytes()[0x100:0x103] == b"\x01\x02\x03"


def test_uart_bytes_fed_at_a_time_reach_the_receive_line(board: opterm.Board) -> None:
    board.run(MAIN_LOOP)
    counts_before = board.variable("rx_data")
    board.send_uart(b"\x5A", at=board.now + 0.05)
    board.run(0.02)
    assert board.variable("rx_data") == counts_before  # not sent yet
    mark = board.mark()
    board.run(0.1)
    assert board.transactions(mark).lost == 0


def test_panel_as_pixels_and_png(board: opterm.Board, tmp_path: Path) -> None:
    board.run(MAIN_LOOP)
    board.settle()
    pixels = board.panel.pixels()
    assert pixels.shape == (opterm.PANEL_HEIGHT, opterm.PANEL_WIDTH, 3)
    assert tuple(pixels[5, 7]) == board.panel.pixel(7, 5)
    board.panel.png(tmp_path / "panel.png", scale=2)
    assert (tmp_path / "panel.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_a_trace_window_is_a_complete_vcd(board: opterm.Board, tmp_path: Path) -> None:
    board.run(MAIN_LOOP)
    with board.trace(tmp_path / "window.vcd", groups="i2c2"):
        board.run(0.05)
    text = (tmp_path / "window.vcd").read_text()
    assert "$enddefinitions" in text and "PE4_I2C2_SCL" in text and "PG0" not in text


def test_the_clock_chips_bus_carries_its_reads(board: opterm.Board) -> None:
    board.run(MAIN_LOOP)
    mark = board.mark()
    board.run(0.5)
    events = board.transactions(mark).i2c
    # The clock chip answers at 0x6F: 0xDE to write the register number, 0xDF to read.
    addresses = {e.byte for e in events if e.kind == "address" and e.ack}
    assert addresses == {0xDE, 0xDF}


ERRORS = [
    ("unknown operation", lambda b: b.call("bcd2bim", 1), opterm.UnknownName, "bcd2bin"),
    ("unknown pin", lambda b: b.pin("PX1"), opterm.UnknownName, "PX1"),
    ("unknown fault", lambda b: b.fault("rtc-absnt"), opterm.UnknownName, "rtc-absent"),
    ("unknown variable", lambda b: b.variable("rx_dat"), opterm.UnknownName, "rx_data"),
    ("unknown trace group", lambda b: b.trace("/nonexistent/x.vcd", "i2c9").__enter__(),
     opterm.UnknownName, "i2c9"),
    ("negative run", lambda b: b.run(-1), opterm.OutOfRange, "-1"),
    ("too many arguments", lambda b: b.call("bcd2bin", 1, 2), opterm.OutOfRange, "1 argument"),
    ("argument beyond its type", lambda b: b.call("write_memory_fram", 0, 256), opterm.OutOfRange,
     "256"),
    ("argument beyond a word", lambda b: b.call("bcd2bin", 1 << 32), opterm.OutOfRange,
     "4294967296"),
    ("negative argument", lambda b: b.call("bcd2bin", -1), opterm.OutOfRange, "-1"),
    ("beyond the FRAM", lambda b: b.fram.read(32760, 20), opterm.OutOfRange, "32768"),
    ("sending in the past", lambda b: b.send_uart(b"x", at=-1), opterm.OutOfRange, "-1"),
    ("no such date", lambda b: setattr(b, "clock_time", datetime.datetime(1999, 1, 1)),
     opterm.OutOfRange, "1999"),
    ("pixel off the panel", lambda b: b.panel.pixel(240, 0), opterm.OutOfRange, "240"),
    ("condition never met", lambda b: b.run_until(lambda: False, 0.01), opterm.ConditionTimeout,
     "0.010 s"),
    ("picture into no folder", lambda b: b.panel.png("/proc/none/p.png"),
     opterm.BoardFileError, "panel picture"),
]


@pytest.mark.parametrize("name,action,error,words", ERRORS, ids=[e[0] for e in ERRORS])
def test_each_refusal_is_one_exception(board: opterm.Board, name: str, action, error,
                                       words: str) -> None:
    with pytest.raises(error, match=".*" + words.replace("(", r"\(")):
        action(board)
    assert issubclass(error, opterm.OptermError)
    board.run(0.01)  # the board is still usable


def test_a_second_host_built_board_is_refused_while_one_is_open() -> None:
    with opterm.Board.sim() as first:
        with pytest.raises(opterm.BoardInUse):
            opterm.Board.sim()
        first.run(0.1)
    with opterm.Board.sim() as again:
        again.run(0.1)


def test_a_closed_board_refuses_every_call() -> None:
    made = opterm.Board.sim()
    made.close()
    with pytest.raises(opterm.OptermError, match="closed"):
        made.run(1)


def test_a_power_cut_stops_the_firmware_at_its_instant(request: pytest.FixtureRequest,
                                                       runner: str) -> None:
    with make_board(request.config, runner, faults=["power-cut@19"]) as b:
        with pytest.raises(opterm.FirmwareStopped, match="lost power at 19.000 s"):
            b.run(20)
        with pytest.raises(opterm.FirmwareStopped, match="has stopped"):
            b.call("bcd2bin", 1)


def vcd_changes(path: Path, signal: str) -> list:
    """The instants (ns) at which `signal` changes in a VCD file."""
    lines = path.read_text().splitlines()
    ident = next(line.split()[3] for line in lines
                 if line.startswith("$var") and line.split()[4] == signal)
    times, now = [], 0
    for line in lines[lines.index("$enddefinitions $end") + 1:]:
        if line.startswith("#"):
            now = int(line[1:])
        elif line[1:] == ident and line[0] in "01":
            times.append(now)
    return times


TIMERS = [
    # set-up, its line, the period between edges (80 000 and 1 600 000 cycles at 16 MHz), and
    # how far an edge may stray from it: the cycle at which the handler's store lands, and for
    # timer 1 the delay_us(10) its handler waits before it drives the line high.
    ("Init_Timer0", "PD1_CS_FRAM", 5_000_000, 125, 0.03),
    ("Init_Timer1", "PH4_CS_FLASH", 100_000_000, 20_000, 0.7),
]


@pytest.mark.parametrize("setup,line,period,stray,seconds", TIMERS,
                         ids=[t[0] for t in TIMERS])
def test_the_timers_toggle_their_lines(board: opterm.Board, tmp_path: Path, setup: str,
                                       line: str, period: int, stray: int,
                                       seconds: float) -> None:
    board.call("Init_SSI1")  # PD1 and PH4 are the memories' chip selects: outputs
    with board.trace(tmp_path / "timers.vcd", groups="timers"):
        board.call(setup)
        board.call("delay_ms", int(seconds * 1000))  # the handler runs while the call waits
    changes = vcd_changes(tmp_path / "timers.vcd", line)[1:]  # the first follows the set-up
    assert len(changes) >= 5
    steps = [after - before for before, after in zip(changes, changes[1:])]
    assert all(abs(step - period) <= stray for step in steps), steps
    # Edges of one direction come a whole number of periods apart, to the cycle.
    pairs = [after - before for before, after in zip(changes, changes[2:])]
    assert all(abs(pair - 2 * period) <= 125 for pair in pairs), pairs


def test_a_received_byte_reaches_rx_data(board: opterm.Board) -> None:
    board.call("Init_UART0")  # 9600 baud, the receive time-out interrupt
    board.send_uart(b"\x41", at=board.now + 0.001)
    board.call("delay_ms", 2)  # the byte arrives after 1 ms + 1.04 ms, its time-out 3.3 ms later
    assert board.variable("rx_data") == 0
    board.call("delay_ms", 10)
    assert board.variable("rx_data") == 0x41


def test_a_signal_handler_ends_a_long_run(board: opterm.Board) -> None:
    class Stop(Exception):
        pass

    def stop(signum: int, frame: object) -> None:
        raise Stop()

    previous = signal.signal(signal.SIGALRM, stop)
    try:
        signal.setitimer(signal.ITIMER_REAL, 0.2)
        with pytest.raises(Stop):
            board.run(opterm.MAX_SECONDS)  # hours of wall time, were it not ended
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    held_at = board.now
    assert 0 < held_at < 600
    board.run(0.5)  # the board goes on from where the run ended
    assert board.now == pytest.approx(held_at + 0.5, abs=1e-6)
