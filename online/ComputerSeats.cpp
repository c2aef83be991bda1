/*
 * Holds seats for computer players, with one thread and one connection to a seat. Start gives the
 * thread its own copy of the parameters and a stop event; HoldSeat asks for the seat, waits for
 * the echo and then reads frames until there is a reason to leave. threads_ has no lock, so one
 * thread must make all calls on a ComputerSeats, and Reap drops an entry once its thread has
 * ended.
 */
#include "online/ComputerSeats.h"

#include "online/LwSockClient.h"
#include "online/OnlineFrames.h"
#include "online/Protocol.h"

#include <cwchar>
#include <memory>
#include <new>

using namespace LwLibrary;

namespace {

bool StopAsked(HANDLE stop)
{
    return stop && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0;
}

// Takes the seat and waits until the thread's end; see ComputerSeats.h.
void HoldSeat(const ComputerSeatParams& p)
{
    LwSockClient client;
    if (StopAsked(p.stop) || !client.Connect(p.server.c_str(), ServerPortWord(p.gameIndex)))
        return;
    client.SetFrameMarker(kFrameMarker);
    // A seat that cannot be asked for would be waited for in vain.
    if (!SendEmptyFrame(client, kMsgTableList) ||
        !SendSeatFrame(client, kMsgSeatTake, p.name, p.table, p.seat, true))
        return;
    const DWORD asked = GetTickCount();
    bool seated = false;
    for (;;) {
        // The echo limit counts until the seat is confirmed; after that just a stop request, a
        // frame or a lost connection ends the wait. The unsigned difference stays right when the
        // tick count wraps.
        if (StopAsked(p.stop) || (!seated && GetTickCount() - asked >= ComputerSeats::kSeatEchoMs))
            return;
        if (!client.Receive(ComputerSeats::kStopCheckMs)) {
            if (client.LastError() == kSockTimedOut)
                continue;
            return; // closed, failed or broken
        }
        while (const std::uint8_t* frame = client.NextFrame()) {
            const FrameHeader header = ReadFrameHeader(frame);
            SeatRecord record;
            if ((header.type != kMsgSeatTake && header.type != kMsgSeatLeave) ||
                !ParseSeatRecord(frame + kFrameHeaderSize, header.length, record) || record.table != p.table)
                continue;
            // With seat 2 and the host in seat 0, a leave of seat 1 changes nothing, while a leave
            // of 0 or 2 ends the thread.
            if (header.type == kMsgSeatTake) {
                if (record.seat != p.seat)
                    continue;
                if (!record.computer || std::wcscmp(record.name.text, p.name) != 0)
                    return; // someone else has the seat
                seated = true;
            } else if (record.seat == p.seat || record.seat == p.hostSeat) {
                return;
            }
        }
        if (client.IsBroken())
            return;
    }
}

} // namespace

DWORD WINAPI ComputerSeatThreadProc(LPVOID raw)
{
    std::unique_ptr<ComputerSeatParams> params(static_cast<ComputerSeatParams*>(raw));
    try {
        if (params)
            HoldSeat(*params);
    } catch (...) {
        // Nothing leaves a thread procedure; the connection is closed.
    }
    return 0;
}

ComputerSeats::~ComputerSeats()
{
    StopAll(kExitWaitMs);
    // A thread still running keeps looking at its event: it stays open.
    for (Thread& thread : threads_)
        thread.stop.Release();
}

bool ComputerSeats::Start(const ComputerSeatParams& params)
{
    Reap();
    Thread thread;
    thread.stop.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!thread.stop)
        return false;
    std::unique_ptr<ComputerSeatParams> copy(new (std::nothrow) ComputerSeatParams(params));
    if (!copy)
        return false;
    copy->name[15] = L'\0';
    copy->stop = thread.stop.Get();
    DWORD id = 0;
    thread.handle.Reset(CreateThread(nullptr, kStackBytes, ComputerSeatThreadProc, copy.get(),
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, &id));
    if (!thread.handle)
        return false;
    // Released only after CreateThread succeeded; the thread may have freed the copy by now, so it
    // must not be used from here on.
    copy.release(); // the thread's now
    threads_.push_back(std::move(thread));
    return true;
}

void ComputerSeats::StopAll(DWORD waitMs)
{
    // All events are set before the first wait, so the threads wind down side by side.
    for (Thread& thread : threads_)
        SetEvent(thread.stop.Get());
    WaitAll(waitMs);
    Reap();
}

bool ComputerSeats::WaitAll(DWORD waitMs)
{
    const DWORD start = GetTickCount();
    // The threads share one time budget: with 2000 ms, if the first takes 1500, the second gets
    // 500. Once it is spent, a thread that has already ended still passes.
    for (Thread& thread : threads_) {
        const DWORD spent = GetTickCount() - start;
        if (WaitForSingleObject(thread.handle.Get(), spent < waitMs ? waitMs - spent : 0) != WAIT_OBJECT_0)
            return false;
    }
    return true;
}

std::size_t ComputerSeats::Running()
{
    Reap();
    return threads_.size();
}

void ComputerSeats::Reap()
{
    // A thread that has not ended keeps its stop event until it has.
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (WaitForSingleObject(it->handle.Get(), 0) == WAIT_OBJECT_0)
            it = threads_.erase(it);
        else
            ++it;
    }
}
