/*
 * Builds a layout of the monitors, with their identities and the area docks leave free, and keeps
 * it current as the server reports changes. Monitors come from RandR, or from the root window's
 * size when RandR gives none; docks come from a watch that remembers windows between reads. Events
 * only mark what is out of date and restart a timer, whose timeout reads the marked parts, swaps
 * in a new immutable layout and signals if it differs. A read that gets no answer yields no
 * layout, so the previous one stays in force.
 */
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
// X resource ids leave the top bits clear, so a number with this bit cannot collide with an
// output's id.
constexpr std::uint32_t outputlessNumberBit = 0x80000000u;

// One monitor before its identity is worked out. Both RandR readers fill it, and `makeLayout`
// turns it into a `Monitor`.
struct RawMonitor {
    RootRect frame;
    bool primary = false;
    std::string connector;
    // Empty only for the stand-alone "screen" monitor made from the root window, which therefore
    // gets no uuid.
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
    // Runs parallel to `monitors`: one without outputs gets an empty slot, so index i means the
    // same monitor in both. All requests go out before the first reply is awaited, which costs
    // about one round trip instead of two per monitor.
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
        // An error reply, as for an output that has just gone, merely leaves the name or EDID out.
        // Silence or a lost connection fails the whole read, since identities computed from half
        // the data would look like different monitors.
        if (info.status == ReplyStatus::timedOut || info.status == ReplyStatus::disconnected)
            answered = false;
        // A RandR 1.5 monitor keeps its own name: monitors the user split one
        // output into must not share a connector.
        if (info.ok() && monitors[i].connector.empty())
            monitors[i].connector = outputName(*info.value);
        // EDID is a property of bytes; an output without one answers with format 0 and is left
        // without an identity block.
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
    // The final 1 asks for active monitors only.
    auto reply = connection.reply<xcb_randr_get_monitors_reply_t>(
        xcb_randr_get_monitors(c, connection.root(), 1).sequence, deadline);
    if (!reply.ok())
        return std::nullopt;
    std::vector<RawMonitor> monitors;
    std::vector<xcb_get_atom_name_cookie_t> names;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.value.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& info = *it.data;
        // Skipped before anything is pushed, because `names` and `monitors` are matched by index
        // below.
        if (info.width == 0 || info.height == 0)
            continue;
        RawMonitor m;
        m.frame = { info.x, info.y, info.width, info.height };
        m.primary = info.primary != 0;
        const auto* outputs = xcb_randr_monitor_info_outputs(&info);
        m.outputs.assign(outputs, outputs + xcb_randr_monitor_info_outputs_length(&info));
        // The first output's id serves as the number. A monitor without outputs uses its name atom
        // with the top bit set: atom 0x1A5 becomes 0x800001A5.
        m.displayNumber = m.outputs.empty() ? (info.name | outputlessNumberBit) : m.outputs.front();
        names.push_back(xcb_get_atom_name(c, info.name));
        monitors.push_back(std::move(m));
    }
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        auto name = connection.reply<xcb_get_atom_name_reply_t>(names[i].sequence, deadline);
        // If the name cannot be read the connector stays empty, and `readOutputs` then fills it
        // with the first output's name.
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

// Used where the server has no RandR 1.5 monitors. The `primary` flag is not set on this path, so
// `primaryOf` has to decide by the primary output or the position.
std::optional<std::vector<RawMonitor>> readRandrCrtcs(X11Connection& connection, const Deadline& deadline)
{
    xcb_connection_t* c = connection.get();
    auto resources = connection.reply<xcb_randr_get_screen_resources_current_reply_t>(
        xcb_randr_get_screen_resources_current(c, connection.root()).sequence, deadline);
    if (!resources.ok())
        return std::nullopt;
    // Sent along with the queries below, tying them to the configuration these outputs were listed
    // in.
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
        // A linear search in a vector keeps the CRTCs in the order of their first outputs; that
        // order decides which output names a cloned monitor and which monitor comes first.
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
    // Each rule gets a full pass before the next is tried, so a flagged monitor wins even if an
    // earlier one sits at the origin.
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
    // Also the answer for an empty list, where it is no valid index; `readRawLayout` makes sure
    // there is a monitor before it calls.
    return 0;
}

