#include "Platform/X11/X11Screens.h"

#include "Platform/X11/X11ScreensIdentity.h"
#include "Platform/X11/X11Windows.h"

#include <QTimer>

#include <xcb/randr.h>

#include <algorithm>
#include <iterator>
#include <span>
#include <utility>

namespace platform::x11 {

namespace {

constexpr double readSeconds = 2.0;
constexpr std::uint32_t edidLongs = 256; // 1024 bytes: the base block and extensions
constexpr std::uint32_t outputlessNumberBit = 0x80000000u;

struct RawMonitor {
    RootRect frame;
    bool primary = false;
    std::string connector;
    std::optional<std::uint32_t> displayNumber;
    std::vector<xcb_randr_output_t> outputs;
    std::optional<Edid> edid;
};

std::string outputName(const xcb_randr_get_output_info_reply_t& info)
{
    const auto* bytes = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(&info));
    const int length = xcb_randr_get_output_info_name_length(&info);
    return clientText(std::string_view(bytes, static_cast<std::size_t>(std::max(length, 0))), TextEncoding::latin1, 64);
}

// Names and EDIDs of the monitors' first outputs, read in one batch.
bool readOutputs(
    X11Connection& connection, std::vector<RawMonitor>& monitors, xcb_timestamp_t timestamp, const Deadline& deadline)
{
    xcb_connection_t* c = connection.get();
    const xcb_atom_t edidAtom = connection.atoms().EDID;
    struct Pending {
        xcb_randr_get_output_info_cookie_t info;
        xcb_randr_get_output_property_cookie_t edid;
    };
    std::vector<std::optional<Pending>> pending;
    for (const RawMonitor& m : monitors) {
        if (m.outputs.empty()) {
            pending.emplace_back();
            continue;
        }
        pending.push_back(Pending { xcb_randr_get_output_info(c, m.outputs.front(), timestamp),
            xcb_randr_get_output_property(
                c, m.outputs.front(), edidAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, edidLongs, 0, 0) });
    }
    bool answered = true;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (!pending[i])
            continue;
        auto info = connection.reply<xcb_randr_get_output_info_reply_t>(pending[i]->info.sequence, deadline);
        auto edid = connection.reply<xcb_randr_get_output_property_reply_t>(pending[i]->edid.sequence, deadline);
        if (info.status == ReplyStatus::timedOut || info.status == ReplyStatus::disconnected)
            answered = false;
        // A RandR 1.5 monitor keeps its own name: monitors the user split one
        // output into must not share a connector.
        if (info.ok() && monitors[i].connector.empty())
            monitors[i].connector = outputName(*info.value);
        if (edid.ok() && edid->format == 8) {
            const int length = xcb_randr_get_output_property_data_length(edid.value.get());
            const auto* data = xcb_randr_get_output_property_data(edid.value.get());
            monitors[i].edid = Edid::parse(std::span(data, static_cast<std::size_t>(std::max(length, 0))));
        }
    }
    return answered;
}

std::optional<std::vector<RawMonitor>> readRandrMonitors(X11Connection& connection, const Deadline& deadline)
{
    xcb_connection_t* c = connection.get();
    auto reply = connection.reply<xcb_randr_get_monitors_reply_t>(
        xcb_randr_get_monitors(c, connection.root(), 1).sequence, deadline);
    if (!reply.ok())
        return std::nullopt;
    std::vector<RawMonitor> monitors;
    std::vector<xcb_get_atom_name_cookie_t> names;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.value.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& info = *it.data;
        if (info.width == 0 || info.height == 0)
            continue;
        RawMonitor m;
        m.frame = { info.x, info.y, info.width, info.height };
        m.primary = info.primary != 0;
        const auto* outputs = xcb_randr_monitor_info_outputs(&info);
        m.outputs.assign(outputs, outputs + xcb_randr_monitor_info_outputs_length(&info));
        m.displayNumber = m.outputs.empty() ? (info.name | outputlessNumberBit) : m.outputs.front();
        names.push_back(xcb_get_atom_name(c, info.name));
        monitors.push_back(std::move(m));
    }
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        auto name = connection.reply<xcb_get_atom_name_reply_t>(names[i].sequence, deadline);
        if (name.ok()) {
            monitors[i].connector
                = clientText(std::string_view(xcb_get_atom_name_name(name.value.get()),
                                 static_cast<std::size_t>(xcb_get_atom_name_name_length(name.value.get()))),
                    TextEncoding::latin1, 64);
        }
    }
    if (!readOutputs(connection, monitors, XCB_CURRENT_TIME, deadline))
        return std::nullopt;
    return monitors;
}

