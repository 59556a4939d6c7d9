#include "platform/qt/frame_watch.h"

#include <QTimer>

namespace zarpel::platform {

void lookForFrame(QObject* owner, std::function<bool()> look)
{
    auto* framing = new QTimer(owner);
    framing->setInterval(100);
    QObject::connect(framing, &QTimer::timeout, owner,
                     [framing, look = std::move(look), looks = 0]() mutable {
                         if (look() || ++looks == 100) {
                             framing->stop();
                             framing->deleteLater();
                         }
                     });
    framing->start();
}

} // namespace zarpel::platform