std::optional<RawLayout> readRawLayout(X11Connection& connection, bool useMonitors, const Deadline& deadline)
{
    xcb_connection_t* c = connection.get();
    const bool randr = connection.extension(xcb_randr_id) != nullptr;
    // Both requests are sent ahead of the monitor queries and collected after them, so they add no
    // round trips of their own.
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
    // No RandR, or no active monitor: the whole root counts as one monitor, so that later steps
    // can rely on the list not being empty.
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
    // Moves the primary to the front and keeps the others in order: with C primary, A B C becomes
    // C A B. `makeLayout` takes index 0 as the primary.
    std::rotate(layout.monitors.begin(), first, first + 1);
    return layout;
}

// Whether `strut` alone pushes in an edge of `monitor`.
bool cuts(const Strut& strut, const RootRect& monitor, std::int64_t rootWidth, std::int64_t rootHeight)
{
    // Runs the real visible-frame computation with this one strut, so the answer cannot drift from
    // how struts are finally applied.
    return visibleFrame(monitor, rootWidth, rootHeight, std::span(&strut, 1)) != monitor;
}

// The monitor `place` overlaps most; none when it overlaps none.
std::optional<RootRect> monitorHolding(const RootRect& place, std::span<const RootRect> monitors)
{
    // Starts from zero area with a strict comparison, so a monitor that merely touches `place`
    // does not count, and on a tie the earlier monitor wins.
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
    // One band: its depth and span in `s`, the band alone, the monitor's
    // extent across the band and its sides along the span, and the depth from
    // the root's edge that puts the band where the monitor's edge would.
    auto reread = [&](std::int64_t& depth, std::int64_t& start, std::int64_t& end, const Strut& alone,
                      std::int64_t extent, std::int64_t sideFrom, std::int64_t sideTo, std::int64_t fromRoot) {
        // Three cases stay as they are: no band, a band as deep as the monitor or deeper, and a
        // band that already reaches this monitor when measured from the root's edge, which is the
        // standard reading.
        if (depth <= 0 || depth >= extent || cuts(alone, m, rootWidth, rootHeight))
            return;
        depth = fromRoot;
        start = std::max(start, sideFrom);
        // Span ends are inclusive while `sideTo` is one past the monitor, hence the 1. The
        // clipping keeps the deepened band off monitors that lie beside the span.
        end = std::min(end, sideTo - 1);
    };
    // A monitor at x 1920 with a left strut of 40: from the root's edge the band covers 0 to 40
    // and misses the monitor, so the depth becomes 1920 + 40 = 1960, reaching 40 into it.
    reread(s.left, s.leftStartY, s.leftEndY, { .left = s.left, .leftStartY = s.leftStartY, .leftEndY = s.leftEndY },
        m.width, m.y, m.bottom(), m.x + s.left);
    reread(s.right, s.rightStartY, s.rightEndY,
        { .right = s.right, .rightStartY = s.rightStartY, .rightEndY = s.rightEndY }, m.width, m.y, m.bottom(),
        rootWidth - (m.right() - s.right));
    reread(s.top, s.topStartX, s.topEndX, { .top = s.top, .topStartX = s.topStartX, .topEndX = s.topEndX }, m.height,
        m.x, m.right(), m.y + s.top);
    // For a monitor 1080 high at the top of a root 1440 high, a bottom strut of 30 becomes 1440 -
    // (1080 - 30) = 390.
    reread(s.bottom, s.bottomStartX, s.bottomEndX,
        { .bottom = s.bottom, .bottomStartX = s.bottomStartX, .bottomEndX = s.bottomEndX }, m.height, m.x, m.right(),
        rootHeight - (m.bottom() - s.bottom));
    return s;
}