std::optional<std::vector<RawMonitor>> readRandrCrtcs(X11Connection& connection, const Deadline& deadline)
{
    xcb_connection_t* c = connection.get();
    auto resources = connection.reply<xcb_randr_get_screen_resources_current_reply_t>(
        xcb_randr_get_screen_resources_current(c, connection.root()).sequence, deadline);
    if (!resources.ok())
        return std::nullopt;
    const xcb_timestamp_t timestamp = resources->config_timestamp;
    const auto* outputs = xcb_randr_get_screen_resources_current_outputs(resources.value.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.value.get());
    std::vector<xcb_randr_get_output_info_cookie_t> infos;
    for (int i = 0; i < count; ++i)
        infos.push_back(xcb_randr_get_output_info(c, outputs[i], timestamp));
    // One monitor per lit CRTC; clones share it. An output driven by a CRTC
    // counts whatever connection state the server last cached for it.
    std::vector<std::pair<xcb_randr_crtc_t, std::vector<xcb_randr_output_t>>> crtcs;
    for (int i = 0; i < count; ++i) {
        auto info = connection.reply<xcb_randr_get_output_info_reply_t>(infos[i].sequence, deadline);
        if (!info.ok() || info->crtc == XCB_NONE)
            continue;
        auto it = std::find_if(crtcs.begin(), crtcs.end(), [&](const auto& e) { return e.first == info->crtc; });
        if (it == crtcs.end())
            crtcs.push_back({ info->crtc, { outputs[i] } });
        else
            it->second.push_back(outputs[i]);
    }
    std::vector<xcb_randr_get_crtc_info_cookie_t> crtcInfos;
    for (const auto& crtc : crtcs)
        crtcInfos.push_back(xcb_randr_get_crtc_info(c, crtc.first, timestamp));
    std::vector<RawMonitor> monitors;
    for (std::size_t i = 0; i < crtcs.size(); ++i) {
        auto info = connection.reply<xcb_randr_get_crtc_info_reply_t>(crtcInfos[i].sequence, deadline);
        if (!info.ok() || info->width == 0 || info->height == 0)
            continue;
        RawMonitor m;
        m.frame = { info->x, info->y, info->width, info->height };
        m.outputs = crtcs[i].second;
        m.displayNumber = m.outputs.front();
        monitors.push_back(std::move(m));
    }
    if (!readOutputs(connection, monitors, timestamp, deadline))
        return std::nullopt;
    return monitors;
}

// The monitors as RandR reports them, primary first, and the root window's size.
struct RawLayout {
    std::vector<RawMonitor> monitors;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The primary: flagged, else holding the primary output, else at the origin, else the first.
std::size_t primaryOf(const std::vector<RawMonitor>& raw, std::optional<xcb_randr_output_t> primaryOutput)
{
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i].primary)
            return i;
    }
    for (std::size_t i = 0; i < raw.size() && primaryOutput; ++i) {
        if (std::find(raw[i].outputs.begin(), raw[i].outputs.end(), *primaryOutput) != raw[i].outputs.end())
            return i;
    }
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i].frame.x == 0 && raw[i].frame.y == 0)
            return i;
    }
    return 0;
}

