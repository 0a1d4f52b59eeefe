// The `opterm._bench` extension: the bench board (tools/lib/bench) for Python, with each refusal
// turned into one Python exception of its kind. The package's __init__.py puts the Pythonic face
// on it; nothing here does work of its own beyond converting values.
#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <tuple>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/lib/bench/bench_board.hpp"
#include "tools/lib/bench/bench_error.hpp"
#include "tools/lib/bench/vcd_window.hpp"
#include "tools/lib/operation_table/operation_table.hpp"
#include "tools/lib/panel_text/text_reader.hpp"
#include "tools/opterm-emu/bench_image_processor.hpp"
#include "tools/opterm-sim/bench_host_processor.hpp"

namespace py = pybind11;

namespace {

struct PythonErrors {
    PyObject* base = nullptr;
    PyObject* bad_name = nullptr;
    PyObject* bad_range = nullptr;
    PyObject* timeout = nullptr;
    PyObject* stopped = nullptr;
    PyObject* in_use = nullptr;
    PyObject* file = nullptr;
    PyObject* mismatch = nullptr;  // raised by the package, not by the board
    PyObject* not_here = nullptr;
};
PythonErrors g_errors;

PyObject* new_error(py::module_& m, const char* name, PyObject* also, const char* doc) {
    PyObject* bases = also == nullptr ? g_errors.base : PyTuple_Pack(2, g_errors.base, also);
    const std::string qualified = std::string("opterm.") + name;
    PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases, nullptr);
    if (type == nullptr) {
        throw py::error_already_set();
    }
    m.add_object(name, py::handle(type));
    return type;
}

PyObject* python_error(bench::ErrorKind kind) {
    switch (kind) {
        case bench::ErrorKind::BadName:
            return g_errors.bad_name;
        case bench::ErrorKind::BadRange:
            return g_errors.bad_range;
        case bench::ErrorKind::Timeout:
            return g_errors.timeout;
        case bench::ErrorKind::FirmwareStopped:
            return g_errors.stopped;
        case bench::ErrorKind::BoardInUse:
            return g_errors.in_use;
        case bench::ErrorKind::NotInThisRunner:
            return g_errors.not_here;
        case bench::ErrorKind::File:
            break;
    }
    return g_errors.file;
}

[[noreturn]] void out_of_range(const std::string& message) {
    throw bench::BenchError(bench::ErrorKind::BadRange, message);
}

std::uint32_t word(std::int64_t value, const char* what) {
    if (value < 0 || value > 0xFFFFFFFFLL) {
        out_of_range(std::string(what) + " must be 0 .. 0xFFFFFFFF, not " + std::to_string(value));
    }
    return static_cast<std::uint32_t>(value);
}

bench::Memory memory_named(const std::string& name) {
    if (name == "fram") {
        return bench::Memory::Fram;
    }
    if (name == "flash") {
        return bench::Memory::Flash;
    }
    static constexpr std::string_view kNames[] = {"fram", "flash"};
    bench::fail_unknown("memory", name, kNames);
}

bench::Edge edge_named(const std::string& name) {
    if (name == "rising") {
        return bench::Edge::Rising;
    }
    if (name == "falling") {
        return bench::Edge::Falling;
    }
    if (name == "both") {
        return bench::Edge::Both;
    }
    static constexpr std::string_view kNames[] = {"rising", "falling", "both"};
    bench::fail_unknown("edge", name, kNames);
}

py::bytes as_bytes(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<std::uint8_t> from_bytes(const py::bytes& data) {
    const std::string text = data;
    return {text.begin(), text.end()};
}

// Python's signal handlers run between the steps of a long run, so that Ctrl-C (KeyboardInterrupt)
// or a handler's exception ends it.
std::unique_ptr<bench::BenchBoard> with_signals(std::unique_ptr<bench::BenchBoard> board) {
    board->set_between_steps([] {
        if (PyErr_CheckSignals() != 0) {
            throw py::error_already_set();
        }
    });
    return board;
}

py::tuple colour(const panel_text::Colour& c) {
    return py::make_tuple(c.red, c.green, c.blue);
}

bench::BoardSetup board_setup(std::optional<std::string> fram_image,
                              std::optional<std::string> flash_image, bool image_snapshot,
                              std::vector<std::string> faults) {
    return {std::move(fram_image), std::move(flash_image), image_snapshot, std::move(faults)};
}

}  // namespace

