/*
 * Passes Qt's two save signals on to `save`, and a Quit event, caught by an event filter on the
 * application, to `end`.
 */
#include "Brantle/App/Quit/SessionRequests.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

#include <utility>

namespace brantle {

SessionRequests::SessionRequests(Handlers handlers)
    : m_handlers(std::move(handlers))
{
    // Qt asks for both at a save of type "both", for one at a local or global save.
    connect(
        qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) { saveRequested(manager); });
    // With both signals connected, a save of type "both" runs `save` twice, so running it again
    // must do no harm.
    connect(
        qApp, &QGuiApplication::saveStateRequest, this, [this](QSessionManager& manager) { saveRequested(manager); });
    qApp->installEventFilter(this);
}

SessionRequests::~SessionRequests()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void SessionRequests::saveRequested(QSessionManager& manager)
{
    manager.setRestartHint(QSessionManager::RestartNever);
    if (m_handlers.save)
        m_handlers.save();
}

bool SessionRequests::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != qApp || event->type() != QEvent::Quit)
        return false;
    if (m_handlers.end)
        m_handlers.end();
    // Returning true stops the event here, even when no `end` is set.
    return true;
}

} // namespace brantle
