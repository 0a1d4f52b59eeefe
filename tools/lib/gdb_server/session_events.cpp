#include "tools/lib/gdb_server/session_events.hpp"

#include "tools/lib/gdb_server/registers.hpp"
#include "tools/lib/gdb_server/target_memory.hpp"

namespace gdb_server {

bool changes_image(const SessionEvent& event) {
    switch (event.kind) {
        case SessionEvent::Kind::MemoryWrite:
        case SessionEvent::Kind::RegisterWrite:
        case SessionEvent::Kind::RegistersWrite:
        case SessionEvent::Kind::Reset:
            return true;
        case SessionEvent::Kind::Halt:
        case SessionEvent::Kind::Detach:
        case SessionEvent::Kind::Kill:
            break;
    }
    return false;
}

void replay_session_event(const SessionEvent& event, emulator::Emulator& emulator,
                          sim::Board& board) {
    switch (event.kind) {
        case SessionEvent::Kind::MemoryWrite: {
            TargetMemory memory(emulator.cpu(), board.bus);
            memory.write(event.place, event.bytes);
            break;
        }
        case SessionEvent::Kind::RegisterWrite: {
            std::uint64_t value = 0;
            for (std::size_t i = 0; i < event.bytes.size() && i < 8; ++i) {
                value |= std::uint64_t{event.bytes[i]} << (8 * i);
            }
            write_register(emulator, event.place, value);
            break;
        }
        case SessionEvent::Kind::RegistersWrite:
            write_all_registers(emulator, event.bytes);
            break;
        case SessionEvent::Kind::Reset:
            emulator.reset();
            break;
        case SessionEvent::Kind::Halt:
        case SessionEvent::Kind::Detach:
        case SessionEvent::Kind::Kill:
            break;
    }
}

}  // namespace gdb_server
