// A console on a loopback address, as ps2client meets it: ps2link's side
// of TCP 0x4711, serving or never answering. (A refusing one is an
// address where nothing listens.)
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestConsole {
public:
    enum class Answer {
        Serves,        // takes every connection and keeps it
        NeverAnswers,  // its queue is full: connection requests are dropped unanswered
    };
    TestConsole(const std::string& address, Answer answer);
    ~TestConsole();
    TestConsole(const TestConsole&) = delete;
    TestConsole& operator=(const TestConsole&) = delete;

    bool Listening() const { return listener_ != INVALID_SOCKET; }
    size_t Accepted() const { return accepted_; }
    // Ends every connection taken so far: closed, as a console ends a
    // session, or reset, as one that is switched off or reset.
    void EndSessions(bool reset);

private:
    void Accept();

    SOCKET listener_ = INVALID_SOCKET;
    std::vector<SOCKET> fillers_;  // what fills a never-answering console's queue
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<SOCKET> sessions_;
    std::atomic<size_t> accepted_{0};
    std::atomic<bool> stopping_{false};
};
