/*
 * Checks the rules of synced data: the storage key of a domain, the envelope round a payload and
 * the stage fields that travel with it. An envelope has two written forms, a property list
 * dictionary with short keys and Unix seconds, and a JSON form with long keys and base64 text;
 * both must read back as an equal envelope. Unreadable input gives an empty or failed result, so a
 * caller has to test before using it. Whether an envelope replaces local data is a separate
 * decision, made from time and device name.
 */
#include "VelmorCore/Stages/Sync.h"

#include <gtest/gtest.h>

using base::Date;
using velmor::PropertyList;
using velmor::Stage;
using velmor::StageColor;
using velmor::StageIdentity;
using velmor::SyncDomain;
using velmor::SyncEnvelope;
using velmor::Uuid;
namespace json = base::json;

TEST(SyncDomain, KeysAreThePrefixAndTheExactRawValue)
{
    EXPECT_EQ(SyncDomain(SyncDomain::shortcuts).key(), "dravik.v1.shortcuts");
    for (SyncDomain domain : SyncDomain::allCases)
        EXPECT_EQ(SyncDomain::fromKey(domain.key()), domain);
    // Matching is exact: another letter case, no prefix, another version, a trailing part and an
    // empty name after the prefix are each refused.
    for (const char* key : { "dravik.v1.Rules", "rules", "dravik.v2.rules", "dravik.v1.rules.old", "dravik.v1." }) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(SyncDomain::fromKey(key));
    }
}

