/*
 * Checks what happens to arranged windows on quitting: leave them, put them back, or ask. The
 * stored choice is first weighed against the circumstances. Only if that gives ask is there an
 * answer to handle, which one function turns into the action and another into the choice to store
 * from then on. Whether a quit is interactive is told from its reason code. The tests at the end
 * cover the text form and the hash of the choice.
 */
#include "BrantleCore/Organize/QuitRule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <unordered_set>

using brantle::QuitAction;
using brantle::QuitAnswer;
using brantle::QuitChoice;
using brantle::QuitRule;

TEST(QuitRule, AsksOnlyAboutAnActiveArrangementOnAnInteractiveQuit)
{
    struct Row {
        const char* name;
        QuitChoice choice;
        QuitRule::Circumstances circumstances;
        QuitAction expected;
    };
    // Without an active arrangement or an interactive quit the result is to quit, whatever the
    // choice. Having kept the arrangement before silences only the question: with the same
    // circumstances, ask gives quit while put back still puts the windows back. Rows that leave
    // that flag out rely on its default, which acts as not kept.
    const Row rows[] = {
        { "put back, no arrangement", QuitChoice::putBack, { .arrangementActive = false, .interactive = true },
            QuitAction::quit },
        { "put back, not interactive", QuitChoice::putBack, { .arrangementActive = true, .interactive = false },
            QuitAction::quit },
        { "put back, active and interactive", QuitChoice::putBack, { .arrangementActive = true, .interactive = true },
            QuitAction::putBackThenQuit },
        { "put back even when kept before", QuitChoice::putBack,
            { .arrangementActive = true, .alreadyKept = true, .interactive = true }, QuitAction::putBackThenQuit },
        { "ask, not yet kept", QuitChoice::ask, { .arrangementActive = true, .interactive = true }, QuitAction::ask },
        { "ask, already kept", QuitChoice::ask, { .arrangementActive = true, .alreadyKept = true, .interactive = true },
            QuitAction::quit },
        { "ask, not interactive", QuitChoice::ask, { .arrangementActive = true, .interactive = false },
            QuitAction::quit },
        { "ask, no arrangement", QuitChoice::ask, { .arrangementActive = false, .interactive = true },
            QuitAction::quit },
        { "keep", QuitChoice::keep, { .arrangementActive = true, .interactive = true }, QuitAction::quit },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QuitRule::action(row.choice, row.circumstances), row.expected);
    }
}

TEST(QuitRule, AnswersTurnIntoActionsAndRememberedChoices)
{
    // The answer alone decides here, because the question comes up only when the arrangement is
    // active and the quit is interactive.
    EXPECT_EQ(QuitRule::action(QuitAnswer::putThemBack), QuitAction::putBackThenQuit);
    EXPECT_EQ(QuitRule::action(QuitAnswer::keepArrangement), QuitAction::quit);

    using Remember = QuitRule::Remember;
    // Unless the answer is to be remembered, the stored choice comes back unchanged. If it is, the
    // answer replaces the choice, even one that said the opposite.
    EXPECT_EQ(QuitRule::remembered(QuitAnswer::putThemBack, Remember::no, QuitChoice::ask), QuitChoice::ask);
    EXPECT_EQ(QuitRule::remembered(QuitAnswer::putThemBack, Remember::yes, QuitChoice::ask), QuitChoice::putBack);
    EXPECT_EQ(QuitRule::remembered(QuitAnswer::keepArrangement, Remember::yes, QuitChoice::putBack), QuitChoice::keep);
    EXPECT_EQ(
        QuitRule::remembered(QuitAnswer::keepArrangement, Remember::no, QuitChoice::putBack), QuitChoice::putBack);
}

TEST(QuitRule, OnlyAQuitWithoutReasonIsInteractive)
{
    EXPECT_TRUE(QuitRule::isInteractive(std::nullopt));
    // A reason of zero counts the same as having no reason at all.
    EXPECT_TRUE(QuitRule::isInteractive(0u));
    EXPECT_FALSE(QuitRule::isInteractive(1u));
    EXPECT_FALSE(QuitRule::isInteractive(0x6c6f676fu)); // a log-out code
    // The upper end of the range, which would be -1 if the code were read as a signed number.
    EXPECT_FALSE(QuitRule::isInteractive(UINT32_MAX));
}

TEST(QuitChoice, RawValuesAreTheCaseNames)
{
    // Text form and parsing have to be inverses for every listed case, or a choice written out
    // could not be read back.
    for (QuitChoice choice : QuitChoice::allCases()) {
        SCOPED_TRACE(choice.raw());
        EXPECT_EQ(QuitChoice::fromRaw(choice.raw()), choice);
    }
    // Pins the position as well as the text: putBack has to stay third in the list of cases.
    EXPECT_EQ(QuitChoice::allCases()[2].raw(), "putBack");
    EXPECT_EQ(QuitChoice::fromRaw("keep"), QuitChoice::keep);
    // Only the exact name is accepted. Other capitals, a leading space or the name of an answer
    // give no choice, not a default one.
    for (const char* bad : { "Keep", "putback", "PutBack", "", " ask", "keepArrangement" }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(QuitChoice::fromRaw(bad), std::nullopt);
    }
}

TEST(QuitChoice, HashesByCase)
{
    // keep is given twice and must collapse into one element, which needs equal cases to have
    // equal hashes.
    const std::unordered_set<QuitChoice> seen = { QuitChoice::keep, QuitChoice::keep, QuitChoice::putBack };
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen.contains(QuitChoice::putBack));
    EXPECT_FALSE(seen.contains(QuitChoice::ask));
}