std::optional<RawLayout> readRawLayout(X11Connection& connection, bool useMonitors, const Deadline& deadline)
{
    xcb_connection_t* c = connection.get();
    const bool randr = connection.extension(xcb_randr_id) != nullptr;
    const auto rootGeometry = xcb_get_geometry(c, connection.root());
    const auto primaryOutput = randr ? std::optional(xcb_randr_get_output_primary(c, connection.root())) : std::nullopt;

    RawLayout layout;
    if (randr) {
        auto read = useMonitors ? readRandrMonitors(connection, deadline) : readRandrCrtcs(connection, deadline);
        if (!read)
            return std::nullopt;
        layout.monitors = std::move(*read);
    }
    auto geometry = connection.reply<xcb_get_geometry_reply_t>(rootGeometry.sequence, deadline);
    if (!geometry.ok())
        return std::nullopt;
    layout.width = geometry->width;
    layout.height = geometry->height;
    if (layout.monitors.empty()) {
        RawMonitor whole;
        whole.frame = { 0, 0, layout.width, layout.height };
        whole.connector = "screen";
        layout.monitors.push_back(std::move(whole));
    }
    std::optional<xcb_randr_output_t> primary;
    if (primaryOutput) {
        auto output = connection.reply<xcb_randr_get_output_primary_reply_t>(primaryOutput->sequence, deadline);
        if (output.ok())
            primary = output->output;
    }
    const auto first = layout.monitors.begin() + static_cast<std::ptrdiff_t>(primaryOf(layout.monitors, primary));
    std::rotate(layout.monitors.begin(), first, first + 1);
    return layout;
}

// The docks the window manager keeps room for: its clients on the current
// desktop (or on all of them) with struts, and the shown windows with struts
// it does not list among its clients (i3 lists no dock: it keeps each in a
// frame of its own, a child of the root). None when the server did not answer.
std::optional<std::vector<Dock>> readDocks(
    X11Connection& connection, std::int64_t rootWidth, std::int64_t rootHeight, const Deadline& deadline)
{
    const RootState root = readRoot(connection, RootFields::clients | RootFields::currentDesktop, deadline);
    const TopWindows top = readTopWindows(connection, deadline);
    for (const ReadStatus status : { root.status, top.status }) {
        if (status == ReadStatus::timedOut || status == ReadStatus::disconnected)
            return std::nullopt;
    }
    const std::set<xcb_window_t> listed(root.clients.begin(), root.clients.end());
    std::vector<xcb_window_t> unlisted;
    std::copy_if(top.windows.begin(), top.windows.end(), std::back_inserter(unlisted),
        [&](xcb_window_t w) { return !listed.contains(w); });

    std::vector<Dock> docks;
    auto add = [&](const ClientInfo& client) {
        if (auto strut = Strut::fromValues(*client.strut, rootWidth, rootHeight))
            docks.push_back({ client.window, *strut, client.client });
    };
    for (const ClientInfo& client : readClients(
             connection, root.clients, ClientFields::strut | ClientFields::desktop | ClientFields::frame, deadline)) {
        if (client.status == ReadStatus::ok && client.strut && client.onDesktop(root.currentDesktop))
            add(client);
    }
    for (const ClientInfo& window : readClients(
             connection, unlisted, ClientFields::strut | ClientFields::mapState | ClientFields::frame, deadline)) {
        if (window.status == ReadStatus::ok && window.strut && window.mapState == XCB_MAP_STATE_VIEWABLE)
            add(window);
    }
    std::sort(docks.begin(), docks.end(), [](const Dock& a, const Dock& b) { return a.window < b.window; });
    return docks;
}

// Whether `strut` alone pushes in an edge of `monitor`.
bool cuts(const Strut& strut, const RootRect& monitor, std::int64_t rootWidth, std::int64_t rootHeight)
{
    return visibleFrame(monitor, rootWidth, rootHeight, std::span(&strut, 1)) != monitor;
}

