// A relay on a loopback port in front of a real server that can cut one
// link right after the server answered a chosen request: the server has run
// the statement (and committed it, when it commits on its own), but the
// client never gets the answer and sees its connection end in the middle of
// the command. Everything else is passed on unchanged, in both directions.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class ReplyCutter {
public:
    ReplyCutter(std::string Host, int Port) : FHost(std::move(Host)), FPort(Port) {
        FListener = socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        setsockopt(FListener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (FListener < 0 || bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(FListener, 16) != 0 || getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the relay cannot listen");
        FListenPort = ntohs(address.sin_port);
        if (pipe(FStop) != 0) throw std::runtime_error("the relay cannot make its pipe");
        FThread = std::thread([this] { Loop(); });
    }
    ~ReplyCutter() {
        const char byte = 0;
        (void)!write(FStop[1], &byte, 1);
        FThread.join();
        for (const TLink& link : FLinks) {
            close(link.Client);
            close(link.Server);
        }
        close(FListener);
        close(FStop[0]);
        close(FStop[1]);
    }
    ReplyCutter(const ReplyCutter&) = delete;
    ReplyCutter& operator=(const ReplyCutter&) = delete;

    int Port() const { return FListenPort; }

    // The next request (one read from the client) that holds Needle is sent
    // on, the first piece of the server's answer is read and dropped,
    // AfterAnswer runs (on the relay's thread), and both ends of that link
    // are closed. Once; Cuts() counts the cuts made.
    void CutReplyTo(const std::string& Needle, std::function<void()> AfterAnswer = nullptr) {
        const std::lock_guard<std::mutex> lock(FMutex);
        FNeedle = Needle;
        FAnyNext = false;
        FAfterAnswer = std::move(AfterAnswer);
    }
    // As CutReplyTo, for the next request whatever it holds: for a link
    // whose requests cannot be told apart by their bytes (one the client
    // encrypts), armed right before the call whose request it is.
    void CutReplyToNext(std::function<void()> AfterAnswer = nullptr) {
        const std::lock_guard<std::mutex> lock(FMutex);
        FNeedle.clear();
        FAnyNext = true;
        FAfterAnswer = std::move(AfterAnswer);
    }
    int Cuts() const { return FCuts; }

private:
    struct TLink {
        int Client, Server;
    };

    static bool SendAll(int Socket, const char* Data, size_t Size) {
        while (Size > 0) {
            const ssize_t sent = send(Socket, Data, Size, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            Data += sent;
            Size -= static_cast<size_t>(sent);
        }
        return true;
    }

    int ConnectToServer() const {
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(FPort));
        inet_pton(AF_INET, FHost == "localhost" ? "127.0.0.1" : FHost.c_str(), &address.sin_addr);
        if (server >= 0 && connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return server;
        if (server >= 0) close(server);
        return -1;
    }

    // Whether the request read from the client is the one to cut, disarming
    // the cut when it is.
    bool IsTheOne(const char* Data, size_t Size) {
        const std::lock_guard<std::mutex> lock(FMutex);
        if (FAnyNext) {
            FAnyNext = false;
            return true;
        }
        if (FNeedle.empty() || std::string(Data, Size).find(FNeedle) == std::string::npos) return false;
        FNeedle.clear();
        return true;
    }

    // Passes what one side sent to the other; false when the link is over.
    bool Pass(TLink& Link, bool FromClient) {
        char buffer[65536];
        const ssize_t got = recv(FromClient ? Link.Client : Link.Server, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        if (!FromClient) return SendAll(Link.Client, buffer, static_cast<size_t>(got));
        const bool cut = IsTheOne(buffer, static_cast<size_t>(got));
        if (!SendAll(Link.Server, buffer, static_cast<size_t>(got))) return false;
        if (!cut) return true;
        // The server's answer: the statement has run.
        pollfd answer{Link.Server, POLLIN, 0};
        if (poll(&answer, 1, 60000) > 0) (void)!recv(Link.Server, buffer, sizeof buffer, 0);
        std::function<void()> after;
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            after = std::move(FAfterAnswer);
            FAfterAnswer = nullptr;
        }
        if (after) after();
        ++FCuts;
        return false;
    }

    void Loop() {
        for (;;) {
            std::vector<pollfd> watched{{FStop[0], POLLIN, 0}, {FListener, POLLIN, 0}};
            for (const TLink& link : FLinks) {
                watched.push_back({link.Client, POLLIN, 0});
                watched.push_back({link.Server, POLLIN, 0});
            }
            if (poll(watched.data(), watched.size(), -1) < 0) continue;
            if (watched[0].revents != 0) return;
            std::vector<TLink> kept;
            for (size_t i = 0; i < FLinks.size(); ++i) {
                TLink& link = FLinks[i];
                bool alive = true;
                if (watched[2 + 2 * i].revents != 0) alive = Pass(link, true);
                if (alive && watched[3 + 2 * i].revents != 0) alive = Pass(link, false);
                if (alive) {
                    kept.push_back(link);
                } else {
                    close(link.Client);
                    close(link.Server);
                }
            }
            if (watched[1].revents & POLLIN) {
                const int client = accept(FListener, nullptr, nullptr);
                const int server = client >= 0 ? ConnectToServer() : -1;
                if (server >= 0)
                    kept.push_back({client, server});
                else if (client >= 0)
                    close(client);
            }
            FLinks = std::move(kept);
        }
    }

    std::string FHost;
    int FPort;
    int FListener = -1;
    int FListenPort = 0;
    int FStop[2] = {-1, -1};
    std::mutex FMutex;
    std::string FNeedle;
    bool FAnyNext = false;
    std::function<void()> FAfterAnswer;
    std::atomic<int> FCuts{0};
    std::vector<TLink> FLinks;
    std::thread FThread;
};
