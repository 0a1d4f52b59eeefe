#include "tools/opterm-sim/screens_command.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "firmware/app/start_up.hpp"
#include "firmware/display/bus_cycles.hpp"
#include "firmware/display/fills.hpp"
#include "firmware/screens/screens.hpp"
#include "firmware/startup/startup.hpp"
#include "sim/board.hpp"
#include "sim/png_writer.hpp"
#include "sim/runner.hpp"
#include "tools/opterm-sim/contact_sheet.hpp"
#include "tools/opterm-sim/drawing_meter.hpp"

namespace cli {

namespace {

constexpr void (*kScreenFunctions[kScreenCount])() = {
    screen_1_display,  screen_2_display,  screen_3_display,  screen_4_display,  screen_5_display,
    screen_6_display,  screen_7_display,  screen_8_display,  screen_9_display,  screen_10_display,
    screen_11_display, screen_12_display, screen_13_display, screen_14_display, screen_15_display,
    screen_16_display, screen_17_display,
};

constexpr std::uint16_t kStanding = 10000;  // the presentation's Delay_ms count after each screen

// Far beyond the presentation's own length (about half a minute of simulated time): a firmware
// that has not returned by then hangs.
constexpr double kDeadlineSeconds = 600.0;

constexpr int kPanelWidth = sim::DisplayController::kWidth;
constexpr int kPanelHeight = sim::DisplayController::kHeight;

struct Shot {
    int number = 0;
    DrawingFigures figures;
    std::vector<std::uint8_t> panel;
};

// What the firmware run does and collects. The run reaches it through one pointer, since the
// runner takes a plain function as entry.
struct Job {
    sim::Board* board = nullptr;
    int only = 0;  // 0: the whole presentation; 1..17: that screen alone
    std::vector<Shot> shots;
    std::optional<DrawingMeter> meter;
};
Job* g_job = nullptr;

void start_meter(int /*number*/) {
    g_job->meter.emplace(*g_job->board);
}

void take_shot(int number) {
    Shot shot;
    shot.number = number;
    shot.figures = g_job->meter->stop();
    g_job->meter.reset();
    shot.panel = g_job->board->display.panel_rgb();
    g_job->shots.push_back(std::move(shot));
}

// Reset entry of the run: the firmware's variables zeroed, main's start-up up to its second screen
// clear, then the screens.
void job_entry() {
    zero_firmware_ram();
    start_up();
    if (g_job->only == 0) {
        // Static, so that no destructor is left behind if the run is stopped inside a screen.
        static const PresentationHooks kHooks{start_meter, take_shot};
        present_step_by_step(kHooks);
    } else {
        prepare_screen_alone(g_job->only);
        start_meter(g_job->only);
        draw_screen(g_job->only);
        take_shot(g_job->only);
    }
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string padded(std::uint64_t value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%*llu", width, static_cast<unsigned long long>(value));
    return text;
}

std::string picture_name(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "screen-%02d.png", number);
    return name;
}

void print_figures(std::ostream& out, const Shot& shot) {
    const DrawingFigures& f = shot.figures;
    out << "screen " << padded(static_cast<std::uint64_t>(shot.number), 2) << ": "
        << padded(f.rectangles, 5) << " rectangles (" << padded(f.plain_rectangles, 4) << " plain, "
        << padded(f.rectangles - f.plain_rectangles, 5) << " glyph cells and images), "
        << padded(f.pixels, 7) << " pixels written, " << fixed(sim::Clock::seconds(f.cycles), 3)
        << " s simulated (" << fixed(sim::Clock::seconds(f.cycles - f.wait_cycles), 3)
        << " s drawing, " << fixed(sim::Clock::seconds(f.wait_cycles), 3) << " s waiting)\n";
}

// Runs the job on a fresh board; 0 when the firmware returned, else the exit status.
int run_job(Job& job, std::ostream& err) {
    auto board = std::make_unique<sim::Board>();
    job.board = board.get();
    g_job = &job;
    const sim::RunEnd end =
        sim::run_until(*board, sim::Clock::cycles_from_seconds(kDeadlineSeconds), job_entry);
    job.meter.reset();
    g_job = nullptr;
    job.board = nullptr;
    if (end == sim::RunEnd::Parked) {
        err << "opterm-sim: the firmware parked the processor in a fault handler\n";
        return 3;
    }
    if (end == sim::RunEnd::Deadline) {
        err << "opterm-sim: the screens did not finish within " << fixed(kDeadlineSeconds, 0)
            << " s of simulated time\n";
        return 1;
    }
    return 0;
}

bool write_picture(const std::string& path, int width, int height,
                   const std::vector<std::uint8_t>& rgb, std::ostream& err) {
    std::string error;
    if (!sim::write_png(path, width, height, rgb, &error)) {
        err << "opterm-sim: cannot write " << path << ": " << error << "\n";
        return false;
    }
    return true;
}

// "--name VALUE" with a non-empty value; false with a message otherwise.
bool take_value(const Args& args, std::size_t& i, std::string& value, std::string& error) {
    const std::string& name = args[i];
    if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = "option " + name + " needs a value";
        return false;
    }
    value = args[++i];
    return true;
}

std::optional<int> parse_screen_number(const std::string& text) {
    if (text.empty() || text.size() > 2) {
        return std::nullopt;
    }
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > kScreenCount) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

void present_step_by_step(const PresentationHooks& hooks) {
    background_colour();
    rows = 0;
    for (int number = 1; number <= kScreenCount; ++number) {
        if (hooks.starting) {
            hooks.starting(number);
        }
        draw_screen(number);
        if (hooks.shown) {
            hooks.shown(number);
        }
        Delay_ms(kStanding);
    }
}

void prepare_screen_alone(int number) {
    if (number == 1) {
        background_colour();
        rows = 0;
    }
}

void draw_screen(int number) {
    kScreenFunctions[number - 1]();
}

int screens_command(const Args& args, std::ostream& out, std::ostream& err) {
    std::string dir = "out/screens";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--out") {
            std::string error;
            if (!take_value(args, i, dir, error)) {
                err << "opterm-sim screens: " << error << "\n";
                return 2;
            }
        } else {
            err << "opterm-sim screens: unknown argument '" << args[i] << "'\n";
            return 2;
        }
    }

    Job job;
    if (const int status = run_job(job, err); status != 0) {
        return status;
    }

    std::vector<Picture> pictures;
    std::uint64_t total_cycles = 0;
    for (Shot& shot : job.shots) {
        print_figures(out, shot);
        total_cycles += shot.figures.cycles;
        if (!write_picture(dir + "/" + picture_name(shot.number), kPanelWidth, kPanelHeight,
                           shot.panel, err)) {
            return 1;
        }
        pictures.push_back({shot.number, std::move(shot.panel)});
    }
    const ContactSheet sheet = make_contact_sheet(pictures, kPanelWidth, kPanelHeight);
    const std::string sheet_path = dir + "/contact-sheet.png";
    if (!write_picture(sheet_path, sheet.width, sheet.height, sheet.rgb, err)) {
        return 1;
    }
    out << job.shots.size() << " screens drawn in " << fixed(sim::Clock::seconds(total_cycles), 3)
        << " s simulated; rectangles counted on the display bus\n"
        << "pictures: " << dir << "/screen-01.png .. " << picture_name(kScreenCount) << ", "
        << sheet_path << "\n";
    return 0;
}

int screen_command(const Args& args, std::ostream& out, std::ostream& err) {
    std::optional<int> number;
    std::string png;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--png") {
            std::string error;
            if (!take_value(args, i, png, error)) {
                err << "opterm-sim screen: " << error << "\n";
                return 2;
            }
        } else if (!number) {
            number = parse_screen_number(args[i]);
            if (!number) {
                err << "opterm-sim screen: the screen number is 1 to " << kScreenCount << ", not '"
                    << args[i] << "'\n";
                return 2;
            }
        } else {
            err << "opterm-sim screen: unknown argument '" << args[i] << "'\n";
            return 2;
        }
    }
    if (!number) {
        err << "opterm-sim screen: which screen? give a number from 1 to " << kScreenCount << "\n";
        return 2;
    }
    if (png.empty()) {
        png = "out/" + picture_name(*number);
    }

    Job job;
    job.only = *number;
    if (const int status = run_job(job, err); status != 0) {
        return status;
    }
    const Shot& shot = job.shots.front();
    print_figures(out, shot);
    if (!write_picture(png, kPanelWidth, kPanelHeight, shot.panel, err)) {
        return 1;
    }
    out << "panel picture: " << png << "\n";
    return 0;
}

}  // namespace cli
