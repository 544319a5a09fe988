#pragma once
// An HTTP server on 127.0.0.1 with the routes the network tests need, running on its own thread.
//   /song        1 MiB body with a length, in 64 KiB pieces 2 ms apart
//   /missing     404 with a short body
//   /slow        answers after 5 s, or at once when the server stops
//   /echo (POST) the request's content type, a newline, then its body
//   /big         2 MiB body
//   /to-file     redirects to a file: address
//   /to-song     redirects to /song

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace NetTest {

class LocalServer {
public:
    LocalServer();
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int Port() const { return port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    void Stop();
    static std::string SongBody();

    std::atomic<int> slowRequests{0};

private:
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<bool> releasing{false};
    int port = 0;
};

// A local port with nothing listening on it.
int ClosedPort();

}  // namespace NetTest