TEST(SyncEnvelope, DictionaryFormReadsAnyNumberAsUnixSeconds)
{
    const PropertyList::Bytes payload { 1, 2, 3 };
    struct Row {
        const char* name;
        PropertyList::Dictionary dictionary;
        std::optional<double> modifiedAt; // seconds since 2001; none when no envelope
    };
    // The stored time counts from 1970 and Date from 2001, which is 978307200 seconds later:
    // 978307260 - 978307200 = 60, and a stored 0 becomes -978307200. Integers and reals are both
    // taken; a boolean is refused rather than read as 1.
    const Row rows[] = {
        { "integer time", { { "t", 978307260 }, { "d", "mac" }, { "p", payload } }, 60 },
        { "real time", { { "t", 978307200.5 }, { "d", "mac" }, { "p", payload } }, 0.5 },
        { "other entries ignored", { { "t", 0 }, { "d", "mac" }, { "p", payload }, { "x", true } }, -978307200 },
        { "time as text", { { "t", "978307260" }, { "d", "mac" }, { "p", payload } }, std::nullopt },
        { "time as a boolean", { { "t", true }, { "d", "mac" }, { "p", payload } }, std::nullopt },
        { "no time", { { "d", "mac" }, { "p", payload } }, std::nullopt },
        { "device no string", { { "t", 1 }, { "d", 1 }, { "p", payload } }, std::nullopt },
        { "payload as text", { { "t", 1 }, { "d", "mac" }, { "p", "AQID" } }, std::nullopt },
        { "no payload", { { "t", 1 }, { "d", "mac" } }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto envelope = SyncEnvelope::fromDictionary(&row.dictionary);
        // Has to stop the test on a mismatch: an envelope where none is expected would lead to
        // dereferencing an empty modifiedAt below.
        ASSERT_EQ(envelope.has_value(), row.modifiedAt.has_value());
        if (envelope) {
            EXPECT_EQ(envelope->modifiedAt, Date(*row.modifiedAt));
            EXPECT_EQ(envelope->device, "mac");
            EXPECT_EQ(envelope->payload, payload);
        }
    }
    EXPECT_FALSE(SyncEnvelope::fromDictionary(nullptr));

    // Quarter seconds have an exact binary form, so 100.25 + 978307200 = 978307300.25 can be
    // compared without a tolerance.
    const SyncEnvelope envelope { Date(100.25), "laptop", { 0, 255 } };
    const PropertyList::Dictionary written = envelope.dictionary();
    EXPECT_EQ(written.at("t").real(), 978307300.25);
    EXPECT_EQ(SyncEnvelope::fromDictionary(&written), envelope);
}

TEST(SyncEnvelope, AppliesOnlyStrictlyNewerChangesOfOtherDevices)
{
    const SyncEnvelope envelope { Date(100), "phone", {} };
    struct Row {
        const char* name;
        std::optional<Date> local;
        const char* localDevice;
        bool apply;
    };
    // The envelope's time is 100. A matching device name refuses it whatever the times are; for
    // another device, no local time accepts it and a tie refuses it, so two devices with equal
    // times each keep their own data.
    const Row rows[] = {
        { "own change, even newer", Date(50), "phone", false },
        { "own change, no local time", std::nullopt, "phone", false },
        { "device names are case-sensitive", Date(50), "Phone", true },
        { "no local time", std::nullopt, "mac", true },
        { "newer", Date(99.999), "mac", true },
        { "equal time keeps local data", Date(100), "mac", false },
        { "older", Date(100.001), "mac", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(envelope.shouldApply(row.local, row.localDevice), row.apply);
    }
}

TEST(SyncEnvelope, CodedFormCarriesBytesAsBase64)
{
    // The lengths reach each padding case: 1 byte needs two '=', 2 bytes need one, 3 bytes need
    // none.
    for (const PropertyList::Bytes& payload :
        { PropertyList::Bytes {}, PropertyList::Bytes { 'a' }, PropertyList::Bytes { 'a', 'b' },
            PropertyList::Bytes { 'a', 'b', 'c' }, PropertyList::Bytes { 0, 0xFF, 0x10, 0x80 } }) {
        const SyncEnvelope envelope { Date(5), "mac", payload };
        EXPECT_EQ(SyncEnvelope::fromJson(envelope.toJson()).asOptional(), envelope);
    }
    EXPECT_EQ((SyncEnvelope { Date(5), "mac", { 'a', 'b' } }.toJson()["payload"]), "YWI=");

    // In order: padding left out, padding in the middle, data after the padding, a character
    // outside the alphabet, and a lone character, whose 6 bits cannot fill a byte.
    for (const char* bad : { "YWI", "Y=WI", "YW==YWI=", "YWI*", "Y===" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(
            SyncEnvelope::fromJson(json::Value { { "modifiedAt", 1 }, { "device", "d" }, { "payload", bad } }).ok());
    }
    EXPECT_FALSE(SyncEnvelope::fromJson(json::Value { { "modifiedAt", 1 }, { "device", "d" } }).ok());
}

TEST(StageIdentity, CopiesTheSyncedFieldsAndReadsColoursTolerantly)
{
    Stage stage(Uuid::random(), "Chat", "grid-3x1", {}, StageColor::mint, " m ", "/w.png");
    const StageIdentity identity = StageIdentity::of(stage);
    EXPECT_EQ(identity, (StageIdentity { stage.id, "Chat", StageColor::mint, " m ", "grid-3x1" }));
    EXPECT_EQ(StageIdentity::fromJson(identity.toJson()).asOptional(), identity);

    // Starting from a valid form makes these two changes the sole cause of a different reading. An
    // unknown colour falls back to blue and an absent layoutID stays empty, whereas the four keys
    // removed one by one below are required.
    json::Value other = identity.toJson();
    other["color"] = "magenta";
    other.erase("layoutID");
    const auto read = StageIdentity::fromJson(other);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->color, StageColor::blue);
    EXPECT_EQ(read->symbol, " m "); // no trimming
    EXPECT_FALSE(read->layoutID);

    for (const char* key : { "id", "name", "color", "symbol" }) {
        SCOPED_TRACE(key);
        json::Value missing = identity.toJson();
        missing.erase(key);
        EXPECT_FALSE(StageIdentity::fromJson(missing).ok());
    }
}
