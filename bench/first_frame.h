#pragma once

#include "bench/own_peak_memory.h"

#include <chrono>
#include <cstdio>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace zarpel::bench {

// Once `window` has been painted for the first time and control is back in the event loop (the
// first frame is then on its way to the screen), prints the monotonic clock ("first-frame-ns N")
// and this process's peak memory, and quits. The benchmark that started the process takes its
// time from exec to there.
inline void reportFirstFrame(QWidget& window)
{
    class Watcher final : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !seen_) {
                seen_ = true;
                QTimer::singleShot(0, [] {
                    const auto now = std::chrono::steady_clock::now().time_since_epoch();
                    std::printf(
                        "first-frame-ns %lld\n",
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                    printOwnPeakMemory();
                    QCoreApplication::quit();
                });
            }
            return QObject::eventFilter(watched, event);
        }

    private:
        bool seen_ = false;
    };
    window.installEventFilter(new Watcher(&window));
}

} // namespace zarpel::bench
