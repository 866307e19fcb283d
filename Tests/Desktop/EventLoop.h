#pragma once
// Running the Qt event loop from a test until something has happened.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

// Processes events until `done` holds or `timeoutMs` pass; returns `done()`.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// Processes events for `ms`, to give a wrongly delivered signal its chance to arrive.
inline void runFor(int ms)
{
    waitUntil([] { return false; }, ms);
}

#include <QString>

#include <ostream>

// Readable Qt texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