// The layout with every visible frame whole.
ScreenLayout makeLayout(const RawLayout& raw, const std::set<std::string>& twins)
{
    // Filled for every monitor in order, so `seeds[i]` and `former[i]` belong to
    // `raw.monitors[i]`. The seeds are worked out for all monitors together, with the EDIDs known
    // to be shared passed in.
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
        m.visible = r.frame;
        m.connector = r.connector;
        // The EDID's own name is preferred; the connector steps in when there is no EDID or its
        // name is empty.
        m.name = r.edid && !r.edid->name.empty() ? r.edid->name : r.connector;
        m.displayNumber = r.displayNumber;
        // The whole-root fallback has no number and so gets neither uuid.
        if (m.displayNumber) {
            m.uuid = uuidFromSeed(seeds[i]);
            if (former[i])
                m.formerUuid = uuidFromSeed(*former[i]);
        }
        m.primary = i == 0;
        layout.monitors.push_back(std::move(m));
    }
    // Coordinates are measured from the primary, which is at the front. The list must not be empty
    // here, as `readRawLayout` ensures.
    layout.coordinates = RootCoordinates(layout.monitors.front().frame);
    return layout;
}

// `layout` with its visible frames less what `docks` reserve.
ScreenLayout withDocks(
    ScreenLayout layout, std::int64_t rootWidth, std::int64_t rootHeight, std::span<const Dock> docks)
{
    // Works from the full frames and not the previous visible ones, so reservations do not add up
    // when docks are applied again. The layout comes by value, which leaves the copy cached in
    // `X11Screens` whole.
    std::vector<RootRect> frames;
    for (const Monitor& m : layout.monitors)
        frames.push_back(m.frame);
    const std::vector<Strut> struts = strutsOnMonitors(docks, frames, rootWidth, rootHeight);
    for (Monitor& m : layout.monitors)
        m.visible = visibleFrame(m.frame, rootWidth, rootHeight, struts);
    return layout;
}

// The EWMH value for a window that shows on every desktop.
constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
// The mask the window tracker gives the clients it watches, so neither takes
// the other's events away.
constexpr std::uint32_t followedEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
// Bounds the climb from a client to the root in `walk`, whatever the window tree looks like while
// it changes.
constexpr int maxFrameDepth = 16;

// A window that is gone counts as answered: that is a result to act on. Only silence or a lost
// connection makes a read give up and be repeated.
bool answered(ReadStatus status)
{
    return status != ReadStatus::timedOut && status != ReadStatus::disconnected;
}

} // namespace

// Returns one strut per dock, in the same order. A dock with no known place, or one that lies on
// no monitor, keeps its strut as measured from the root's edges.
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

// One screen per monitor in the same order; `mainScreen` depends on this when it uses a monitor's
// index to pick a screen.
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

// Gives the monitor with the largest overlap, the earlier one on a tie, or null if there is no
// overlap. The pointer leads into this layout's own list, so the layout must outlive it.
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

// Nothing is asked of the server until `read`. With `Follow::no` no events are selected on the
// windows, which suits a watch that is read once and dropped.
DockWatch::DockWatch(X11Connection& connection, Follow follow)
    : m_connection(connection)
    , m_follow(follow)
{
}

// Goes by the strut found at the last read, so a window that is followed but not yet read does not
// count as a dock.
bool DockWatch::isDock(xcb_window_t window) const
{
    const auto it = m_windows.find(window);
    return it != m_windows.end() && it->second.strut;
}

// Windows not followed are ignored; marking them would make `readStale` add them to the map.
void DockWatch::stale(xcb_window_t window)
{
    if (m_windows.contains(window))
        m_stale.insert(window);
}

// Unlisted docks are shown only while the frames they were put in are.
void DockWatch::markShownStale()
{
    for (const xcb_window_t w : m_unlistedDocks)
        stale(w);
}

