#include "tools/opterm-emu/coverage_option.hpp"

#include "tools/lib/command_line/option_value.hpp"

namespace opterm_emu {

bool take_coverage_option(std::vector<std::string>& args, std::optional<std::string>& path,
                          std::string& error) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--coverage") {
            rest.push_back(args[i]);
            continue;
        }
        if (path) {
            error = "--coverage is given twice";
            return false;
        }
        std::string value;
        if (!command_line::take_option_value(args, i, "a file name", value, error)) {
            return false;
        }
        path = value;
    }
    args = std::move(rest);
    return true;
}

command_line::ExitStatus CoverageRecording::prepare(const std::optional<std::string>& path,
                                                    const std::string& image_path,
                                                    const std::string& command, std::ostream& err) {
    command_ = command;
    path_ = path;
    if (!path) {
        return command_line::ExitStatus::Success;
    }
    std::string error;
    file_ = image_coverage::CoverageFile::prepare(image_path, *path, error);
    if (!file_) {
        return command_line::fail(err, command, "--coverage: " + error,
                                  command_line::ExitStatus::BadArguments);
    }
    return command_line::ExitStatus::Success;
}

void CoverageRecording::add_paths(command_line::CommandPaths& paths) const {
    add_coverage_path(path_, paths);
}

void add_coverage_path(const std::optional<std::string>& path, command_line::CommandPaths& paths) {
    if (path) {
        paths.written("--coverage", *path);
    }
}

command_line::ExitStatus CoverageRecording::start(emulator::Emulator& emulator,
                                                  std::ostream& err) const {
    std::string error;
    if (file_ && !emulator.set_coverage(true, error)) {
        return command_line::fail(err, command_, "--coverage: " + error,
                                  command_line::ExitStatus::Failed);
    }
    return command_line::ExitStatus::Success;
}

command_line::ExitStatus CoverageRecording::finish(const emulator::Emulator& emulator,
                                                   const elf::ElfImage& image,
                                                   command_line::ExitStatus status,
                                                   std::ostream& err) const {
    if (!file_ || emulator.coverage() == nullptr) {
        return status;
    }
    if (const std::string failed = file_->write(*emulator.coverage(), image, command_);
        !failed.empty()) {
        command_line::fail(err, command_, "--coverage: " + failed,
                           command_line::ExitStatus::Failed);
        return command_line::ExitStatus::Failed;
    }
    return status;
}

}  // namespace opterm_emu
