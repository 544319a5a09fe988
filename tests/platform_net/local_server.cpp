#include "tests/platform_net/local_server.h"

#include <chrono>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

namespace NetTest {

std::string LocalServer::SongBody() {
    std::string body(1024 * 1024, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('A' + (i * 7 + i / 1000) % 26);
    return body;
}

LocalServer::LocalServer() : server(std::make_unique<httplib::Server>()) {
    server->Get("/song", [](const httplib::Request&, httplib::Response& response) {
        auto body = std::make_shared<std::string>(SongBody());
        response.set_content_provider(body->size(), "application/octet-stream",
                                      [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          // Paced like a real download, so the transfer is seen in steps.
                                          const std::size_t piece = std::min<std::size_t>(length, 64 * 1024);
                                          if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                          sink.write(body->data() + offset, piece);
                                          return true;
                                      });
    });
    server->Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("no such song", "text/plain");
    });
    server->Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
        ++slowRequests;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!releasing && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        response.set_content("late", "text/plain");
    });
    server->Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.get_header_value("Content-Type") + "\n" + request.body, "text/plain");
    });
    server->Get("/big", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(2 * 1024 * 1024, 'x'), "application/octet-stream");
    });
    server->Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("file:///etc/hostname");
    });
    server->Get("/to-song",
                [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/song"); });
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("cannot bind the test server");
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LocalServer::~LocalServer() { Stop(); }

void LocalServer::Stop() {
    releasing = true;
    server->stop();
    if (thread.joinable()) thread.join();
}

int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);  // nothing listens there now
    return ntohs(address.sin_port);
}

}  // namespace NetTest
