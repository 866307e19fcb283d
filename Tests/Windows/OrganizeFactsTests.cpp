// The windows of a scan as the organize planner takes them, placed in the
// window server's front-to-back order.

#include "ScanFixture.h"

#include "Brantle/Windows/OrganizeFacts.h"
#include "Brantle/Windows/ZOrder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using base::ProcessId;

namespace {

class OrganizeFactsTest : public brantle::testing::ScanFixture { };

TEST_F(OrganizeFactsTest, OrganizeFactsTakeTheirPlaceFrontToBack)
{
    const auto mail = app(501, "com.example.mail");
    window(mail, "A", { 0, 0, 400, 300 });
    window(mail, "B", { 0, 0, 400, 300 });
    window(mail, "C", { 600, 0, 400, 300 });
    const brantle::ScannedWindows scan = this->scan().windows;
    ASSERT_EQ(scan.size(), 3u);

    // A and B have the same frame; a stranger's window at the front and an
    // entry 3 points off C match nothing.
    const std::vector<brantle::ZOrder::Entry> order {
        { ProcessId { 999 }, { 0, 0, 400, 300 } },
        { mail, { 0, 0, 400, 300 } },
        { mail, { 0, 0, 400, 300 } },
        { mail, { 603, 0, 400, 300 } },
    };
    const std::vector<brantle::OrganizeWindow> facts = brantle::organizeFacts(scan, order);
    ASSERT_EQ(facts.size(), 3u);
    std::map<std::string, std::int64_t> orders;
    std::map<std::string, base::WindowId> ids;
    for (const brantle::OrganizeWindow& fact : facts) {
        EXPECT_EQ(fact.bundleID, "com.example.mail");
        orders[scan.at(fact.id).signature.title] = fact.order;
        ids[scan.at(fact.id).signature.title] = fact.id;
    }
    const bool aFirst = ids["A"] < ids["B"];
    EXPECT_EQ(orders["A"], aFirst ? 1 : 2) << "the lower id takes the frontmost matching entry";
    EXPECT_EQ(orders["B"], aFirst ? 2 : 1);
    EXPECT_EQ(orders["C"], brantle::OrganizeWindow::notInFrontToBackList);
    EXPECT_TRUE(brantle::organizeFacts({}, order).empty());
}

} // namespace