// Only notes what has to be read again and sends no requests, so it is cheap enough to see the
// whole event stream. The result says whether the layout may have changed and a read is worth
// scheduling.
bool DockWatch::onEvent(const xcb_generic_event_t& event)
{
    const std::uint8_t type = event.response_type & 0x7f;
    const xcb_window_t root = m_connection.root();
    const Atoms& a = m_connection.atoms();
    switch (type) {
    case XCB_CREATE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_create_notify_event_t&>(event);
        // Only direct children of the root matter. Whether the new window is a dock is not known
        // yet, so a read is requested; `readStale` finds out.
        if (e.parent != root)
            return false;
        m_created.insert(e.window);
        return true;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
        // A followed window reports its own reparenting too; taking only the root's copy keeps the
        // event from being handled twice.
        if (e.event != root)
            return false;
        if (e.parent == root) {
            // Let go by the window manager: the root holds it again.
            m_created.insert(e.window);
            return true;
        }
        // A window the root held is put into a new window of the root's: a
        // frame, never looked at. (A window put deeper, or into a window
        // followed already, as a tray takes its icons, changes nothing.)
        if (m_created.erase(e.parent))
            m_frames.insert(e.parent);
        return isDock(e.window);
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        // Asked first, because the answer comes from the entry erased on the next line.
        const bool wasDock = isDock(e.window);
        m_windows.erase(e.window);
        m_frames.erase(e.window);
        m_created.erase(e.window);
        m_stale.erase(e.window);
        return wasDock;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
        // Both events name the window in the same place.
        const auto& e = reinterpret_cast<const xcb_map_notify_event_t&>(event);
        if (isDock(e.window)) {
            m_stale.insert(e.window);
            return true;
        }
        // A window is viewable only if its ancestors are mapped, so showing or hiding a frame can
        // show or hide a dock inside it. Which dock sits in which frame is not recorded, so all
        // the unlisted ones are read again.
        if (m_frames.contains(e.window) && !m_unlistedDocks.empty()) {
            markShownStale();
            return true;
        }
        return false;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        // Ordinary windows move and resize constantly; only a dock's geometry affects the layout.
        if (!isDock(e.window))
            return false;
        m_stale.insert(e.window);
        return true;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (e.window == root) {
            // The property is merely flagged here, so several changes before the next read cost
            // one request.
            if (e.atom == a.NET_CLIENT_LIST)
                m_clientsChanged = true;
            else if (e.atom == a.NET_CURRENT_DESKTOP)
                m_desktopChanged = true;
            else
                return false;
            return true;
        }
        // A strut may turn any followed window into a dock, so it counts for all of them. The
        // desktop matters only for a window already known as a dock.
        if (e.atom == a.NET_WM_STRUT || e.atom == a.NET_WM_STRUT_PARTIAL
            || (e.atom == a.NET_WM_DESKTOP && isDock(e.window))) {
            const bool followed = m_windows.contains(e.window);
            stale(e.window);
            return followed;
        }
        return false;
    }
    default:
        return false;
    }
}

bool DockWatch::readClientList(const Deadline& deadline)
{
    // Until the first walk has succeeded both properties are read without waiting for a change
    // event, since changes made before the watch existed were not seen.
    const bool first = !m_walked;
    std::uint32_t fields = 0;
    if (m_clientsChanged || first)
        fields |= RootFields::clients;
    if (m_desktopChanged || first)
        fields |= RootFields::currentDesktop;
    if (!fields)
        return true;
    const RootState root = readRoot(m_connection, fields, deadline);
    if (!answered(root.status))
        return false;
    if (fields & RootFields::currentDesktop)
        m_currentDesktop = root.currentDesktop;
    if (fields & RootFields::clients) {
        // Sorted lists compared, so that a list of a thousand clients costs
        // next to nothing when one comes or goes.
        std::vector<xcb_window_t> listed = root.clients;
        // `set_difference` needs both lists sorted, and `m_listed` is stored that way. With {3, 7}
        // known and {7, 9} listed, 9 is added and 3 removed.
        std::sort(listed.begin(), listed.end());
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        std::vector<xcb_window_t> added, removed;
        std::set_difference(listed.begin(), listed.end(), m_listed.begin(), m_listed.end(), std::back_inserter(added));
        std::set_difference(
            m_listed.begin(), m_listed.end(), listed.begin(), listed.end(), std::back_inserter(removed));
        // A client the window manager no longer lists is gone, or held by the
        // root again (then it comes back as a new window of the root's).
        for (const xcb_window_t w : removed) {
            // Erases only entries still marked as clients; a window followed for other reasons
            // keeps its entry.
            if (const auto it = m_windows.find(w); it != m_windows.end() && it->second.listed)
                m_windows.erase(it);
        }
        for (const xcb_window_t w : added) {
            // Creates the entry, or takes over one already followed as an unlisted window. Being
            // listed changes how `read` decides whether its strut counts, by desktop instead of by
            // visibility.
            m_windows[w].listed = true;
            m_stale.insert(w);
        }
        m_listed = std::move(listed);
        if (m_follow == Follow::yes) {
            for (const xcb_window_t w : added)
                xcb_change_window_attributes(m_connection.get(), w, XCB_CW_EVENT_MASK, &followedEvents);
        }
    }
    // Reached only after an answer, so after a timeout the flags remain and the next read asks
    // again.
    m_clientsChanged = m_desktopChanged = false;
    return true;
}

