#include "tools/lib/golden/golden_check.hpp"

#include <filesystem>
#include <system_error>

#include "tools/lib/pictures/png_writer.hpp"

namespace golden {

namespace {

bool write(const std::string& path, const pictures::RgbPicture& picture, std::string& error) {
    std::string why;
    if (!pictures::write_png(path, picture.width, picture.height, picture.rgb, &why)) {
        error = "cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace

Check check_against_golden(const pictures::RgbPicture& actual, const CheckRequest& request,
                           std::string& error) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(request.golden, ec);
    std::optional<pictures::RgbPicture> expected;
    if (exists) {
        expected = pictures::read_png(request.golden, error);
        if (!expected) {
            return {Verdict::Differs, {}, error};
        }
        *expected = pictures::unscaled(std::move(*expected), actual.width, actual.height);
    }
    Check check;
    if (expected && expected->width == actual.width && expected->height == actual.height) {
        check.difference = compare(actual, *expected, request.region, request.tolerance);
        if (check.difference.pixels == 0) {
            check.message = "matches " + request.golden;
            return check;
        }
    }
    if (request.update) {
        if (!write(request.golden, actual, error)) {
            return {Verdict::Differs, check.difference, error};
        }
        check.verdict = Verdict::Written;
        check.message = "wrote " + request.golden;
        return check;
    }
    if (!expected) {
        check.verdict = Verdict::Missing;
        check.message = "no golden " + request.golden;
        return check;
    }
    check.verdict = Verdict::Differs;
    if (expected->width != actual.width || expected->height != actual.height) {
        check.difference = {static_cast<std::uint64_t>(actual.width) * actual.height,
                            {0, 0, actual.width, actual.height}};
        check.message = "the golden " + request.golden + " is " + std::to_string(expected->width) +
                        " x " + std::to_string(expected->height) + ", the picture " +
                        std::to_string(actual.width) + " x " + std::to_string(actual.height);
        return check;
    }
    check.message = difference_text(check.difference) + " from " + request.golden;
    if (!request.evidence.empty()) {
        const std::string& e = request.evidence;
        if (!write(e + ".actual.png", actual, error) ||
            !write(e + ".expected.png", *expected, error) ||
            !write(e + ".diff.png",
                   difference_picture(actual, *expected, request.region, request.tolerance),
                   error)) {
            return check;
        }
        check.message += "; pictures: " + e + ".actual.png, .expected.png, .diff.png";
    }
    return check;
}

}  // namespace golden
