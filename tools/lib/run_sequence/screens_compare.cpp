#include "tools/lib/run_sequence/screens_compare.hpp"

#include <filesystem>
#include <ostream>
#include <system_error>

#include "sim/chips/display_controller.hpp"
#include "tools/lib/golden/golden_check.hpp"
#include "tools/lib/pictures/png_writer.hpp"
#include "tools/lib/run_sequence/screen_pictures.hpp"

namespace run_sequence {

namespace {

constexpr int kWidth = sim::DisplayController::kWidth;
constexpr int kHeight = sim::DisplayController::kHeight;

std::string stem_of(int number) {
    std::string name = screen_picture_name(number);
    return name.substr(0, name.size() - 4);  // without ".png"
}

}  // namespace

std::string compare_problem(const CompareRequest& request) {
    if (!request.dir) {
        return request.update ? "--update goes with --compare DIR" : "";
    }
    std::error_code ec;
    if (request.update && !std::filesystem::exists(*request.dir, ec)) {
        return "";
    }
    if (!std::filesystem::is_directory(*request.dir, ec)) {
        return "--compare: " + *request.dir + " is no folder of golden pictures";
    }
    return "";
}

command_line::ExitStatus compare_screens(const std::vector<pictures::Picture>& shots,
                                         const CompareRequest& request, const std::string& out_dir,
                                         std::string_view program, std::ostream& out,
                                         std::ostream& err) {
    const std::string who = std::string(program) + " screens";
    std::error_code ec;
    if (request.update) {
        std::filesystem::create_directories(*request.dir, ec);
    }
    std::vector<pictures::Picture> differences;
    int differing = 0;
    int missing = 0;
    int written = 0;
    for (const pictures::Picture& shot : shots) {
        const std::string golden_path = *request.dir + "/" + screen_picture_name(shot.number);
        std::string error;
        const golden::Check check = golden::check_against_golden(
            {kWidth, kHeight, shot.rgb},
            {golden_path, std::nullopt, 0, request.update, out_dir + "/" + stem_of(shot.number)},
            error);
        if (!error.empty()) {
            return command_line::fail(err, who, error, command_line::ExitStatus::Failed);
        }
        switch (check.verdict) {
            case golden::Verdict::Same:
                continue;
            case golden::Verdict::Written:
                ++written;
                continue;
            case golden::Verdict::Missing:
                ++missing;
                differences.push_back(shot);
                break;
            case golden::Verdict::Differs: {
                ++differing;
                std::string unread;
                const auto expected = pictures::read_png(golden_path, unread);
                if (expected && expected->width == kWidth && expected->height == kHeight) {
                    differences.push_back(
                        {shot.number, golden::difference_picture({kWidth, kHeight, shot.rgb},
                                                                 *expected, std::nullopt, 0)
                                          .rgb});
                } else {
                    differences.push_back(shot);
                }
                break;
            }
        }
        out << "screen " << (shot.number < 10 ? "0" : "") << shot.number << ": " << check.message
            << (check.verdict == golden::Verdict::Missing ? " (--update writes it)" : "") << "\n";
    }
    if (request.update) {
        out << "goldens: " << written << " written in " << *request.dir << ", "
            << shots.size() - static_cast<std::size_t>(written) << " already matching\n";
        return command_line::ExitStatus::Success;
    }
    if (differences.empty()) {
        out << "compared with " << *request.dir << ": all " << shots.size() << " screens match\n";
        return command_line::ExitStatus::Success;
    }
    const pictures::ContactSheet sheet = pictures::make_contact_sheet(differences, kWidth, kHeight);
    const std::string sheet_path = out_dir + "/differences.png";
    std::string error;
    if (!pictures::write_png(sheet_path, sheet.width, sheet.height, sheet.rgb, &error)) {
        return command_line::fail(err, who, "cannot write " + sheet_path + ": " + error,
                                  command_line::ExitStatus::Failed);
    }
    out << "compared with " << *request.dir << ": " << differing << " differ, " << missing
        << " without a golden; differences: " << sheet_path << "\n";
    return command_line::ExitStatus::Failed;
}

}  // namespace run_sequence