// The first look: the frames are found by walking up from the clients, one
// level for all of them at a time; every other window the root holds, and
// what those hold (i3's docks sit in frames of their own), is to be read.
bool DockWatch::walk(const Deadline& deadline)
{
    xcb_connection_t* c = m_connection.get();
    const xcb_window_t root = m_connection.root();
    ReadStatus status = ReadStatus::ok;
    // Notes a timeout or lost connection for the whole walk and tells the caller if this reply is
    // usable. A plain error, as for a window that closed meanwhile, only skips that window.
    auto fold = [&](const auto& reply) {
        if (reply.status == ReplyStatus::timedOut || reply.status == ReplyStatus::disconnected)
            status = ReadStatus::timedOut;
        return reply.ok();
    };
    std::set<xcb_window_t> frames;
    std::vector<xcb_window_t> level;
    for (const auto& [w, window] : m_windows) {
        if (window.listed)
            level.push_back(w);
    }
    // Each round replaces a level by its parents. A client 50 inside 40 inside 30 on the root
    // gives the levels {50}, {40}, {30}, and 30 is recorded as the frame. The set merges parents
    // that several windows share.
    for (int depth = 0; depth < maxFrameDepth && !level.empty() && status == ReadStatus::ok; ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        cookies.reserve(level.size());
        for (const xcb_window_t w : level)
            cookies.push_back(xcb_query_tree(c, w));
        std::set<xcb_window_t> up;
        for (std::size_t i = 0; i < level.size(); ++i) {
            auto tree = m_connection.reply<xcb_query_tree_reply_t>(cookies[i].sequence, deadline);
            if (!fold(tree))
                continue;
            // A client without a frame sits directly on the root and is recorded here itself; it
            // is sorted out again before `m_frames` is filled.
            if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
                frames.insert(level[i]);
            else
                up.insert(tree->parent);
        }
        level.assign(up.begin(), up.end());
    }

    auto top = m_connection.reply<xcb_query_tree_reply_t>(xcb_query_tree(c, root).sequence, deadline);
    if (!fold(top) || status != ReadStatus::ok)
        return false;
    std::vector<xcb_window_t> others;
    const xcb_window_t* children = xcb_query_tree_children(top.value.get());
    for (int i = 0; i < xcb_query_tree_children_length(top.value.get()); ++i) {
        if (!frames.contains(children[i]))
            others.push_back(children[i]);
    }
    std::vector<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(others.size());
    for (const xcb_window_t w : others)
        cookies.push_back(xcb_query_tree(c, w));
    // The root's other children and, one level down, the windows they hold. Deeper windows are not
    // looked at.
    std::vector<xcb_window_t> candidates = others;
    for (const xcb_query_tree_cookie_t& cookie : cookies) {
        auto tree = m_connection.reply<xcb_query_tree_reply_t>(cookie.sequence, deadline);
        if (!fold(tree))
            continue;
        const xcb_window_t* held = xcb_query_tree_children(tree.value.get());
        candidates.insert(candidates.end(), held, held + std::max(xcb_query_tree_children_length(tree.value.get()), 0));
    }
    if (status != ReadStatus::ok)
        return false;
    // Clients that have no frame are already in `m_windows` and must not be taken for frames, as
    // `readStale` skips those.
    for (const xcb_window_t w : frames) {
        if (!m_windows.contains(w))
            m_frames.insert(w);
    }
    // Handed on as if just created, so that `readStale` follows and reads them by the same path as
    // windows that appear later.
    for (const xcb_window_t w : candidates)
        m_created.insert(w);
    return true;
}