PYBIND11_MODULE(_bench, m) {
    m.doc() = "The opterm bench board; use the opterm package, not this module.";
    g_errors.base = PyErr_NewExceptionWithDoc(
        "opterm.OptermError", "Every refusal of the opterm bench.", nullptr, nullptr);
    m.add_object("OptermError", py::handle(g_errors.base));
    g_errors.bad_name = new_error(m, "UnknownName", PyExc_LookupError,
                                  "No operation, pin, fault, variable or memory of that name.");
    g_errors.bad_range =
        new_error(m, "OutOfRange", PyExc_ValueError, "A number outside what the call takes.");
    g_errors.timeout = new_error(m, "ConditionTimeout", PyExc_TimeoutError,
                                 "A condition not met within its time limit.");
    g_errors.stopped = new_error(m, "FirmwareStopped", PyExc_RuntimeError,
                                 "The firmware faulted, parked the processor or lost power.");
    g_errors.in_use = new_error(m, "BoardInUse", PyExc_RuntimeError,
                                "A second host-built board while one is open.");
    g_errors.mismatch = new_error(m, "PanelMismatch", PyExc_AssertionError,
                                  "The panel differs from its golden picture, or it has none.");
    g_errors.file =
        new_error(m, "BoardFileError", PyExc_OSError, "A file that cannot be read or written.");
    g_errors.not_here =
        new_error(m, "NotInThisRunner", PyExc_NotImplementedError,
                  "What only the other runner does (the image's coverage, a state mid-run).");
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) {
                std::rethrow_exception(thrown);
            }
        } catch (const bench::BenchError& e) {
            PyErr_SetString(python_error(e.kind()), e.what());
        }
    });

    m.attr("DEFAULT_ELF") = OPTERM_TARGET_ELF_DEFAULT;
    m.attr("MAX_SECONDS") = bench::BenchBoard::kMaxSeconds;

    py::class_<bench::BusMark>(m, "BusMark");
    py::class_<bench::I2cEvent>(m, "I2cEvent")
        .def_readonly("kind", &bench::I2cEvent::kind)
        .def_readonly("byte", &bench::I2cEvent::byte)
        .def_readonly("ack", &bench::I2cEvent::ack)
        .def_readonly("time", &bench::I2cEvent::time)
        .def("__repr__", [](const bench::I2cEvent& e) {
            return "I2cEvent(" + e.kind + ", 0x" +
                   py::str("{:02X}").format(e.byte).cast<std::string>() +
                   (e.ack ? ", ack)" : ", nack)");
        });
    py::class_<bench::SpiTransaction>(m, "SpiTransaction")
        .def_readonly("chip", &bench::SpiTransaction::chip)
        .def_property_readonly("sent",
                               [](const bench::SpiTransaction& t) { return as_bytes(t.sent); })
        .def_property_readonly("received",
                               [](const bench::SpiTransaction& t) { return as_bytes(t.received); })
        .def_readonly("selected", &bench::SpiTransaction::selected)
        .def_readonly("deselected", &bench::SpiTransaction::deselected);
    py::class_<bench::DisplayWrite>(m, "DisplayWrite")
        .def_readonly("register", &bench::DisplayWrite::reg)
        .def_readonly("value", &bench::DisplayWrite::value);
    py::class_<bench::BusTransactions>(m, "BusTransactions")
        .def_readonly("i2c", &bench::BusTransactions::i2c)
        .def_readonly("spi", &bench::BusTransactions::spi)
        .def_property_readonly("uart",
                               [](const bench::BusTransactions& t) { return as_bytes(t.uart); })
        .def_readonly("display", &bench::BusTransactions::display)
        .def_readonly("lost", &bench::BusTransactions::lost);

    py::class_<panel_text::TextRun>(m, "TextRun")
        .def_readonly("text", &panel_text::TextRun::text)
        .def_readonly("font", &panel_text::TextRun::font)
        .def_readonly("x", &panel_text::TextRun::x)
        .def_readonly("y", &panel_text::TextRun::y)
        .def_readonly("width", &panel_text::TextRun::width)
        .def_readonly("height", &panel_text::TextRun::height)
        .def_property_readonly("foreground",
                               [](const panel_text::TextRun& r) { return colour(r.foreground); })
        .def_property_readonly("background",
                               [](const panel_text::TextRun& r) { return colour(r.background); })
        .def("__repr__", [](const panel_text::TextRun& r) {
            return "TextRun(" + py::repr(py::str(r.text)).cast<std::string>() + ")";
        });

    py::class_<bench::BenchBoard>(m, "BenchBoard")
        .def_static(
            "sim",
            [](std::optional<std::string> fram, std::optional<std::string> flash, bool snapshot,
               std::vector<std::string> faults) {
                return with_signals(std::make_unique<bench::BenchBoard>(
                    opterm_sim::make_bench_host_processor(),
                    board_setup(std::move(fram), std::move(flash), snapshot, std::move(faults))));
            },
            py::arg("fram_image"), py::arg("flash_image"), py::arg("image_snapshot"),
            py::arg("faults"))
        .def_static(
            "emu",
            [](const std::string& elf, std::optional<std::string> fram,
               std::optional<std::string> flash, bool snapshot, std::vector<std::string> faults) {
                return with_signals(std::make_unique<bench::BenchBoard>(
                    opterm_emu::make_bench_image_processor(elf),
                    board_setup(std::move(fram), std::move(flash), snapshot, std::move(faults))));
            },
            py::arg("elf"), py::arg("fram_image"), py::arg("flash_image"),
            py::arg("image_snapshot"), py::arg("faults"))
        .def_property_readonly("runner",
                               [](const bench::BenchBoard& b) { return std::string(b.runner()); })
        .def_property_readonly("now", &bench::BenchBoard::now)
        .def("run_for", &bench::BenchBoard::run_for)
        .def("run_until",
             [](bench::BenchBoard& b, const std::function<bool()>& condition, double timeout,
                double every,
                const std::string& what) { return b.run_until(condition, timeout, every, what); })
        .def("settle", &bench::BenchBoard::settle)
        .def("call",
             [](bench::BenchBoard& b, const std::string& name,
                const std::vector<std::int64_t>& args) {
                 std::vector<std::uint32_t> words(args.size());
                 std::transform(args.begin(), args.end(), words.begin(),
                                [](std::int64_t a) { return word(a, "an argument"); });
                 return b.call(name, words);
             })
        .def("send_uart", [](bench::BenchBoard& b, const py::bytes& data,
                             std::optional<double> at) { b.send_uart(from_bytes(data), at); })
        .def("uart_sent", [](const bench::BenchBoard& b) { return as_bytes(b.uart_sent()); })
        .def("set_clock_time",
             [](bench::BenchBoard& b, unsigned year, unsigned month, unsigned day, unsigned hour,
                unsigned minute, unsigned second) {
                 b.set_clock_time({year, month, day, hour, minute, second});
             })
        .def("clock_time",
             [](const bench::BenchBoard& b) {
                 const bench::ClockTime t = b.clock_time();
                 return py::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
             })
        .def("memory_size",
             [](const bench::BenchBoard& b, const std::string& memory) {
                 return b.memory_size(memory_named(memory));
             })
        .def("read_memory",
             [](const bench::BenchBoard& b, const std::string& memory, std::int64_t address,
                std::int64_t length) {
                 return as_bytes(b.read_memory(memory_named(memory), word(address, "the address"),
                                               word(length, "the length")));
             })
        .def("write_memory",
             [](bench::BenchBoard& b, const std::string& memory, std::int64_t address,
                const py::bytes& data) {
                 b.write_memory(memory_named(memory), word(address, "the address"),
                                from_bytes(data));
             })
        .def("save_image",
             [](const bench::BenchBoard& b, const std::string& memory, const std::string& path) {
                 b.save_image(memory_named(memory), path);
             })
        .def("load_image",
             [](bench::BenchBoard& b, const std::string& memory, const std::string& path) {
                 b.load_image(memory_named(memory), path);
             })
        .def("pin", &bench::BenchBoard::pin)
        .def("edges", [](const bench::BenchBoard& b, const std::string& name,
                         const std::string& edge) { return b.edges(name, edge_named(edge)); })
        .def("panel_rgb", [](const bench::BenchBoard& b) { return as_bytes(b.panel_rgb()); })
        .def("write_panel_png", &bench::BenchBoard::write_panel_png)
        .def("panel_text",
             [](const bench::BenchBoard& b, int x, int y, int width, int height) {
                 return b.panel_text({x, y, width, height});
             })
        .def("check_panel",
             [](const bench::BenchBoard& b, const std::string& golden_path,
                std::optional<std::tuple<int, int, int, int>> region, int tolerance, bool update,
                const std::string& evidence) {
                 golden::CheckRequest request{golden_path, std::nullopt, tolerance, update,
                                              evidence};
                 if (region) {
                     const auto [x, y, w, h] = *region;
                     request.region = golden::Area{x, y, w, h};
                 }
                 const golden::Check check = b.check_panel(request);
                 static constexpr const char* kVerdicts[] = {"same", "differs", "missing",
                                                             "written"};
                 const auto& box = check.difference.box;
                 return py::make_tuple(kVerdicts[static_cast<int>(check.verdict)], check.message,
                                       check.difference.pixels,
                                       py::make_tuple(box.x, box.y, box.width, box.height));
             })
        .def("fault", &bench::BenchBoard::fault)
        .def("mark", &bench::BenchBoard::mark)
        .def("since", &bench::BenchBoard::since)
        .def("start_trace", &bench::BenchBoard::start_trace)
        .def("stop_trace", &bench::BenchBoard::stop_trace)
        .def("variable", &bench::BenchBoard::variable)
        .def("save_state", &bench::BenchBoard::save_state, py::arg("path"))
        .def("load_state", &bench::BenchBoard::load_state, py::arg("path"))
        .def("start_coverage", &bench::BenchBoard::start_coverage)
        .def("write_coverage", &bench::BenchBoard::write_coverage, py::arg("path"),
             py::arg("test_name"))
        .def("variable_bytes",
             [](const bench::BenchBoard& b, const std::string& name) {
                 return as_bytes(b.variable_bytes(name));
             })
        .def("summary", &bench::BenchBoard::summary);

    m.def("write_vcd_window", [](const std::string& from, const std::string& to, double seconds) {
        if (const std::string failed = bench::write_vcd_window(
                from, to, sim::Clock::nanoseconds(sim::Clock::cycles_from_seconds(seconds)));
            !failed.empty()) {
            throw bench::BenchError(bench::ErrorKind::File, failed);
        }
    });
    m.def("operations", [] {
        const auto operations = operation_table::firmware_operations();
        std::vector<std::string> names(operations.size());
        std::transform(
            operations.begin(), operations.end(), names.begin(),
            [](const operation_table::FirmwareOperation& o) { return std::string(o.name); });
        return names;
    });
}
