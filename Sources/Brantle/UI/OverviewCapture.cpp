/*
 * Turns the listed piles into window pictures for the model. targets() picks the windows, size()
 * settles how large each picture is asked for, and match() finds the capturable window that a
 * target stands for. start() hands the targets to a Job, which fetches the capturable windows once
 * and then alternates between next(), which sends one request, and captured(), which stores the
 * answer and calls next() again.
 */
#include "Brantle/UI/OverviewCapture.h"

#include "Base/Numbers.h"
#include "VelmorCore/Displays/DisplaySettle.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace brantle::OverviewCapture {

namespace {

int pixels(double points)
{
    // A side of 0.3 points comes to 0.6 pixels and is raised to 1; a product that does not convert
    // to an int also becomes 1.
    return std::max(1, base::toInteger<int>(points * pixelsPerPoint).value_or(1));
}

QImage toQImage(const platform::Image& image)
{
    // The buffer must hold a full width by height of pixels, or the QImage below would read past
    // its end. The casts come before the product so that it cannot overflow an int.
    if (image.isNull()
        || image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return {};
    const QImage view(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
        static_cast<qsizetype>(image.width) * 4, QImage::Format_ARGB32_Premultiplied);
    // The view only borrows the pixels of `image`; the deep copy lets the picture outlive them.
    return view.copy();
}

// One run over a list of targets; alive while a capture call holds it.
class Job : public std::enable_shared_from_this<Job> {
public:
    Job(platform::ScreenCapture& capture, QPointer<OverviewModel> model, std::vector<Target> targets)
        : m_capture(capture)
        , m_model(std::move(model))
        , m_targets(std::move(targets))
    {
    }

    void run()
    {
        // shared_from_this() needs a Job already owned by a shared_ptr, which start() sees to.
        m_capture.shareableContent([self = shared_from_this()](std::vector<platform::ShareableWindow> content) {
            self->m_content = std::move(content);
            self->next();
        });
    }

private:
    void next()
    {
        // Targets without a match are passed over in the loop; the first match sends one request
        // and returns. Once the list is used up no new callback is made, so nothing keeps the job
        // alive any longer.
        while (m_next < m_targets.size()) {
            const Target target = m_targets[m_next++];
            const std::optional<std::uint64_t> handle = match(m_content, target);
            if (!handle)
                continue;
            const Size asked = size(target.frame);
            m_capture.capture(*handle, asked.pixelWidth, asked.pixelHeight,
                [self = shared_from_this(), id = target.id, points = asked.points](
                    std::optional<platform::Image> image) { self->captured(id, points, std::move(image)); });
            return;
        }
    }

    void captured(base::WindowId id, base::Size points, std::optional<platform::Image> image)
    {
        // A failed or empty picture is skipped, and next() is called regardless, so one failure
        // does not end the run.
        if (image && m_model) {
            QImage picture = toQImage(*image);
            if (!picture.isNull())
                m_model->setThumbnail(id, OverviewModel::Thumbnail { std::move(picture), points });
        }
        next();
    }

    platform::ScreenCapture& m_capture;
    QPointer<OverviewModel> m_model;
    std::vector<Target> m_targets;
    std::vector<platform::ShareableWindow> m_content;
    std::size_t m_next = 0;
};

} // namespace

std::vector<Target> targets(const std::vector<OverviewModel::Pile>& piles, const ScannedWindows& scan)
{
    std::vector<Target> out;
    for (const OverviewModel::Pile& pile : piles) {
        // The limit applies before the filter: of a pile of eight windows whose first two have no
        // frame, four are pictured, not six.
        const std::size_t candidates = std::min(pile.windows.size(), perPile);
        for (std::size_t i = 0; i < candidates; ++i) {
            const OverviewModel::Window& window = pile.windows[i];
            const auto scanned = scan.find(window.id);
            if (!window.frame || !window.frame->isFinite() || scanned == scan.end())
                continue;
            out.push_back(Target { window.id, scanned->second.window.pid(), *window.frame });
        }
    }
    return out;
}

double scale(const base::Rect& frame)
{
    const double larger = std::max(std::fabs(frame.width()), std::fabs(frame.height()));
    // A window without size is pictured at one pixel rather than divided by zero.
    if (!(larger > 0))
        return 1;
    // A frame of 960 by 600 gives 0.5, so size() answers 480 by 300 points and 960 by 600 pixels.
    // Smaller windows are not enlarged.
    return std::min(1.0, longestSide / larger);
}

Size size(const base::Rect& frame)
{
    const double s = scale(frame);
    const double width = std::fabs(frame.width()) * s;
    const double height = std::fabs(frame.height()) * s;
    return Size { pixels(width), pixels(height), base::Size { width, height } };
}

std::optional<std::uint64_t> match(const std::vector<platform::ShareableWindow>& content, const Target& target)
{
    for (const platform::ShareableWindow& window : content) {
        if (window.pid == target.pid && !velmor::DisplaySettle::moved(window.frame, target.frame))
            return window.handle;
    }
    return std::nullopt;
}

void start(platform::ScreenCapture& capture, QPointer<OverviewModel> model, std::vector<Target> targets)
{
    if (targets.empty())
        return;
    // The local shared_ptr is gone after this statement; from then on only the callback made in
    // run() owns the job.
    std::make_shared<Job>(capture, std::move(model), std::move(targets))->run();
}

} // namespace brantle::OverviewCapture
