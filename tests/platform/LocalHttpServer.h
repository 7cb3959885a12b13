#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platformtest {

// A tiny HTTP server on 127.0.0.1 (an ephemeral port) for tests of the real client. It answers
// by path: "/ok" 200, "/missing" 404, "/close" closes the connection without a word, "/hang"
// never answers, "/redirect" sends the client on to "/ok", "/redirect-ftp" to an ftp address.
// Any other path gets the modes queued with Queue in turn, then the default mode, which a test
// may switch while the server runs. A TLS hello is hung up on at once.
class LocalHttpServer {
public:
    enum class Mode { Ok, Missing, Close, Hang };

    LocalHttpServer() {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(m_listen, 128) != 0) {
            return;
        }
        socklen_t len = sizeof a;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        if (pipe2(m_wake, O_CLOEXEC) != 0) {
            return;
        }
        m_thread = std::thread([this] { Run(); });
    }

    ~LocalHttpServer() {
        m_stop = true;
        if (m_wake[1] >= 0) {
            (void)!write(m_wake[1], "x", 1);
        }
        if (m_thread.joinable()) {
            m_thread.join();
        }
        for (int fd : {m_listen, m_wake[0], m_wake[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    bool Running() const { return m_thread.joinable(); }
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    void SetDefaultMode(Mode mode) { m_default = mode; }
    void Queue(std::vector<Mode> modes) {
        std::lock_guard lock(m_mutex);
        m_queue.insert(m_queue.end(), modes.begin(), modes.end());
    }

    // Requests read so far, and hung connections the client has since dropped.
    int Requests() const { return m_requests; }
    int ClientsGone() const { return m_clientsGone; }
    int Hanging() const { return m_hangingCount; }

    // A port on 127.0.0.1 with nothing listening: connections to it are refused.
    static int RefusingPort() {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        close(s);
        return ntohs(a.sin_port);
    }

private:
    void Run() {
        std::vector<int> hanging;
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            for (int fd : hanging) {
                fds.push_back({fd, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), 1000) <= 0) {
                continue;
            }
            for (size_t i = 2; i < fds.size(); ++i) {
                if (fds[i].revents) {
                    char buffer[256];
                    if (read(fds[i].fd, buffer, sizeof buffer) <= 0) {
                        close(fds[i].fd);
                        std::erase(hanging, fds[i].fd);
                        ++m_clientsGone;
                    }
                }
            }
            if (fds[0].revents & POLLIN) {
                int c = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0 && Serve(c)) {
                    hanging.push_back(c);
                }
            }
            m_hangingCount = static_cast<int>(hanging.size());
        }
        for (int fd : hanging) {
            close(fd);
        }
    }

    // Answers one connection; true when it is kept open without an answer.
    bool Serve(int c) {
        std::string request;
        char buffer[1024];
        timeval limit{2, 0};
        setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            ssize_t n = read(c, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            request.append(buffer, static_cast<size_t>(n));
            if (request[0] == 0x16) {  // a TLS hello
                break;
            }
        }
        if (request.empty() || request[0] == 0x16) {
            close(c);
            return false;
        }
        ++m_requests;
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        Mode mode = m_default;
        if (path == "/ok") {
            mode = Mode::Ok;
        } else if (path == "/missing") {
            mode = Mode::Missing;
        } else if (path == "/close") {
            mode = Mode::Close;
        } else if (path == "/hang") {
            mode = Mode::Hang;
        } else {
            std::lock_guard lock(m_mutex);
            if (!m_queue.empty()) {
                mode = m_queue.front();
                m_queue.erase(m_queue.begin());
            }
        }
        std::string answer;
        if (path == "/redirect") {
            answer = "HTTP/1.1 302 Found\r\nLocation: /ok\r\n";
        } else if (path == "/redirect-ftp") {
            answer = "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/file\r\n";
        } else if (mode == Mode::Ok) {
            answer = "HTTP/1.1 200 OK\r\n";
        } else if (mode == Mode::Missing) {
            answer = "HTTP/1.1 404 Not Found\r\n";
        } else if (mode == Mode::Hang) {
            return true;
        }
        if (!answer.empty()) {
            answer += "Content-Length: 2\r\nConnection: close\r\n\r\nok";
            (void)!write(c, answer.data(), answer.size());
        }
        close(c);
        return false;
    }

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<Mode> m_default{Mode::Ok};
    std::mutex m_mutex;
    std::vector<Mode> m_queue;  // guarded by m_mutex
    std::atomic<int> m_requests{0};
    std::atomic<int> m_clientsGone{0};
    std::atomic<int> m_hangingCount{0};
};

}  // namespace platformtest
