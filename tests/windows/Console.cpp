/*
 * Listens on a TCP address in one of two ways: a background thread accepts connections and holds
 * them open, or the object fills its own queue and accepts nothing. The constructor does the whole
 * setup; if binding or listening fails, no thread starts and Listening() is false. The thread
 * hands sessions to EndSessions under the mutex, while the accepted count only grows.
 */
#include "Console.h"

namespace {

sockaddr_in ConsoleAt(const std::string& address) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(0x4711);
    at.sin_addr.s_addr = inet_addr(address.c_str());
    return at;
}

}  // namespace

TestConsole::TestConsole(const std::string& address, Answer answer) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    sockaddr_in at = ConsoleAt(address);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    BOOL reuse = TRUE;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        listen(listener_, answer == Answer::Serves ? SOMAXCONN : 0) != 0) {
        closesocket(listener_);
        listener_ = INVALID_SOCKET;
        return;
    }
    if (answer == Answer::Serves) {
        acceptor_ = std::thread([this] { Accept(); });
        return;
    }
    // Never taken: the first request fills the queue, and the kernel drops
    // the ones after it unanswered.
    for (int i = 0; i < 2; ++i) {
        SOCKET filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        u_long nonBlocking = 1;
        // Non-blocking, since connect would otherwise wait on a request that goes unanswered.
        ioctlsocket(filler, FIONBIO, &nonBlocking);
        connect(filler, reinterpret_cast<sockaddr*>(&at), sizeof at);
        fillers_.push_back(filler);
    }
    Sleep(200);
}

// Polled, so that it ends when told without a blocked accept to undo.
void TestConsole::Accept() {
    while (!stopping_) {
        fd_set ready;
        // select overwrites the set, so it is rebuilt on each pass.
        FD_ZERO(&ready);
        FD_SET(listener_, &ready);
        timeval wait{0, 100 * 1000};
        if (select(0, &ready, nullptr, nullptr, &wait) <= 0) continue;
        SOCKET session = accept(listener_, nullptr, nullptr);
        if (session == INVALID_SOCKET) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        sessions_.push_back(session);
        ++accepted_;
    }
}

void TestConsole::EndSessions(bool reset) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (SOCKET session : sessions_) {
        if (reset) {
            // Linger on with zero seconds makes closesocket send a reset instead of an orderly
            // close.
            linger abort{1, 0};
            setsockopt(session, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
        }
        closesocket(session);
    }
    sessions_.clear();
}

TestConsole::~TestConsole() {
    // The join comes before any closing: the thread uses listener_ and may still add a session,
    // which EndSessions then closes.
    stopping_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    EndSessions(true);
    for (SOCKET filler : fillers_) closesocket(filler);
    WSACleanup();
}
