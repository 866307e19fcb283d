/*
 * Writes or removes the EDID property of one RandR output, found by its name in the server's
 * current resource list. Given bytes replace the property whole, while an empty vector deletes it.
 * The sync follows the request and comes before success is returned.
 */
#include "X11EdidHelpers.h"

#include <xcb/randr.h>

#include <cstdlib>
#include <optional>

namespace testsupport {

base::Status setOutputEdid(TestClient& client, const std::string& output, const std::vector<std::uint8_t>& bytes)
{
    xcb_connection_t* c = client.get();
    auto* resources = xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, client.root()), nullptr);
    if (!resources)
        return base::Error { "the server lists no outputs" };
    const auto* outputs = xcb_randr_get_screen_resources_current_outputs(resources);
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources);
    std::optional<xcb_randr_output_t> found;
    for (int i = 0; i < count && !found; ++i) {
        auto* info = xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr);
        // The name in the reply is counted, not null-terminated, so a string is built from pointer
        // and length before comparing. An output whose info cannot be read is passed over, and the
        // search goes on.
        if (info
            && std::string(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info)),
                   static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info)))
                == output)
            found = outputs[i];
        std::free(info);
    }
    std::free(resources);
    if (!found)
        return base::Error { "no output " + output };
    const xcb_atom_t edid = client.atom("EDID");
    if (bytes.empty())
        xcb_randr_delete_output_property(c, *found, edid);
    else
        xcb_randr_change_output_property(c, *found, edid, XCB_ATOM_INTEGER, 8, XCB_PROP_MODE_REPLACE,
            static_cast<std::uint32_t>(bytes.size()), bytes.data());
    client.sync();
    return base::success();
}

} // namespace testsupport
