// Keeps a test that opens a named pipe from waiting for ever.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Should the code under test block on the pipe (in its open or its first
// read), the watchdog gives the pipe a writer after a while, which ends the
// wait (the writer goes at once, so a read meets the pipe's end): the test
// then fails, seeing Fired(), instead of hanging the suite.
class TPipeWatchdog {
public:
    explicit TPipeWatchdog(const QString& pipe, std::chrono::seconds patience = std::chrono::seconds(10))
        : FPipe(QFile::encodeName(pipe)), FPatience(patience), FThread([this] { Watch(); }) {}
    ~TPipeWatchdog() {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FDone = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    TPipeWatchdog(const TPipeWatchdog&) = delete;
    TPipeWatchdog& operator=(const TPipeWatchdog&) = delete;
    bool Fired() const { return FFired; }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(FLock);
        while (!FWake.wait_for(lock, FFired ? std::chrono::seconds(1) : FPatience, [this] { return FDone; })) {
            FFired = true;
            const int fd = ::open(FPipe.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    const QByteArray FPipe;
    const std::chrono::seconds FPatience;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FDone = false;
    std::atomic<bool> FFired{false};
    std::thread FThread;
};
