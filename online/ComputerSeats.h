// Computer players at an online table. The host's program gives each empty
// seat of its table to a thread of its own, whose own connection takes the
// seat with the computer flag and then only waits: every program at the
// table plays the computer seats itself. A thread ends when its seat or the
// host's seat at that table is freed, when its connection closes or fails,
// when its seat is not given to it, or when the host's program asks.
#pragma once

#include "lib/LwHandle.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

struct ComputerSeatParams {
    std::wstring server;       // the SERVER option
    wchar_t name[16] = {};     // the computer player's name
    unsigned seat = 0;         // lobby seat 0 to 3
    unsigned table = 0;        // 1 to 32
    unsigned gameIndex = 0;    // the port
    unsigned hostSeat = 0;     // the lobby seat the host held when it added the players
    HANDLE stop = nullptr;     // set when the host's program ends the thread; not owned
};

// The thread procedure; it owns and frees its ComputerSeatParams.
DWORD WINAPI ComputerSeatThreadProc(LPVOID params);

class ComputerSeats {
public:
    static constexpr SIZE_T kStackBytes = 128 * 1024;
    // A seat take that the server does not echo within this is refused.
    static constexpr DWORD kSeatEchoMs = 10000;
    // How often a thread looks at its stop request while it waits.
    static constexpr DWORD kStopCheckMs = 500;
    static constexpr DWORD kExitWaitMs = 2000;

    ComputerSeats() = default;
    // Ends every thread, waiting for them at most kExitWaitMs.
    ~ComputerSeats();
    ComputerSeats(const ComputerSeats&) = delete;
    ComputerSeats& operator=(const ComputerSeats&) = delete;

    // One thread for the seat; false when it could not be started.
    bool Start(const ComputerSeatParams& params);
    // Asks every thread to end, waiting at most `waitMs` for them.
    void StopAll(DWORD waitMs);
    // Threads that have not ended yet.
    std::size_t Running();
    // Until every thread has ended or the time is up; true when none runs.
    bool WaitAll(DWORD waitMs);

private:
    struct Thread {
        LwLibrary::LwKernelHandle handle;
        LwLibrary::LwKernelHandle stop;
    };
    void Reap();

    std::vector<Thread> threads_;
};