// The monitor `place` overlaps most; none when it overlaps none.
std::optional<RootRect> monitorHolding(const RootRect& place, std::span<const RootRect> monitors)
{
    std::optional<RootRect> best;
    double bestArea = 0;
    for (const RootRect& m : monitors) {
        const double area = m.rect().intersectionArea(place.rect());
        if (area > bestArea) {
            best = m;
            bestArea = area;
        }
    }
    return best;
}

// `strut`'s bands that leave `monitor` untouched, read again from that
// monitor's edges, their spans kept to its sides.
Strut fromMonitorEdges(Strut s, const RootRect& m, std::int64_t rootWidth, std::int64_t rootHeight)
{
    auto untouched = [&](const Strut& band) { return !cuts(band, m, rootWidth, rootHeight); };
    if (s.left > 0 && s.left < m.width
        && untouched({ .left = s.left, .leftStartY = s.leftStartY, .leftEndY = s.leftEndY })) {
        s.left = m.x + s.left;
        s.leftStartY = std::max(s.leftStartY, m.y);
        s.leftEndY = std::min(s.leftEndY, m.bottom() - 1);
    }
    if (s.right > 0 && s.right < m.width
        && untouched({ .right = s.right, .rightStartY = s.rightStartY, .rightEndY = s.rightEndY })) {
        s.right = rootWidth - (m.right() - s.right);
        s.rightStartY = std::max(s.rightStartY, m.y);
        s.rightEndY = std::min(s.rightEndY, m.bottom() - 1);
    }
    if (s.top > 0 && s.top < m.height && untouched({ .top = s.top, .topStartX = s.topStartX, .topEndX = s.topEndX })) {
        s.top = m.y + s.top;
        s.topStartX = std::max(s.topStartX, m.x);
        s.topEndX = std::min(s.topEndX, m.right() - 1);
    }
    if (s.bottom > 0 && s.bottom < m.height
        && untouched({ .bottom = s.bottom, .bottomStartX = s.bottomStartX, .bottomEndX = s.bottomEndX })) {
        s.bottom = rootHeight - (m.bottom() - s.bottom);
        s.bottomStartX = std::max(s.bottomStartX, m.x);
        s.bottomEndX = std::min(s.bottomEndX, m.right() - 1);
    }
    return s;
}

ScreenLayout makeLayout(const RawLayout& raw, std::span<const Strut> struts, const std::set<std::string>& twins)
{
    std::vector<MonitorIdentity> identities;
    for (const RawMonitor& m : raw.monitors)
        identities.push_back({ m.connector, m.edid });
    const std::vector<std::string> seeds = identitySeeds(identities, twins);
    const std::vector<std::optional<std::string>> former = formerSeeds(identities, twins);

    ScreenLayout layout;
    layout.twins = sharedEdids(identities);
    for (std::size_t i = 0; i < raw.monitors.size(); ++i) {
        const RawMonitor& r = raw.monitors[i];
        Monitor m;
        m.frame = r.frame;
        m.visible = visibleFrame(r.frame, raw.width, raw.height, struts);
        m.connector = r.connector;
        m.name = r.edid && !r.edid->name.empty() ? r.edid->name : r.connector;
        m.displayNumber = r.displayNumber;
        if (m.displayNumber) {
            m.uuid = uuidFromSeed(seeds[i]);
            if (former[i])
                m.formerUuid = uuidFromSeed(*former[i]);
        }
        m.primary = i == 0;
        layout.monitors.push_back(std::move(m));
    }
    layout.coordinates = RootCoordinates(layout.monitors.front().frame);
    return layout;
}

} // namespace