bool DockWatch::readStale(const Deadline& deadline)
{
    // The root's new windows that are neither clients nor frames are followed from now on.
    std::vector<xcb_window_t> added;
    for (const xcb_window_t w : m_created) {
        if (m_frames.contains(w) || m_windows.contains(w))
            continue;
        m_windows[w] = Window {};
        m_stale.insert(w);
        added.push_back(w);
    }
    // Safe to forget even if the reads below fail, because the new windows are in `m_stale` by
    // now.
    m_created.clear();
    // Selected before the properties are requested: the server handles requests in order, so a
    // change that comes after the answer arrives as an event and none falls in between.
    if (m_follow == Follow::yes) {
        for (const xcb_window_t w : added)
            xcb_change_window_attributes(m_connection.get(), w, XCB_CW_EVENT_MASK, &followedEvents);
    }
    if (m_stale.empty())
        return true;

    const std::vector<xcb_window_t> stale(m_stale.begin(), m_stale.end());
    std::vector<xcb_window_t> docks;
    for (const ClientInfo& info : readClients(
             m_connection, stale, ClientFields::strut | ClientFields::desktop | ClientFields::mapState, deadline)) {
        // Leaves `m_stale` untouched, so the next call repeats the whole batch.
        if (!answered(info.status))
            return false;
        // Closed since it was marked; its entry goes, and a strut it had stops counting.
        if (info.status == ReadStatus::gone) {
            m_windows.erase(info.window);
            continue;
        }
        Window& window = m_windows[info.window];
        window.strut = info.strut;
        window.desktop = info.desktop;
        // Viewable means mapped along with all its ancestors, so a dock in a hidden frame is not
        // shown.
        window.shown = info.mapState == XCB_MAP_STATE_VIEWABLE;
        window.place.reset();
        if (window.strut)
            docks.push_back(info.window);
    }
    // A second read, for docks alone: the place is needed only to find a dock's monitor, and
    // ordinary windows are spared the extra requests.
    for (const ClientInfo& info : readClients(m_connection, docks, ClientFields::frame, deadline)) {
        if (!answered(info.status))
            return false;
        if (const auto it = m_windows.find(info.window); it != m_windows.end())
            it->second.place = info.client;
    }
    // Cleared only when both reads were answered; a failure in the second one also repeats the
    // first.
    m_stale.clear();
    return true;
}

std::optional<std::vector<Dock>> DockWatch::read(
    std::int64_t rootWidth, std::int64_t rootHeight, const Deadline& deadline)
{
    // The order matters: `walk` starts from the clients found here, and `readStale` consumes the
    // windows `walk` puts in `m_created`.
    if (!readClientList(deadline))
        return std::nullopt;
    if (!m_walked) {
        if (!walk(deadline))
            return std::nullopt;
        // Set only on success, so a walk cut short is done again from the start at the next read.
        m_walked = true;
    }
    if (!readStale(deadline))
        return std::nullopt;
    // Event selections have no reply to wait for and could otherwise linger in the output buffer.
    if (m_follow == Follow::yes)
        m_connection.flush();

    std::vector<Dock> docks;
    m_unlistedDocks.clear();
    for (const auto& [w, window] : m_windows) {
        if (!window.strut)
            continue;
        if (!window.listed)
            m_unlistedDocks.push_back(w);
        // A listed dock counts on its own desktop, on all of them, or if it names none: with
        // desktop 2 current, one on desktop 1 is left out. The window manager does not vouch for
        // an unlisted one, so that counts while it is visible.
        const bool counts = window.listed
            ? (!window.desktop || *window.desktop == m_currentDesktop || *window.desktop == allDesktops)
            : window.shown;
        if (!counts)
            continue;
        // Values that make no strut for a root of this size are skipped, and the other docks still
        // count.
        if (auto strut = Strut::fromValues(*window.strut, rootWidth, rootHeight))
            docks.push_back({ w, *strut, window.place });
    }
    return docks;
}

