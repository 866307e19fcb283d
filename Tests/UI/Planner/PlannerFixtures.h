#pragma once
// Values the planner tests share: displays, areas and models in the shapes the
// organizer makes them, a host that owns the homes and the selection and
// counts their writes, and pictures saved to the build folder, each checked
// as it is saved.

#include "Brantle/UI/Planner/HomesModel.h"
#include "Brantle/UI/Planner/PlannerBinding.h"
#include "Platform/Sim/SimDesktop.h"
#include "Support/ViewChecks.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brantle::test {

// Named applications of the whole test binary (installed by main.cpp).
inline platform::sim::SimDesktop& namesDesktop()
{
    static platform::sim::SimDesktop desktop;
    return desktop;
}

inline void addName(const std::string& bundleID, const std::string& name)
{
    namesDesktop().installApp({ bundleID, "/usr/share/applications/" + bundleID + ".desktop", name, "" });
}

inline HomesModel::Display display(const std::string& name, base::Rect frame, std::optional<std::string> uuid = {},
    std::optional<base::Rect> visible = {}, std::optional<quorvel::HomeGrid> grid = {})
{
    return HomesModel::Display(name, frame,
        quorvel::HomeDisplay { std::move(uuid), name, static_cast<std::int64_t>(frame.width()),
            static_cast<std::int64_t>(frame.height()) },
        visible, grid);
}

// An area on `display` of `model` at `unit` of its visible frame, as the
// organizer would draw it with the model's gap.
inline base::Rect frameOf(const HomesModel& model, int display, const quorvel::HomeRect& unit)
{
    return unit.frame(model.displays[static_cast<std::size_t>(display)].visible, model.gap);
}

// Two displays side by side: a laptop (left, primary) and a taller monitor.
// Applications: Mail (left half of the laptop, no home), the shared area
// (Notes, Music, Maps) on the laptop's right half, Code (rect home, top right
// quarter of the monitor), Files (home: monitor's left half), Terminal (bottom
// right quarter of the monitor).
struct TwoDisplays {
    static constexpr const char* mail = "org.example.Mail";
    static constexpr const char* notes = "org.example.Notes";
    static constexpr const char* music = "org.example.Music";
    static constexpr const char* maps = "org.example.Maps";
    static constexpr const char* code = "org.example.Code";
    static constexpr const char* files = "org.example.Files";
    static constexpr const char* terminal = "org.example.Terminal";
    static constexpr quorvel::HomeRect codeRect { 0.5, 0, 0.5, 0.5 };

    HomesModel model;
    quorvel::AppHomes homes;

    TwoDisplays()
    {
        addName(mail, "Mail");
        addName(notes, "Notes");
        addName(music, "Music");
        addName(maps, "Maps");
        addName(code, "Code");
        addName(files, "Files");
        addName(terminal, "Terminal");
        model.displays
            = { display("Built-in Display", { 0, 0, 1440, 900 }, "UUID-LAPTOP", base::Rect(0, 25, 1440, 875)),
                  display("DELL U2720Q", { 1440, -300, 2560, 1440 }, "UUID-DELL", base::Rect(1440, -300, 2560, 1440)) };
        const quorvel::HomeArea codeHome = quorvel::HomeArea::rect(codeRect);
        model.areas = {
            { 0, frameOf(model, 0, { 0, 0, 0.5, 1 }), { mail }, 3, false, false,
                quorvel::HomeArea::half(quorvel::HomeSide::first) },
            { 0, frameOf(model, 0, { 0.5, 0, 0.5, 1 }), { notes, music, maps }, 4, false, true,
                quorvel::HomeArea::half(quorvel::HomeSide::second) },
            { 1, frameOf(model, 1, codeRect), { code }, 2, true, false, codeHome },
            { 1, frameOf(model, 1, { 0, 0, 0.5, 1 }), { files }, 1, true, false,
                quorvel::HomeArea::half(quorvel::HomeSide::first) },
            { 1, frameOf(model, 1, { 0.5, 0.5, 0.5, 0.5 }), { terminal }, 2, false, false,
                quorvel::HomeArea::quarter(quorvel::HomeSide::second, quorvel::HomeSide::second) },
        };
        for (int d = 0; d < 2; ++d) {
            for (const quorvel::HomeSide side : quorvel::HomeSide::allCases()) {
                const double x = side == quorvel::HomeSide::first ? 0 : 0.5;
                model.targets.push_back(
                    { d, frameOf(model, d, { x, 0, 0.5, 1 }), quorvel::HomeArea::half(side), true });
            }
        }
        model.apps
            = { { mail, 3 }, { notes, 2 }, { music, 1 }, { maps, 1 }, { code, 2 }, { files, 1 }, { terminal, 2 } };
        homes.set(code, model.displays[1].identity, codeHome);
        homes.set(files, model.displays[1].identity, quorvel::HomeArea::half(quorvel::HomeSide::first));
    }
};

// Owns the homes and the selection as a planner host does; every write is
// counted and then `changed` runs (the host's redraw).
struct Host {
    quorvel::AppHomes homes;
    Selection selected;
    int homeWrites = 0;
    int selectionWrites = 0;
    std::function<void()> changed;

    Binding<quorvel::AppHomes> homesBinding()
    {
        return { [this] { return homes; },
            [this](const quorvel::AppHomes& value) {
                homes = value;
                ++homeWrites;
                if (changed)
                    changed();
            } };
    }

    Binding<Selection> selection()
    {
        return { [this] { return selected; },
            [this](const Selection& value) {
                selected = value;
                ++selectionWrites;
                if (changed)
                    changed();
            } };
    }
};

// Saves a picture of `widget` in the build folder and checks that it is
// painted with every text whole; returns the picture.
inline QImage savePicture(QWidget& widget, const QString& name)
{
    return view_checks::savePicture(widget, QStringLiteral(BRANTLE_PLANNER_PICTURES), name);
}

} // namespace brantle::test