std::vector<Strut> strutsOnMonitors(
    std::span<const Dock> docks, std::span<const RootRect> monitors, std::int64_t rootWidth, std::int64_t rootHeight)
{
    std::vector<Strut> struts;
    for (const Dock& dock : docks) {
        const auto home = dock.place ? monitorHolding(*dock.place, monitors) : std::nullopt;
        struts.push_back(home ? fromMonitorEdges(dock.strut, *home, rootWidth, rootHeight) : dock.strut);
    }
    return struts;
}

std::vector<Screen> ScreenLayout::screens() const
{
    std::vector<Screen> result;
    for (const Monitor& m : monitors) {
        result.push_back(
            { coordinates.screenFromRoot(m.frame), coordinates.screenFromRoot(m.visible), m.name, m.displayNumber });
    }
    return result;
}

std::vector<base::Rect> ScreenLayout::visibleFrames() const
{
    std::vector<base::Rect> result;
    for (const Monitor& m : monitors)
        result.push_back(coordinates.frameFromRoot(m.visible));
    return result;
}

const Monitor* ScreenLayout::monitorFor(const RootRect& root) const
{
    const Monitor* best = nullptr;
    double bestArea = 0;
    for (const Monitor& m : monitors) {
        const double area = m.frame.rect().intersectionArea(root.rect());
        if (area > bestArea) {
            best = &m;
            bestArea = area;
        }
    }
    return best;
}

std::optional<ScreenRead> readScreens(
    X11Connection& connection, bool useMonitors, const Deadline& deadline, const std::set<std::string>& twins)
{
    auto raw = readRawLayout(connection, useMonitors, deadline);
    if (!raw)
        return std::nullopt;
    auto docks = readDocks(connection, raw->width, raw->height, deadline);
    if (!docks)
        return std::nullopt;
    std::vector<RootRect> frames;
    for (const RawMonitor& m : raw->monitors)
        frames.push_back(m.frame);
    std::vector<xcb_window_t> windows;
    for (const Dock& dock : *docks)
        windows.push_back(dock.window);
    return ScreenRead { makeLayout(*raw, strutsOnMonitors(*docks, frames, raw->width, raw->height), twins),
        std::move(windows) };
}

std::optional<ScreenLayout> readScreenLayout(
    X11Connection& connection, bool useMonitors, const Deadline& deadline, const std::set<std::string>& twins)
{
    auto read = readScreens(connection, useMonitors, deadline, twins);
    if (!read)
        return std::nullopt;
    return std::move(read->layout);
}

X11Screens::X11Screens(X11Connection& connection, DisplayTwins twins)
    : m_connection(connection)
    , m_twins(std::move(twins))
    , m_layout(std::make_shared<ScreenLayout>())
    , m_settle(std::make_unique<QTimer>())
{
    xcb_connection_t* c = connection.get();
    if (const auto* randr = connection.extension(xcb_randr_id)) {
        auto version = connection.reply<xcb_randr_query_version_reply_t>(
            xcb_randr_query_version(c, 1, 5).sequence, Deadline::after(readSeconds));
        if (version.ok()) {
            m_randrEvents = randr->first_event;
            m_hasMonitors = version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 5);
            xcb_randr_select_input(c, connection.root(),
                XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE
                    | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
        }
    }
    connection.addRootEventMask(
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    m_settle->setSingleShot(true);
    QObject::connect(m_settle.get(), &QTimer::timeout, [this] {
        m_burstStart.reset();
        refresh();
    });
    m_events = connection.events.connect([this](const xcb_generic_event_t& e) { onEvent(e); });
    if (auto layout = read())
        m_layout = std::make_shared<ScreenLayout>(std::move(*layout));
}

std::optional<ScreenLayout> X11Screens::read()
{
    auto read = readScreens(m_connection, m_hasMonitors, Deadline::after(readSeconds), m_twins.edids());
    if (!read)
        return std::nullopt;
    // A file that cannot be written leaves them remembered for this run, and says so itself.
    (void)m_twins.remember(read->layout.twins);
    watchDocks(std::move(read->docks));
    return std::move(read->layout);
}

void X11Screens::watchDocks(std::vector<xcb_window_t> docks)
{
    // The mask the window tracker gives the clients it watches, so neither
    // takes the other's events away.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    for (const xcb_window_t w : docks) {
        if (!std::binary_search(m_docks.begin(), m_docks.end(), w))
            xcb_change_window_attributes(m_connection.get(), w, XCB_CW_EVENT_MASK, &mask);
    }
    m_connection.flush();
    m_docks = std::move(docks);
}

