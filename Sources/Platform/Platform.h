#pragma once
// Every platform service, by reference: built once by X11Platform
// (Brantle/X11Platform.h) over the real desktop, or by a test over a simulated
// one. Wiring, not a locator: hand each
// component only the services it uses. The services outlive everything wired
// to them.

namespace platform {

class Accessibility;
class AXObservers;
class Bundle;
class Clock;
class Defaults;
class GlobalHotKeys;
class KeyMonitor;
class LoginItems;
class MainLoop;
class Pointer;
class ScreenCapture;
class Screens;
class SerialQueue;
class Session;
class Trust;
class WindowServer;
class Workspace;

struct Platform {
    Clock& clock;
    MainLoop& loop;
    SerialQueue& scanQueue;
    Accessibility& accessibility;
    AXObservers& observers;
    Trust& trust;
    WindowServer& windowServer;
    Screens& screens;
    Pointer& pointer;
    Workspace& workspace;
    Session& session;
    Defaults& defaults;
    LoginItems& loginItems;
    GlobalHotKeys& hotKeys;
    KeyMonitor& keyMonitor;
    ScreenCapture& capture;
    Bundle& bundle;
};

} // namespace platform