// A single reading with a temporary watch that selects no events. Shared EDIDs are taken from
// `twins` and new ones are only reported in the result, not stored.
std::optional<ScreenLayout> readScreenLayout(
    X11Connection& connection, bool useMonitors, const Deadline& deadline, const std::set<std::string>& twins)
{
    auto raw = readRawLayout(connection, useMonitors, deadline);
    if (!raw)
        return std::nullopt;
    DockWatch watch(connection, DockWatch::Follow::no);
    auto docks = watch.read(raw->width, raw->height, deadline);
    if (!docks)
        return std::nullopt;
    return withDocks(makeLayout(*raw, twins), raw->width, raw->height, *docks);
}

X11Screens::X11Screens(X11Connection& connection, DisplayTwins twins)
    : m_connection(connection)
    , m_twins(std::move(twins))
    , m_layout(std::make_shared<ScreenLayout>())
    , m_docks(connection, DockWatch::Follow::yes)
    , m_settle(std::make_unique<QTimer>())
{
    xcb_connection_t* c = connection.get();
    if (const auto* randr = connection.extension(xcb_randr_id)) {
        auto version = connection.reply<xcb_randr_query_version_reply_t>(
            xcb_randr_query_version(c, 1, 5).sequence, Deadline::after(readSeconds));
        if (version.ok()) {
            m_randrEvents = randr->first_event;
            // Chooses the reader for good: 1.5 and later use monitors, 1.4 falls back to CRTCs. If
            // the version query fails, the CRTC path is used as well and no RandR events are
            // selected.
            m_hasMonitors = version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 5);
            xcb_randr_select_input(c, connection.root(),
                XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE
                    | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
        }
    }
    // Selected before the first read, so a change made during it still arrives as an event.
    // Substructure events report windows created, moved or destroyed on the root; property events
    // report the client list and desktop.
    connection.addRootEventMask(
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    m_settle->setSingleShot(true);
    QObject::connect(m_settle.get(), &QTimer::timeout, [this] {
        // Ends the burst before reading, so a change noticed afterwards gets its full waiting time
        // again.
        m_burstStart.reset();
        settle();
    });
    m_events = connection.events.connect([this](const xcb_generic_event_t& e) { onEvent(e); });
    // If the first read fails, the layout stays the empty one made above, with no monitors, until
    // a later change or `refresh` succeeds.
    if (auto layout = read())
        m_layout = std::make_shared<ScreenLayout>(std::move(*layout));
}

std::optional<ScreenLayout> X11Screens::read()
{
    const Deadline deadline = Deadline::after(readSeconds);
    // Monitors are cached because dock changes are far more frequent; only `refresh` and the
    // monitor events in `onEvent` clear them. One deadline covers both halves of the read.
    if (!m_monitors) {
        auto raw = readRawLayout(m_connection, m_hasMonitors, deadline);
        if (!raw)
            return std::nullopt;
        m_monitors = Monitors { makeLayout(*raw, m_twins.edids()), raw->width, raw->height };
        // A file that cannot be written leaves them remembered for this run, and says so itself.
        (void)m_twins.remember(m_monitors->layout.twins);
    }
    // A failure here keeps the freshly read monitors, so the next attempt only has to read the
    // docks.
    const auto docks = m_docks.read(m_monitors->rootWidth, m_monitors->rootHeight, deadline);
    if (!docks)
        return std::nullopt;
    return withDocks(m_monitors->layout, m_monitors->rootWidth, m_monitors->rootHeight, *docks);
}

X11Screens::~X11Screens() = default;

// The lock covers just the copy of the pointer. The layout behind it is replaced and not modified
// by `settle`, so a caller may keep using its snapshot as long as it likes.
std::shared_ptr<const ScreenLayout> X11Screens::layout() const
{
    std::lock_guard lock(m_mutex);
    return m_layout;
}

std::vector<Screen> X11Screens::screens()
{
    return layout()->screens();
}

// A monitor without a display number equals no argument, so the whole-root fallback cannot be
// found this way.
std::optional<std::string> X11Screens::uuid(std::uint32_t displayNumber)
{
    const auto current = layout();
    for (const Monitor& m : current->monitors) {
        if (m.displayNumber == displayNumber)
            return m.uuid;
    }
    return std::nullopt;
}

// Empty both for an unknown number and for a monitor that has no former identity; callers cannot
// tell the two apart.
std::optional<std::string> X11Screens::formerUuid(std::uint32_t displayNumber)
{
    const auto current = layout();
    for (const Monitor& m : current->monitors) {
        if (m.displayNumber == displayNumber)
            return m.formerUuid;
    }
    return std::nullopt;
}

// The screen holding the largest part of the active window, frame included. Without an active
// window, or if it cannot be read or lies off every monitor, the primary is used, which is first
// in the list.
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
            // The pointer leads into `current->monitors`, so the subtraction gives an index that
            // also fits `screens`.
            if (const Monitor* m = current->monitorFor(*frame))
                return screens[static_cast<std::size_t>(m - current->monitors.data())];
        }
    }
    return screens.front();
}

