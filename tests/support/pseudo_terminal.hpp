// A pseudo-terminal for tests of what tools do with a terminal: the controlling side, the
// terminal side (a tty as a user's would be) and its name. Made with posix_openpt rather than
// <pty.h>, whose <termios.h> macros (CR0, ...) clash with register names in unity builds.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace test_support {

class PseudoTerminal {
  public:
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
            const char* slave_name = ::ptsname(master_);
            name_ = slave_name != nullptr ? slave_name : "";
            slave_ = name_.empty() ? -1 : ::open(name_.c_str(), O_RDWR | O_NOCTTY);
        }
    }
    ~PseudoTerminal() {
        close_slave();
        close_master();
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    // The side a program reads what is typed from; its name as a user would give it.
    int slave() const { return slave_; }
    const std::string& name() const { return name_; }
    // Types `text` (in canonical mode a line reaches the reader at its newline).
    bool type(const std::string& text) const {
        return ::write(master_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    void close_slave() {
        if (slave_ >= 0) {
            ::close(slave_);
            slave_ = -1;
        }
    }
    // Hangs up: the terminal's reader sees its end.
    void close_master() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string name_;
};

}  // namespace test_support
