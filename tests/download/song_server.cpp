#include "tests/download/song_server.h"

#include <chrono>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

namespace DownloadTest {

namespace {

void AppendBigEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string Chunk(const char* type, const std::string& body) {
    std::string out = type;
    AppendBigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
    return out + body;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

}  // namespace

int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

std::string MidiFile(bool withNoteTrack) {
    std::string header;
    AppendBigEndian(header, 1, 2);
    AppendBigEndian(header, withNoteTrack ? 2 : 1, 2);
    AppendBigEndian(header, 480, 2);
    const std::string playback = Bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,           // tempo 500,000
                                        0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,     // 4/4
                                        0x00, 0x90, 60,   100,  0x83, 0x60, 0x80, 60,   0,  // 480 ticks
                                        0x00, 0xFF, 0x2F, 0x00});
    const std::string notes = Bytes({0x00, 0x90, 64, 100, 0x81, 0x70, 0x80, 64, 0,  // 240 ticks
                                     0x00, 0x90, 67, 80,  0x81, 0x70, 0x80, 67, 0, 0x00, 0xFF, 0x2F, 0x00});
    std::string file = Chunk("MThd", header) + Chunk("MTrk", playback);
    if (withNoteTrack) file += Chunk("MTrk", notes);
    return file;
}

std::string SongServer::DripBody() {
    std::string body(DRIP_PIECES * DRIP_PIECE, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 23);
    return body;
}

SongServer::SongServer() : server(std::make_unique<httplib::Server>()) {
    server->Get(R"(/files/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.matches[1];
        std::lock_guard lock(mutex);
        ++hits[name];
        auto it = files.find(name);
        if (it == files.end()) {
            response.status = 404;
            response.set_content("no such file", "text/plain");
            return;
        }
        response.set_content(it->second, "application/octet-stream");
    });
    server->Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
        ++stallRequests;
        while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        response.set_content("late", "text/plain");
    });
    server->Get("/drip", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(DRIP_PIECES * DRIP_PIECE, "application/octet-stream",
                                      [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          return SendPiece(offset, DRIP_PIECE, sink);
                                      });
    });
    server->Get("/drip-fine", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(FINE_PIECES * FINE_PIECE, "application/octet-stream",
                                      [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          return SendPiece(offset, FINE_PIECE, sink);
                                      });
    });
    server->Get("/drip-unsized", [this](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream",
                                              [this](std::size_t offset, httplib::DataSink& sink) {
                                                  const int piece = static_cast<int>(offset / DRIP_PIECE);
                                                  if (piece >= DRIP_PIECES) {
                                                      sink.done();
                                                      return true;
                                                  }
                                                  return SendPiece(offset, DRIP_PIECE, sink);
                                              });
    });
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("cannot bind the test server");
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

SongServer::~SongServer() { Stop(); }

bool SongServer::SendPiece(std::size_t offset, std::size_t pieceSize, httplib::DataSink& sink) {
    const int piece = static_cast<int>(offset / pieceSize);
    while (releasedPieces <= piece) {
        if (stopping) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    static const std::string body = DripBody();
    sink.write(body.data() + offset, pieceSize);
    return true;
}

void SongServer::SetFile(const std::string& name, std::string body) {
    std::lock_guard lock(mutex);
    files[name] = std::move(body);
}

int SongServer::Hits(const std::string& name) const {
    std::lock_guard lock(mutex);
    auto it = hits.find(name);
    return it == hits.end() ? 0 : it->second;
}

void SongServer::Stop() {
    stopping = true;
    server->stop();
    if (thread.joinable()) thread.join();
}

}  // namespace DownloadTest