// Reads at once instead of waiting for the timer, and drops the cached monitors so that they are
// asked for again.
void X11Screens::refresh()
{
    m_monitors.reset();
    settle();
}

void X11Screens::settle()
{
    // Marks and caches survive a failed read, so the next change or `refresh` picks up what is
    // still missing.
    auto layout = read();
    if (!layout)
        return;
    {
        // Released before the signal below: the mutex is not recursive, and a listener that calls
        // `layout()` would otherwise block itself.
        std::lock_guard lock(m_mutex);
        // A burst that ends where it began, such as a dock hidden and shown again, signals
        // nothing.
        if (*layout == *m_layout)
            return;
        m_layout = std::make_shared<ScreenLayout>(std::move(*layout));
    }
    parametersChanged.emit();
}

void X11Screens::onEvent(const xcb_generic_event_t& event)
{
    const std::uint8_t type = event.response_type & 0x7f;
    const bool monitors = [&] {
        // The server assigns RandR's event numbers at run time, counted from the extension's first
        // event, so they cannot be compared with constants.
        if (m_randrEvents
            && (type == m_randrEvents + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == m_randrEvents + XCB_RANDR_NOTIFY))
            return true;
        // The root's own size changed. Events for other windows fall through to the dock watch.
        return type == XCB_CONFIGURE_NOTIFY
            && reinterpret_cast<const xcb_configure_notify_event_t&>(event).window == m_connection.root();
    }();
    if (monitors) {
        m_monitors.reset();
        changeNoticed();
    } else if (m_docks.onEvent(event)) {
        changeNoticed();
    }
}

void X11Screens::changeNoticed()
{
    const auto now = std::chrono::steady_clock::now();
    if (!m_burstStart)
        m_burstStart = now;
    const double waited = std::chrono::duration<double>(now - *m_burstStart).count();
    // Every change restarts the timer with `settleSeconds`, but not beyond `maxWaitSeconds` after
    // the burst's first change. As that limit nears the wait shrinks, and past it the wait is 0,
    // so steady changes cannot put the read off forever.
    const double wait = std::max(0.0, std::min(settleSeconds, maxWaitSeconds - waited));
    m_settle->start(static_cast<int>(wait * 1000));
}

} // namespace platform::x11