X11Screens::~X11Screens() = default;

std::shared_ptr<const ScreenLayout> X11Screens::layout() const
{
    std::lock_guard lock(m_mutex);
    return m_layout;
}

std::vector<Screen> X11Screens::screens()
{
    return layout()->screens();
}

std::optional<std::string> X11Screens::uuid(std::uint32_t displayNumber)
{
    const auto current = layout();
    for (const Monitor& m : current->monitors) {
        if (m.displayNumber == displayNumber)
            return m.uuid;
    }
    return std::nullopt;
}

std::optional<std::string> X11Screens::formerUuid(std::uint32_t displayNumber)
{
    const auto current = layout();
    for (const Monitor& m : current->monitors) {
        if (m.displayNumber == displayNumber)
            return m.formerUuid;
    }
    return std::nullopt;
}

std::optional<Screen> X11Screens::mainScreen()
{
    const auto current = layout();
    if (current->monitors.empty())
        return std::nullopt;
    const auto screens = current->screens();
    const Deadline deadline = Deadline::after(readSeconds);
    const RootState root = readRoot(m_connection, RootFields::activeWindow, deadline);
    if (root.activeWindow) {
        const ClientInfo active = readClient(m_connection, *root.activeWindow, ClientFields::frame, deadline);
        if (const auto frame = active.frame()) {
            if (const Monitor* m = current->monitorFor(*frame))
                return screens[static_cast<std::size_t>(m - current->monitors.data())];
        }
    }
    return screens.front();
}

void X11Screens::refresh()
{
    auto layout = read();
    if (!layout)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (*layout == *m_layout)
            return;
        m_layout = std::make_shared<ScreenLayout>(std::move(*layout));
    }
    parametersChanged.emit();
}

void X11Screens::onEvent(const xcb_generic_event_t& event)
{
    const std::uint8_t type = event.response_type & 0x7f;
    const Atoms& a = m_connection.atoms();
    if (m_randrEvents
        && (type == m_randrEvents + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == m_randrEvents + XCB_RANDR_NOTIFY)) {
        changeNoticed();
    } else if (type == XCB_CONFIGURE_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (e.window == m_connection.root())
            changeNoticed();
    } else if (type == XCB_REPARENT_NOTIFY) {
        // The window manager frames a new window, a dock among them, or lets one go.
        const auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
        if (e.event == m_connection.root())
            changeNoticed();
    } else if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
        // Both events name the window in the same place.
        const auto& e = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
        if (std::binary_search(m_docks.begin(), m_docks.end(), e.window))
            changeNoticed();
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (e.atom == a.NET_WM_STRUT || e.atom == a.NET_WM_STRUT_PARTIAL)
            changeNoticed();
        else if (e.window == m_connection.root()
            && (e.atom == a.NET_WORKAREA || e.atom == a.NET_CLIENT_LIST || e.atom == a.NET_CURRENT_DESKTOP))
            changeNoticed();
    }
}

void X11Screens::changeNoticed()
{
    const auto now = std::chrono::steady_clock::now();
    if (!m_burstStart)
        m_burstStart = now;
    const double waited = std::chrono::duration<double>(now - *m_burstStart).count();
    const double wait = std::max(0.0, std::min(settleSeconds, maxWaitSeconds - waited));
    m_settle->start(static_cast<int>(wait * 1000));
}

} // namespace platform::x11
